#include "canvas/LineKeyTable.h"

namespace nvs {

void LineKeyTable::Reset(std::size_t capacity) {
    std::size_t cap = 16;
    while (cap < capacity * 2) cap <<= 1;
    size_ = 0;
    if (slots_.size() >= cap && epoch_ < 0xFFFFFFF0u) {
        ++epoch_;
        return;
    }
    slots_.assign(cap, Slot{0, 0, 0});
    epoch_ = 1;
    mask_ = cap - 1;
}

void LineKeyTable::Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    const std::size_t cap = old.size() * 2;
    slots_.assign(cap, Slot{0, 0, 0});
    mask_ = cap - 1;
    for (const Slot& o : old) {
        if (o.epoch != epoch_) continue;
        std::size_t j = Home(o.key);
        while (slots_[j].epoch == epoch_) j = (j + 1) & mask_;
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
    if (++size_ * 2 > slots_.size()) Grow();
    return false;
}

}  // namespace nvs
