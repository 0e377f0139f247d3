#pragma once
// Lends shapes, for one picture, a look with the colour they are drawn with on this map (a
// faint label drawn black on a pale map) and gives each its own back afterwards. Nothing is
// counted while shapes hold a lent record: a layer of a million faint labels drawn on
// several threads would otherwise fight over one record's counter. The loans keep the lent
// records alive until they are dropped, which must come after every shape got its own back.
// One set of loans serves one thread.
#include <array>
#include <cstddef>
#include <vector>

#include "canvas/NShape.h"

namespace nvs {

class LookLoans {
public:
    // Lends the shape its look with that pen colour when its own colour differs; returns
    // the record it had (null when nothing was lent).
    SharedLook::Raw Lend(TNShape& s, TColor pen);
    // Gives the shape its own record back.
    static void GiveBack(TNShape& s, SharedLook::Raw own) {
        if (own.p) s.SwapLookRaw(own);
    }
    // Lets the lent records go; no shape may still hold one.
    void Drop();
    bool Holding() const { return !kept_.empty(); }

private:
    struct Recent {
        SharedLook::Raw own, lent;
        TColor pen = 0;
    };
    std::vector<SharedLook> kept_;
    // Shapes come in runs of a few looks (a point and its label, by the million).
    std::array<Recent, 4> recent_{};
    std::size_t next_ = 0;
};

}  // namespace nvs
