#pragma once
// A uniform hash grid over world boxes, so a hit test on a map of a million shapes looks at
// the few shapes near the point instead of walking them all. Each entry carries the shape's
// drawing-order key so callers can restore the topmost-first order of the linear walk.
// Boxes spanning many cells, or not finite, go to a small list that every query returns.
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace nvs {

class TNShape;

struct WorldBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct IndexEntry {
    TNShape* shape = nullptr;
    std::int64_t key = 0;
};

class SpatialIndex {
public:
    // Drops everything and chooses a cell size for shapes spread over the given extent.
    void Reset(const WorldBox& extent, std::size_t shapeCount);
    bool Empty() const { return cells_.empty() && big_.empty(); }
    double CellSize() const { return cell_; }

    void Insert(const IndexEntry& entry, const WorldBox& box);
    void Remove(const TNShape* shape, const WorldBox& box);
    // Whether a shape indexed by box a stands where it should for box b: the same cells, or
    // the list every query returns for both.
    bool SamePlace(const WorldBox& a, const WorldBox& b) const;

    // Appends every entry whose cell meets the box (an entry may come more than once).
    // False, with nothing appended, when the box covers so many cells that a linear walk
    // is cheaper; the caller then walks.
    bool Query(const WorldBox& box, std::vector<IndexEntry>& out) const { return Query(box, MaxCellsPerQuery, out); }
    // The same with another bound on the cells looked at: drawing a view looks at far more
    // cells than a hit test, and is still cheaper than walking every shape.
    bool Query(const WorldBox& box, long long maxCells, std::vector<IndexEntry>& out) const;
    // How many cells the box covers (0 when it covers none a query could look at).
    long long CellsCovered(const WorldBox& box) const;
    // Cells that hold at least one shape.
    std::size_t OccupiedCells() const { return cells_.size(); }
    // The cell size Reset chooses for that many shapes over that extent.
    static double CellSizeFor(const WorldBox& extent, std::size_t shapeCount);

private:
    static constexpr int MaxCellsPerShape = 64;
    static constexpr long long MaxCellsPerQuery = 4096;

    bool CellRange(const WorldBox& box, long long& x0, long long& y0, long long& x1, long long& y1) const;
    static std::uint64_t CellKey(long long ix, long long iy) {
        return (static_cast<std::uint64_t>(ix) << 32) ^ (static_cast<std::uint64_t>(iy) & 0xFFFFFFFFull);
    }

    double cell_ = 1.0;
    std::unordered_map<std::uint64_t, std::vector<IndexEntry>> cells_;
    std::vector<IndexEntry> big_;
};

}  // namespace nvs
