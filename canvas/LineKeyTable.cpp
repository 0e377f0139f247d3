#include "canvas/LineKeyTable.h"

namespace nvs {

namespace {
inline std::size_t Mix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
}
}  // namespace

void LineKeyTable::Reset(std::size_t capacity) {
    std::size_t cap = 16;
    while (cap < capacity * 2) cap <<= 1;
    size_ = 0;
    if (keys_.size() >= cap && epoch_ < 0xFFFFFFF0u) {
        ++epoch_;
        return;
    }
    keys_.assign(cap, 0);
    values_.assign(cap, 0);
    epochs_.assign(cap, 0);
    epoch_ = 1;
    mask_ = cap - 1;
}

void LineKeyTable::Grow() {
    std::vector<std::uint64_t> oldKeys;
    std::vector<std::uint32_t> oldValues, oldEpochs;
    oldKeys.swap(keys_);
    oldValues.swap(values_);
    oldEpochs.swap(epochs_);
    const std::size_t cap = oldKeys.size() * 2;
    keys_.assign(cap, 0);
    values_.assign(cap, 0);
    epochs_.assign(cap, 0);
    mask_ = cap - 1;
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
        if (oldEpochs[i] != epoch_) continue;
        std::size_t j = Mix(oldKeys[i]) & mask_;
        while (epochs_[j] == epoch_) j = (j + 1) & mask_;
        keys_[j] = oldKeys[i];
        values_[j] = oldValues[i];
        epochs_[j] = epoch_;
    }
}

bool LineKeyTable::SeenElseStore(std::uint64_t key, std::uint32_t value) {
    std::size_t j = Mix(key) & mask_;
    while (epochs_[j] == epoch_) {
        if (keys_[j] == key) {
            if (values_[j] == value) return true;
            values_[j] = value;
            return false;
        }
        j = (j + 1) & mask_;
    }
    keys_[j] = key;
    values_[j] = value;
    epochs_[j] = epoch_;
    if (++size_ * 2 > keys_.size()) Grow();
    return false;
}

}  // namespace nvs
