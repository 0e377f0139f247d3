/*
 * Sorts shape entries into a sparse hash map of square grid cells and hands back the entries of
 * the cells a box touches. CellRange turns a box into inclusive cell indices and CellCount says
 * how many that makes; Insert, Remove and SamePlace apply the same limit to them to choose between
 * the cells and big_. Remove works its cells out again from the box it is given, so that box must
 * cover the same cells as the one inserted, with no Reset between. No lock is taken here.
 */
#include "canvas/SpatialIndex.h"

#include <algorithm>
#include <cmath>

namespace nvs {

namespace {

// Both spans are below 2e15: their product may not fit, a saturated one does.
long long CellCount(long long x0, long long y0, long long x1, long long y1) {
    // The + 1 counts both end cells: indices 0..2 by 0..1 make 3 * 2 = 6.
    const double n = (static_cast<double>(x1 - x0) + 1) * (static_cast<double>(y1 - y0) + 1);
    return n > 9e18 ? static_cast<long long>(9e18) : static_cast<long long>(n);
}

}  // namespace

// An extent of 1000 x 1000 with 100 shapes gives sqrt(10000) * 2 = 200, so 25 cells for 100
// shapes.
double SpatialIndex::CellSizeFor(const WorldBox& extent, std::size_t shapeCount) {
    const double w = extent.maxX - extent.minX, h = extent.maxY - extent.minY;
    double cell = 1.0;
    if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && shapeCount > 0) {
        // About four shapes per cell when they are spread evenly.
        cell = std::sqrt(w * h / static_cast<double>(shapeCount)) * 2.0;
    } else if (std::isfinite(w) && std::isfinite(h) && std::max(w, h) > 0) {
        // A flat extent, or one without shapes, has no usable density, so the longer side is cut
        // into 64 cells.
        cell = std::max(w, h) / 64.0;
    }
    // CellRange divides by this value, so it must not be zero. The negated comparison also catches
    // NaN, and w * h can overflow to infinity even when both sides are finite.
    if (!(cell > 1e-9) || !std::isfinite(cell)) cell = 1.0;
    return cell;
}

void SpatialIndex::Reset(const WorldBox& extent, std::size_t shapeCount) {
    cells_.clear();
    big_.clear();
    cell_ = CellSizeFor(extent, shapeCount);
    // Room for the cells of these shapes and as many again: a track growing after the
    // index was built then adds cells without rehashing hundreds of thousands of them.
    cells_.reserve(shapeCount / 2 + 64);
}

bool SpatialIndex::CellRange(const WorldBox& b, long long& x0, long long& y0, long long& x1,
                             long long& y1) const {
    // Rounding down, not towards zero, keeps cells equally wide across the origin: with cells of
    // 10, x from -5 to 25 covers cells -1 to 2.
    const double fx0 = std::floor(b.minX / cell_), fy0 = std::floor(b.minY / cell_);
    const double fx1 = std::floor(b.maxX / cell_), fy1 = std::floor(b.maxY / cell_);
    const double lim = 1e15;
    // NaN fails each comparison, so the negated form refuses it along with infinities. The limit
    // also keeps the casts below within the range of long long.
    if (!(std::fabs(fx0) < lim && std::fabs(fy0) < lim && std::fabs(fx1) < lim && std::fabs(fy1) < lim))
        return false;
    if (fx1 < fx0 || fy1 < fy0) return false;
    x0 = static_cast<long long>(fx0);
    y0 = static_cast<long long>(fy0);
    x1 = static_cast<long long>(fx1);
    y1 = static_cast<long long>(fy1);
    return true;
}

void SpatialIndex::Insert(const IndexEntry& entry, const WorldBox& box) {
    long long x0, y0, x1, y1;
    // CellRange has to run first because it fills the indices CellCount reads. Exactly 64 cells
    // still go into the grid.
    if (!CellRange(box, x0, y0, x1, y1) || CellCount(x0, y0, x1, y1) > MaxCellsPerShape) {
        big_.push_back(entry);
        return;
    }
    for (long long ix = x0; ix <= x1; ++ix) {
        for (long long iy = y0; iy <= y1; ++iy) {
            std::vector<IndexEntry>& cell = cells_[CellKey(ix, iy)];
            // A cell holds a few shapes: one allocation for them, not one per doubling.
            if (cell.capacity() == 0) cell.reserve(4);
            cell.push_back(entry);
        }
    }
}

void SpatialIndex::Remove(const TNShape* shape, const WorldBox& box) {
    const auto drop = [shape](std::vector<IndexEntry>& v) {
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i].shape == shape) {
                // The last entry fills the gap, so order within a cell is not kept; drawing order
                // comes from the key.
                v[i] = v.back();
                v.pop_back();
                return;
            }
        }
    };
    long long x0, y0, x1, y1;
    if (!CellRange(box, x0, y0, x1, y1) || CellCount(x0, y0, x1, y1) > MaxCellsPerShape) {
        drop(big_);
        return;
    }
    for (long long ix = x0; ix <= x1; ++ix) {
        for (long long iy = y0; iy <= y1; ++iy) {
            auto it = cells_.find(CellKey(ix, iy));
            if (it == cells_.end()) continue;
            drop(it->second);
            // Empty and OccupiedCells look at the map itself, so a cell without shapes must not
            // stay in it.
            if (it->second.empty()) cells_.erase(it);
        }
    }
}

bool SpatialIndex::SamePlace(const WorldBox& a, const WorldBox& b) const {
    long long ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    const bool aCells = CellRange(a, ax0, ay0, ax1, ay1) && CellCount(ax0, ay0, ax1, ay1) <= MaxCellsPerShape;
    const bool bCells = CellRange(b, bx0, by0, bx1, by1) && CellCount(bx0, by0, bx1, by1) <= MaxCellsPerShape;
    // When neither box fits the grid, both belong in big_ and the place is the same; when just one
    // does, the shape has to move.
    if (!aCells || !bCells) return aCells == bCells;
    return ax0 == bx0 && ay0 == by0 && ax1 == bx1 && ay1 == by1;
}

long long SpatialIndex::CellsCovered(const WorldBox& box) const {
    long long x0, y0, x1, y1;
    if (!CellRange(box, x0, y0, x1, y1)) return 0;
    return CellCount(x0, y0, x1, y1);
}

bool SpatialIndex::Query(const WorldBox& box, long long maxCells, std::vector<IndexEntry>& out) const {
    long long x0, y0, x1, y1;
    if (!CellRange(box, x0, y0, x1, y1)) return false;
    // Both refusals come before the first append, which leaves out untouched when the answer is
    // false.
    if (CellCount(x0, y0, x1, y1) > maxCells) return false;
    out.insert(out.end(), big_.begin(), big_.end());
    for (long long ix = x0; ix <= x1; ++ix) {
        for (long long iy = y0; iy <= y1; ++iy) {
            auto it = cells_.find(CellKey(ix, iy));
            // CellKey keeps the low 32 bits of each index, so cells 2^32 apart share a list. That
            // can only add candidates, and callers must test the shapes' geometry anyway, since
            // sharing a cell does not mean meeting the box.
            if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        }
    }
    return true;
}

}  // namespace nvs
