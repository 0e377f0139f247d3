/*
 * Keeps images in a list ordered by use, with a hash map from packed tile key to list node for
 * lookup. Find and Insert move a node to the front and TrimLocked cuts from the back, so list and
 * map must change together under mutex_. The mutex is not recursive: code that holds it must not
 * call the locking methods.
 */
#include "canvas/TileCache.h"

#include <cstring>

namespace nvs {

// With a capacity of 0, TrimLocked would evict each tile as soon as it was inserted.
TileCache::TileCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

std::uint64_t TileCache::Key(const TileId& t) {
    // Zoom levels stay below 32 and tile indices below 2^29 at those levels.
    return (std::uint64_t(t.zoom & 0x1F) << 58) | (std::uint64_t(t.x & 0x1FFFFFFF) << 29) |
           std::uint64_t(t.y & 0x1FFFFFFF);
}

QImage TileCache::Find(const TileId& tile) {
    std::lock_guard lock(mutex_);
    const auto it = index_.find(Key(tile));
    if (it == index_.end()) return {};
    // Splicing relinks the node without copying it, so the iterator held in index_ stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
}

bool TileCache::Contains(const TileId& tile) const {
    std::lock_guard lock(mutex_);
    return index_.count(Key(tile)) != 0;
}

void TileCache::Insert(const TileId& tile, const QImage& image) {
    // Find returns a null image for a miss, so a stored one could not be told from it.
    if (image.isNull()) return;
    std::lock_guard lock(mutex_);
    const std::uint64_t key = Key(tile);
    const auto it = index_.find(key);
    if (it != index_.end()) {
        it->second->second = image;
        order_.splice(order_.begin(), order_, it->second);
        return;
    }
    order_.emplace_front(key, image);
    index_[key] = order_.begin();
    TrimLocked();
}

void TileCache::Clear() {
    std::lock_guard lock(mutex_);
    order_.clear();
    index_.clear();
}

std::size_t TileCache::Size() const {
    std::lock_guard lock(mutex_);
    return index_.size();
}

std::size_t TileCache::Capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
}

void TileCache::SetCapacity(std::size_t capacity) {
    std::lock_guard lock(mutex_);
    capacity_ = capacity == 0 ? 1 : capacity;
    TrimLocked();
}

void TileCache::TrimLocked() {
    while (index_.size() > capacity_) {
        // The index goes first because its key is read from the node that pop_back destroys.
        index_.erase(order_.back().first);
        order_.pop_back();
    }
}

QImage TileCache::ImageFrom(const JpegImage& jpeg) {
    // The copy below reads width * height pixels, so the buffer must hold exactly that many.
    if (jpeg.width <= 0 || jpeg.height <= 0 ||
        jpeg.pixels.size() != std::size_t(jpeg.width) * std::size_t(jpeg.height))
        return {};
    QImage image(jpeg.width, jpeg.height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Copied row by row, since scanLine gives the start of each row in QImage's own layout.
    for (int row = 0; row < jpeg.height; ++row)
        std::memcpy(image.scanLine(row), jpeg.pixels.data() + std::size_t(row) * jpeg.width,
                    std::size_t(jpeg.width) * 4);
    return image;
}

}  // namespace nvs
