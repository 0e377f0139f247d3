#pragma once
// Moves a std::vector that only ever grows at its end into larger storage a few elements per
// append, so the append that fills it does not copy the whole vector at once. Past a million
// track points that copy (and the first touch of the new storage) took tens of
// milliseconds on one map tick; spread out it costs a few element copies per append.
//
// Once the vector is half full, a second vector of twice its capacity is filled from it as
// it grows; when the vector is full the two are swapped, which moves no element. The vector
// stays a plain std::vector, so callers holding a reference to it still do; only its element
// addresses change, as they would when it reallocates itself. Any change other than an
// append must be reported (Erased, Changed), so a copy made before it is not trusted.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace nvs {

template <class T>
class IncrementalGrowth {
public:
    // Call right before each push_back on v.
    void BeforeAppend(std::vector<T>& v) {
        const std::size_t n = v.size(), cap = v.capacity();
        // Below this a reallocation copies at most a quarter megabyte: leave it to the vector.
        if (cap < MinCapacity || n < cap / 2 || n < quietBelow_) return;
        if (next_.capacity() < 2 * cap) {
            next_ = std::vector<T>();
            next_.reserve(2 * cap);
        }
        // Twice the pace that would just finish in time, so elements taken back by removals
        // near the end are made up again.
        const std::size_t done = std::min(next_.size(), n);
        next_.resize(done);
        const std::size_t upTo = std::min(n, done + PerAppend);
        next_.insert(next_.end(), v.begin() + static_cast<std::ptrdiff_t>(done),
                     v.begin() + static_cast<std::ptrdiff_t>(upTo));
        if (n == cap) {
            next_.insert(next_.end(), v.begin() + static_cast<std::ptrdiff_t>(next_.size()), v.end());
            v.swap(next_);
            // The old storage goes back now; keeping it would hold a third copy's memory
            // until the next growth.
            std::vector<T>().swap(next_);
        }
    }
    // Call along with v.erase at position pos: the copy drops the same element, so a
    // shape removed deep in the order (the boat redrawn) does not throw the copy away.
    void Erased(std::size_t pos) {
        if (pos < next_.size()) next_.erase(next_.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    // Call after v changed at position from or later by anything else but an append.
    void Changed(std::size_t from) {
        if (next_.size() > from) next_.resize(from);
    }
    // Forgets the copy and gives its memory back (after v was cleared).
    void Release() {
        std::vector<T>().swap(next_);
        quietBelow_ = 0;
    }
    // The vector was just reserved for a burst of appends up to size upTo (an import of a
    // known count): no copy is made ahead until it holds that many, so the reserved room
    // is not paid twice. The append that then finds it full copies it whole, once.
    void Reserved(std::size_t upTo) {
        Release();
        quietBelow_ = upTo;
    }
    // Room held by the copy under way (none when no copy is being made).
    std::size_t CopyCapacity() const { return next_.capacity(); }

private:
    static constexpr std::size_t MinCapacity = std::size_t{1} << 15;
    static constexpr std::size_t PerAppend = 4;
    std::vector<T> next_;
    std::size_t quietBelow_ = 0;
};

}  // namespace nvs
