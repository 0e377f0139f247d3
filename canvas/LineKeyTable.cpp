#include "canvas/LineKeyTable.h"

#include <algorithm>

namespace nvs {

void LineKeyTable::Reset(std::size_t capacity) {
    // Sized for what the last picture held: a map zoomed in after a picture of a million
    // segments looks its few keys up in a table of its own size, which stays in the cache,
    // rather than scattered over the megabytes the big one needed.
    const std::size_t wanted = std::max(capacity, size_);
    std::size_t cap = 16;
    while (cap < wanted * 2) cap <<= 1;
    size_ = 0;
    mask_ = cap - 1;
    if (slots_.size() >= cap && epoch_ < 0xFFFFFFF0u) {
        ++epoch_;
        return;
    }
    slots_.assign(std::max(cap, slots_.size()), Slot{0, 0, 0});
    epoch_ = 1;
}

void LineKeyTable::Grow() {
    // The keys of this generation move to a part twice as large, the memory kept: a new
    // generation makes every slot empty, and the keys come back under it.
    std::vector<Slot> kept;
    kept.reserve(size_);
    for (std::size_t j = 0; j <= mask_; ++j)
        if (slots_[j].epoch == epoch_) kept.push_back(slots_[j]);
    const std::size_t cap = (mask_ + 1) * 2;
    if (slots_.size() < cap || epoch_ >= 0xFFFFFFF0u) {
        slots_.assign(std::max(cap, slots_.size()), Slot{0, 0, 0});
        epoch_ = 0;
    }
    ++epoch_;
    mask_ = cap - 1;
    for (Slot o : kept) {
        std::size_t j = Home(o.key);
        while (slots_[j].epoch == epoch_) j = (j + 1) & mask_;
        o.epoch = epoch_;
        slots_[j] = o;
    }
}

bool LineKeyTable::SeenElseStore(std::uint64_t key, std::uint32_t value) {
    std::size_t j = Home(key);
    while (slots_[j].epoch == epoch_) {
        Slot& s = slots_[j];
        if (s.key == key) {
            if (s.value == value) return true;
            s.value = value;
            return false;
        }
        j = (j + 1) & mask_;
    }
    slots_[j] = Slot{key, value, epoch_};
    if (++size_ * 2 > mask_ + 1) Grow();
    return false;
}

}  // namespace nvs
