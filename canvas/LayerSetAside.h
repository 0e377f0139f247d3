#pragma once
// The shapes of one layer taken off the map and held small until they are put back exactly
// as they were (numbers, drawing order, looks, selection) or let go. An import that replaces
// a layer sets the old shapes aside while the new ones go in, so a stopped import can give
// the map back as it was; held as shapes, a layer of a million soundings would double what
// the map takes for the length of the import. Points and texts that are as a sounding list
// makes them (one look shared by all of a kind, the box they were made with, neither
// selected nor hidden) are held as their position, text, number and place alone, some 30
// bytes instead of a shape; any other shape is held whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/NShape.h"
#include "canvas/ShapeLook.h"
#include "canvas/ShortText.h"

namespace nvs {

class CanvasModel;

class LayerSetAside {
public:
    LayerSetAside() = default;
    LayerSetAside(const LayerSetAside&) = delete;
    LayerSetAside& operator=(const LayerSetAside&) = delete;

    // Takes the layer's shapes off the map (anything set aside before is let go).
    void Take(CanvasModel& map, int layerId);
    // Puts them back where they were; afterwards nothing is held.
    void PutBack(CanvasModel& map);
    std::size_t Count() const { return kinds_.size(); }
    // What is held, in bytes, beside the looks it shares with the map.
    std::size_t HeldBytes() const;

private:
    struct HeldPoint {
        double x, y;
        int number;
        std::int32_t key;
    };
    struct HeldText {
        double x, y;
        ShortText text;
        int number;
        std::int32_t key;
    };
    enum Kind : std::uint8_t { Point, Text, Whole };
    void Clear();

    int layer_ = -1;
    std::uint64_t renumberings_ = 0;
    std::vector<Kind> kinds_;  // in drawing order: which list the next one comes from
    std::vector<HeldPoint> points_;
    std::vector<HeldText> texts_;
    std::vector<std::unique_ptr<TNShape>> whole_;
    SharedLook pointLook_, textLook_;
    bool anyPoint_ = false, anyText_ = false;
};

}  // namespace nvs
