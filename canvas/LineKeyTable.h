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

private:
    void Grow();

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
