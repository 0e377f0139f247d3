#pragma once
// An open-addressing hash table from a packed pixel segment to its colour and width, for
// the painter's duplicate-line suppression. A map painted whole can test a million track
// segments; node-based hash maps spend more time allocating than drawing.
#include <cstdint>
#include <vector>

namespace nvs {

class LineKeyTable {
public:
    explicit LineKeyTable(std::size_t capacity = 4096) { Reset(capacity); }

    void Reset(std::size_t capacity = 4096);
    std::size_t Size() const { return size_; }

    // Starting again keeps the memory: slots of an older generation count as empty, so a
    // repaint does not clear or fault in megabytes before it draws.
    // Sequential rule of the painter: true when the key is already there with this value
    // (the line is a duplicate); otherwise stores the value (replacing another) and false.
    bool SeenElseStore(std::uint64_t key, std::uint32_t value);
    // Asks the processor to fetch the key's home slot. A million track segments hash all
    // over a table of megabytes: the painter announces each key a few shapes ahead so the
    // lookup finds its slot in the cache instead of waiting on memory.
    void Prefetch(std::uint64_t key) const { __builtin_prefetch(&slots_[Home(key)]); }

private:
    void Grow();
    static std::size_t Mix(std::uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        return static_cast<std::size_t>(k);
    }
    // Segments that start in one 8 x 8 pixel block and point the same way (within 4
    // pixels) share a span of 64 slots, at a place hashed from the block, and within it
    // each start pixel has its own slot. A track is painted segment after segment across
    // neighbouring pixels, so its lookups stay in a few cache lines of the span instead of
    // one random line of a table of megabytes each; every span holds at most 64 x 16
    // different keys, which bounds the probe runs however the lines lie.
    static std::size_t Home(std::uint64_t key, std::size_t mask) {
        const int xa = static_cast<std::int16_t>(key), ya = static_cast<std::int16_t>(key >> 16);
        const int xb = static_cast<std::int16_t>(key >> 32), yb = static_cast<std::int16_t>(key >> 48);
        const std::uint64_t block = static_cast<std::uint64_t>(static_cast<std::uint16_t>(xa >> 3)) |
                                    static_cast<std::uint64_t>(static_cast<std::uint16_t>(ya >> 3)) << 16 |
                                    static_cast<std::uint64_t>(static_cast<std::uint16_t>((xb - xa) >> 2)) << 32 |
                                    static_cast<std::uint64_t>(static_cast<std::uint16_t>((yb - ya) >> 2)) << 48;
        const std::size_t local = static_cast<std::size_t>(((ya & 7) << 3) | (xa & 7));
        return (Mix(block) * 64 + local) & mask;
    }
    std::size_t Home(std::uint64_t key) const { return Home(key, mask_); }

    // One slot per cache access: key, value and generation side by side.
    struct Slot {
        std::uint64_t key;
        std::uint32_t value;
        std::uint32_t epoch;
    };
    std::vector<Slot> slots_;
    std::uint32_t epoch_ = 1;
    std::size_t size_ = 0;
    std::size_t mask_ = 0;
};

}  // namespace nvs
