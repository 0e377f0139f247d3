#pragma once
// The memory cache of decoded map tiles: a bounded map from tile to image that drops the
// least recently used tile when full. The paint reads it on the GUI thread while the fetch
// workers fill it, so every call takes one short lock; images are implicitly shared, so a
// lookup copies no pixels.
#include <QImage>

#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include "canvas/JpegDecoder.h"
#include "canvas/TileMath.h"

namespace nvs {

class TileCache {
public:
    // 256 tiles of 256 x 256 x 4 bytes: 64 MiB, room for two and a half full views.
    static constexpr std::size_t kDefaultCapacity = 256;

    explicit TileCache(std::size_t capacity = kDefaultCapacity);

    // The tile's image, or a null image when it is not held. A hit makes the tile the most
    // recently used.
    QImage Find(const TileId& tile);
    bool Contains(const TileId& tile) const;
    void Insert(const TileId& tile, const QImage& image);
    void Clear();
    std::size_t Size() const;
    std::size_t Capacity() const;
    void SetCapacity(std::size_t capacity);

    // A QImage (Format_RGB32) holding a decoded JPEG's pixels.
    static QImage ImageFrom(const JpegImage& jpeg);

private:
    static std::uint64_t Key(const TileId& tile);
    void TrimLocked();

    using Entry = std::pair<std::uint64_t, QImage>;
    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index_;
};

}  // namespace nvs
