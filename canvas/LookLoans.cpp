/*
 * Lend swaps a recoloured look into a shape, reusing one of the last four new loans when record
 * and pen match.
 */
#include "canvas/LookLoans.h"

namespace nvs {

SharedLook::Raw LookLoans::Lend(TNShape& s, TColor pen) {
    if (s.PenColor() == pen) return {};
    const SharedLook::Raw own = s.LookRecord().Peek();
    for (const Recent& r : recent_)
        if (r.own.p == own.p && r.lent.p && r.pen == pen) return s.SwapLookRaw(r.lent);
    ShapeLook look = s.Look();
    look.PenColor = pen;
    kept_.push_back(SharedLook::Of(look));
    recent_[next_] = {own, kept_.back().Peek(), pen};
    // A fifth new loan overwrites slot 0, whose record stays alive in kept_.
    next_ = (next_ + 1) % recent_.size();
    return s.SwapLookRaw(kept_.back().Peek());
}

void LookLoans::Drop() {
    kept_.clear();
    recent_ = {};
    next_ = 0;
}

}  // namespace nvs
