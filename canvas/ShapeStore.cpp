#include "canvas/ShapeStore.h"

#include <limits>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "canvas/NEllipse.h"
#include "canvas/NText.h"
#include "platform/SystemPages.h"

namespace nvs {

ShapeStore::Entry* ShapeStore::EntryOf(int number) {
    if (number >= 0 && static_cast<std::size_t>(number) < DenseSize() && pages_[static_cast<std::size_t>(number) >> PageBits]) {
        Entry& e = DenseAt(static_cast<std::size_t>(number));
        if (e.shape) return &e;
        // The vector may have grown over a number that was far beyond it when it came.
    }
    if (sparse_.empty()) return nullptr;
    auto it = sparse_.find(number);
    return it == sparse_.end() ? nullptr : &it->second;
}

const ShapeStore::Entry* ShapeStore::EntryOf(int number) const {
    return const_cast<ShapeStore*>(this)->EntryOf(number);
}

void ShapeStore::EntryPageDeleter::operator()(Entry* page) const noexcept {
    std::destroy_n(page, PageSize);
    ::operator delete(page);
}

ShapeStore::EntryPage ShapeStore::NewEntryPage() {
    void* const raw = ::operator new(PageSize * sizeof(Entry));
    // One call into the kernel for the page's memory instead of a fault per small page as
    // the slots are cleared: a million-shape import makes dozens of these.
    PrefaultForWrite(raw, PageSize * sizeof(Entry));
    return EntryPage(std::uninitialized_value_construct_n(static_cast<Entry*>(raw), PageSize) - PageSize);
}

ShapeStore::Entry& ShapeStore::NewEntry(int number) {
    if (Dense(number)) {
        const auto n = static_cast<std::size_t>(number);
        const std::size_t page = n >> PageBits;
        // Pages are made as numbers reach them; one whose numbers were all deleted was given
        // back and is made again should a number of it come back (read from a file).
        while (page >= pages_.size()) {
            pages_.emplace_back();
            pageLive_.push_back(0);
        }
        if (!pages_[page]) pages_[page] = NewEntryPage();
        ++pageLive_[page];
        return DenseAt(n);
    }
    return sparse_[number];
}

std::unique_ptr<TNShape> ShapeStore::TakeEntry(int number) {
    std::unique_ptr<TNShape> shape;
    if (number >= 0 && static_cast<std::size_t>(number) < DenseSize()) {
        const auto n = static_cast<std::size_t>(number);
        const std::size_t page = n >> PageBits;
        if (pages_[page] && DenseAt(n).shape) {
            shape = std::move(DenseAt(n).shape);
            // Numbers are never handed out again: a page whose shapes are all gone would
            // stay empty for good. It goes back whole, with its boxes, so a day of imports
            // and deletions keeps only the pages of numbers still on the map.
            if (--pageLive_[page] == 0) {
                pages_[page].reset();
                if (page < boxPages_.size()) boxPages_[page].reset();
            }
            return shape;
        }
    }
    const auto it = sparse_.find(number);
    if (it != sparse_.end()) {
        shape = std::move(it->second.shape);
        sparse_.erase(it);
    }
    return shape;
}

WorldBox& ShapeStore::IndexedBox(int number) const {
    if (number >= 0 && static_cast<std::size_t>(number) < DenseSize() &&
        pages_[static_cast<std::size_t>(number) >> PageBits] && DenseAt(static_cast<std::size_t>(number)).shape) {
        const auto n = static_cast<std::size_t>(number);
        const std::size_t page = n >> PageBits;
        if (boxPages_.size() <= page) boxPages_.resize(pages_.size());
        if (!boxPages_[page]) boxPages_[page] = std::make_unique<WorldBox[]>(PageSize);
        return boxPages_[page][n & (PageSize - 1)];
    }
    return sparseBoxes_[number];
}

void ShapeStore::DropIndex() const {
    indexBuilt_ = false;
    index_ = SpatialIndex();
    boxPages_.clear();
    sparseBoxes_.clear();
}

TNShape* ShapeStore::Find(int number) const {
    const Entry* e = EntryOf(number);
    return e ? e->shape.get() : nullptr;
}

std::int64_t ShapeStore::OrderKey(const TNShape* shape) const {
    if (!shape) return 0;
    const Entry* e = EntryOf(shape->ShapeNumber);
    return e && e->shape.get() == shape ? shape->storeKey_ : 0;
}

namespace {

// How far beyond its index box a shape's hit region reaches, in multiples of the tolerance
// it is tested with.
double ReachInTolerances(const TNShape& s) {
    if (s.ShapeType == ShapeText) {
        if (const auto* t = dynamic_cast<const TNText*>(&s)) return std::max(3.0, 0.8 * t->CharCount() + 2.0);
    }
    if (const auto* e = dynamic_cast<const TNEllipse*>(&s)) {
        // The band |u^2 + v^2 - 1| <= t / min(rx, ry) reaches out to rx * sqrt(1 + t / min)
        // on the x axis, which is within rx * t / (2 min) beyond the box (and likewise on y).
        const double rx = std::fabs(e->X2 - e->X1) / 2, ry = std::fabs(e->Y1 - e->Y2) / 2;
        if (rx == 0 || ry == 0) return 1.0;
        return std::max(1.0, std::max(rx, ry) / (2.0 * std::min(rx, ry)));
    }
    return 1.0;
}

// Beyond this many tolerances a shape is returned by every query instead: a long thin
// ellipse's hit band reaches far past its box (as does a text of more than 37 characters),
// and one such shape must not make every query reach as far.
constexpr double MaxIndexedReach = 32.0;

}  // namespace

WorldBox ShapeStore::IndexBox(const TNShape& s) {
    if (ReachInTolerances(s) > MaxIndexedReach) {
        // A box that no grid cell range holds: the index keeps it among the shapes every
        // query returns.
        const double inf = std::numeric_limits<double>::infinity();
        return {-inf, -inf, inf, inf};
    }
    // A text is hit to the right of and below its anchor by a reach that grows with the
    // tolerance, not by its font box: index its anchor and let queries reach out.
    if (s.ShapeType == ShapeText) {
        if (const auto* t = dynamic_cast<const TNText*>(&s)) return {t->X, t->Y, t->X, t->Y};
    }
    return {s.MinX, s.MinY, s.MaxX, s.MaxY};
}

void ShapeStore::NoteExtents(const TNShape& s, const WorldBox& b) {
    maxPenWidth_ = std::max(maxPenWidth_, s.PenWidth());
    if (s.ShapeType == ShapeText) {
        if (const auto* t = dynamic_cast<const TNText*>(&s)) {
            maxTextChars_ = std::max(maxTextChars_, t->CharCount());
            anyText_ = true;
            const double reach[4] = {t->X - s.MinX, s.MaxX - t->X, t->Y - s.MinY, s.MaxY - t->Y};
            for (int k = 0; k < 4; ++k) {
                // A box not finite, or not around its anchor: no search around the anchor
                // is sure to find the text.
                if (!(std::isfinite(reach[k]) && reach[k] >= 0 && reach[k] < 1e15))
                    textReachUnbounded_ = true;
                else
                    textReach_[k] = std::max(textReach_[k], reach[k]);
            }
        }
    }
    if (std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY)) {
        if (!anyExtent_) {
            extent_ = b;
            anyExtent_ = true;
        } else {
            extent_.minX = std::min(extent_.minX, b.minX);
            extent_.minY = std::min(extent_.minY, b.minY);
            extent_.maxX = std::max(extent_.maxX, b.maxX);
            extent_.maxY = std::max(extent_.maxY, b.maxY);
        }
    }
    // A shape is tested with at most max(pen width, 3) pixels of tolerance.
    const double reach = ReachInTolerances(s);
    if (reach <= MaxIndexedReach)
        maxReachPixels_ = std::max(maxReachPixels_, reach * std::max(3, s.PenWidth()));
}

TNShape* ShapeStore::Append(std::unique_ptr<TNShape> shape) {
    if (!shape) return nullptr;
    TNShape* raw = shape.get();
    const int number = raw->ShapeNumber;
    if (EntryOf(number)) return nullptr;
    if (nextKey_ > keyCeiling_) Renumber();
    Entry& e = NewEntry(number);
    raw->storeKey_ = static_cast<std::int32_t>(nextKey_++);
    e.shape = std::move(shape);
    const std::int64_t key = raw->storeKey_;
    const WorldBox box = IndexBox(*raw);
    BeforeAppendOrder();
    order_.push_back(raw);
    ++layerCounts_[raw->LayerId];
    NoteExtents(*raw, box);
    ++generation_;
    if (indexBuilt_) {
        // Rebuild with a finer grid once the map has grown a lot since the cell size was
        // chosen; otherwise one insertion.
        if (order_.size() > 4 * indexBuiltCount_ + 1024) {
            DropIndex();
        } else {
            IndexedBox(number) = box;
            index_.Insert({raw, key}, box);
        }
    }
    return raw;
}

size_t ShapeStore::PositionOf(std::int64_t key) const {
    // The keys are kept by number, not beside the order: a million soundings are two million
    // shapes, and a key each would be 16 MB more. Places are looked up only when a shape is
    // taken out or moved in the order.
    size_t lo = 0, hi = order_.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (KeyAt(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::unique_ptr<TNShape> ShapeStore::Remove(int number) {
    Entry* found = EntryOf(number);
    if (!found) return nullptr;
    // Out of the index while its box can still be found by its entry.
    if (indexBuilt_) {
        index_.Remove(found->shape.get(), IndexedBox(number));
        sparseBoxes_.erase(number);
    }
    // Its place is found while its key can still be read by its number.
    const size_t pos = PositionOf(found->shape->storeKey_);
    const bool placed = pos < order_.size() && order_[pos] == found->shape.get();
    std::unique_ptr<TNShape> shape = TakeEntry(number);
    if (placed) {
        OrderErased(pos);
        order_.erase(order_.begin() + static_cast<long>(pos));
    }
    if (--layerCounts_[shape->LayerId] <= 0) layerCounts_.erase(shape->LayerId);
    ++generation_;
    return shape;
}

int ShapeStore::RemoveIf(const std::function<bool(const TNShape&)>& pred,
                         const std::function<void(const TNShape&)>& onRemove) {
    int removed = 0;
    size_t w = 0;
    for (size_t r = 0; r < order_.size(); ++r) {
        TNShape* s = order_[r];
        if (pred(*s)) {
            if (removed == 0) OrderChanged(r);
            if (onRemove) onRemove(*s);
            if (indexBuilt_) {
                index_.Remove(s, IndexedBox(s->ShapeNumber));
                sparseBoxes_.erase(s->ShapeNumber);
            }
            if (--layerCounts_[s->LayerId] <= 0) layerCounts_.erase(s->LayerId);
            TakeEntry(s->ShapeNumber);  // the shape is deleted here
            ++removed;
        } else {
            order_[w] = s;
            ++w;
        }
    }
    order_.resize(w);
    if (removed) ++generation_;
    // Removing most of a big map leaves the grid too coarse or too fine: start again later.
    if (removed > 0 && static_cast<size_t>(removed) > order_.size()) DropIndex();
    return removed;
}

std::vector<std::unique_ptr<TNShape>> ShapeStore::TakeLayer(int layerId) {
    std::vector<std::unique_ptr<TNShape>> taken;
    const auto count = layerCounts_.find(layerId);
    if (count == layerCounts_.end()) return taken;
    taken.reserve(static_cast<std::size_t>(count->second));
    std::size_t w = 0;
    for (std::size_t r = 0; r < order_.size(); ++r) {
        TNShape* s = order_[r];
        if (s->LayerId != layerId) {
            order_[w++] = s;
            continue;
        }
        if (taken.empty()) OrderChanged(r);
        if (indexBuilt_) {
            index_.Remove(s, IndexedBox(s->ShapeNumber));
            sparseBoxes_.erase(s->ShapeNumber);
        }
        taken.push_back(TakeEntry(s->ShapeNumber));
    }
    order_.resize(w);
    layerCounts_.erase(count);
    if (!taken.empty()) ++generation_;
    if (taken.size() > order_.size()) DropIndex();
    return taken;
}

void ShapeStore::PutBack(std::vector<std::unique_ptr<TNShape>> shapes, std::uint64_t renumberings) {
    if (shapes.empty()) return;
    if (renumberings != renumberings_) {
        // The keys they kept mean nothing now: on top, in the order they had.
        for (std::unique_ptr<TNShape>& s : shapes) Append(std::move(s));
        return;
    }
    std::vector<TNShape*> back;
    back.reserve(shapes.size());
    for (std::unique_ptr<TNShape>& s : shapes) {
        TNShape* raw = s.get();
        if (raw == nullptr || EntryOf(raw->ShapeNumber)) continue;
        NewEntry(raw->ShapeNumber).shape = std::move(s);
        ++layerCounts_[raw->LayerId];
        NoteExtents(*raw, IndexBox(*raw));
        back.push_back(raw);
    }
    // One merge by key: the shapes there now and those coming back both lie in key order.
    std::vector<TNShape*> merged;
    merged.reserve(order_.size() + back.size());
    std::merge(order_.begin(), order_.end(), back.begin(), back.end(), std::back_inserter(merged),
               [](const TNShape* a, const TNShape* b) { return a->storeKey_ < b->storeKey_; });
    OrderChanged(0);
    order_.swap(merged);
    ++generation_;
    DropIndex();
}

void ShapeStore::Renumber() {
    // Keys are four bytes, kept in the shapes: after two billion shapes added or brought to
    // the front (or sent to the back) they run out, and the drawing order is numbered afresh
    // from 1. The grid's entries carry the old keys, so it is made again when next needed.
    std::int64_t key = 1;
    for (TNShape* s : order_) s->storeKey_ = static_cast<std::int32_t>(key++);
    nextKey_ = key;
    firstKey_ = 0;
    ++renumberings_;
    DropIndex();
}

void ShapeStore::SetKeyCeiling(std::int64_t ceiling) {
    keyCeiling_ = std::clamp<std::int64_t>(ceiling, 1, std::numeric_limits<std::int32_t>::max() - 1);
}

void ShapeStore::Clear() {
    order_.clear();
    orderGrowth_.Release();
    pages_.clear();
    pageLive_.clear();
    sparse_.clear();
    layerCounts_.clear();
    DropIndex();
    maxPenWidth_ = 1;
    maxTextChars_ = 0;
    maxReachPixels_ = 3;
    for (double& r : textReach_) r = 0;
    anyText_ = false;
    textReachUnbounded_ = false;
    extent_ = WorldBox();
    anyExtent_ = false;
    ++generation_;
}

void ShapeStore::Reserve(std::size_t more, int nextNumber) {
    const std::size_t want = order_.size() + more;
    order_.reserve(want);
    // The room is written soon, shape after shape: faulted in with one call.
    PrefaultForWrite(order_.data() + order_.size(), (order_.capacity() - order_.size()) * sizeof(TNShape*));
    // Room made here needs no copy ahead until it is used up.
    orderGrowth_.Reserved(want);
    // Pages of slots by number come as numbers reach them and never move. For a burst they
    // are made here, before it: made during it, each would wait for the threads faulting in
    // the burst's shapes (growing the heap waits for every fault in progress).
    // Numbers are never handed out again, so after deletions they run ahead of the count.
    const std::size_t pages = (static_cast<std::size_t>(std::max(nextNumber, 0)) + more) / PageSize + 1;
    pages_.reserve(pages);
    pageLive_.reserve(pages);
    constexpr std::size_t kBurst = 4 * PageSize;
    if (more >= kBurst) {
        while (pages_.size() < pages) {
            pages_.push_back(NewEntryPage());
            pageLive_.push_back(0);
        }
    }
}

bool ShapeStore::BringToFront(int number) {
    Entry* it = EntryOf(number);
    if (!it) return false;
    if (nextKey_ > keyCeiling_) Renumber();
    TNShape* s = it->shape.get();
    const size_t pos = PositionOf(s->storeKey_);
    OrderErased(pos);
    order_.erase(order_.begin() + static_cast<long>(pos));
    const std::int64_t key = nextKey_++;
    BeforeAppendOrder();
    order_.push_back(s);
    s->storeKey_ = static_cast<std::int32_t>(key);
    if (indexBuilt_) {
        const WorldBox& box = IndexedBox(number);
        index_.Remove(s, box);
        index_.Insert({s, key}, box);
    }
    ++generation_;
    return true;
}

bool ShapeStore::SendToBack(int number) {
    Entry* it = EntryOf(number);
    if (!it) return false;
    if (std::min(firstKey_, KeyAt(0)) <= -keyCeiling_) Renumber();
    TNShape* s = it->shape.get();
    const size_t pos = PositionOf(s->storeKey_);
    OrderChanged(0);
    order_.erase(order_.begin() + static_cast<long>(pos));
    const std::int64_t key = (order_.empty() ? firstKey_ : std::min(firstKey_, KeyAt(0))) - 1;
    firstKey_ = key;
    order_.insert(order_.begin(), s);
    s->storeKey_ = static_cast<std::int32_t>(key);
    if (indexBuilt_) {
        const WorldBox& box = IndexedBox(number);
        index_.Remove(s, box);
        index_.Insert({s, key}, box);
    }
    ++generation_;
    return true;
}

void ShapeStore::ChangeLayer(TNShape* shape, int layerId) {
    if (!shape || shape->LayerId == layerId) {
        if (shape) shape->LayerId = layerId;
        return;
    }
    if (Find(shape->ShapeNumber) == shape) {
        if (--layerCounts_[shape->LayerId] <= 0) layerCounts_.erase(shape->LayerId);
        ++layerCounts_[layerId];
        ++generation_;
    }
    shape->LayerId = layerId;
}

void ShapeStore::GeometryChanged(TNShape* shape) {
    if (!shape) return;
    Entry* it = EntryOf(shape->ShapeNumber);
    if (!it || it->shape.get() != shape) return;
    const WorldBox nb = IndexBox(*shape);
    NoteExtents(*shape, nb);
    // A boat's thousands of arrow lines move a little at every tick, mostly within the
    // cells they were in.
    if (indexBuilt_) {
        WorldBox& box = IndexedBox(shape->ShapeNumber);
        if (!index_.SamePlace(box, nb)) {
            index_.Remove(shape, box);
            index_.Insert({shape, shape->storeKey_}, nb);
        }
        box = nb;
    }
}

int ShapeStore::LayerCount(int layerId) const {
    auto it = layerCounts_.find(layerId);
    return it == layerCounts_.end() ? 0 : it->second;
}

std::vector<TNShape*> ShapeStore::LayerShapes(int layerId) const {
    std::vector<TNShape*> out;
    const int want = LayerCount(layerId);
    if (want == 0) return out;
    out.reserve(static_cast<size_t>(want));
    for (size_t i = order_.size(); i-- > 0 && static_cast<int>(out.size()) < want;)
        if (order_[i]->LayerId == layerId) out.push_back(order_[i]);
    std::reverse(out.begin(), out.end());
    return out;
}

void ShapeStore::BuildIndex() const {
    WorldBox ext{0, 0, 0, 0};
    bool any = false;
    boxPages_.clear();
    sparseBoxes_.clear();
    for (const TNShape* s : order_) {
        const WorldBox& b = IndexedBox(s->ShapeNumber) = IndexBox(*s);
        if (!(std::isfinite(b.minX) && std::isfinite(b.maxX) && std::isfinite(b.minY) && std::isfinite(b.maxY)))
            continue;
        if (std::fabs(b.minX) > 1e15 || std::fabs(b.maxX) > 1e15 || std::fabs(b.minY) > 1e15 || std::fabs(b.maxY) > 1e15)
            continue;
        if (!any) {
            ext = b;
            any = true;
        } else {
            ext.minX = std::min(ext.minX, b.minX); ext.minY = std::min(ext.minY, b.minY);
            ext.maxX = std::max(ext.maxX, b.maxX); ext.maxY = std::max(ext.maxY, b.maxY);
        }
    }
    index_.Reset(ext, order_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        TNShape* s = order_[i];
        index_.Insert({s, KeyAt(i)}, IndexedBox(s->ShapeNumber));
    }
    indexBuilt_ = true;
    indexBuiltCount_ = order_.size();
}

void ShapeStore::HitCandidates(double x, double y, double worldPerPixel, std::vector<TNShape*>& out) {
    out.clear();
    if (order_.empty()) return;
    // Below a few thousand shapes a walk is as fast as the grid and needs no upkeep.
    const bool small = order_.size() < 2048;
    if (!small && !indexBuilt_) BuildIndex();
    // Every indexed shape's hit region lies within this many pixels of its index box; a
    // little more for rounding.
    const double reach = std::fabs(worldPerPixel) * (maxReachPixels_ * 1.01 + 1.0);
    std::vector<IndexEntry> found;
    if (!small && std::isfinite(reach) && index_.Query({x - reach, y - reach, x + reach, y + reach}, found)) {
        std::sort(found.begin(), found.end(),
                  [](const IndexEntry& a, const IndexEntry& b) { return a.key > b.key; });
        std::int64_t last = 0;
        bool first = true;
        for (const IndexEntry& e : found) {
            if (!first && e.key == last) continue;
            first = false;
            last = e.key;
            out.push_back(e.shape);
        }
        return;
    }
    out.assign(order_.rbegin(), order_.rend());
}

namespace {

// Sorts by drawing-order key. The keys of one view lie within a few million of each other:
// two counting passes over their offsets from the smallest, instead of a comparison sort of
// tens of thousands of entries at every picture.
void SortByKeyImpl(std::vector<IndexEntry>& v, std::vector<IndexEntry>& tmp) {
    if (v.size() < 256) {
        std::sort(v.begin(), v.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
        return;
    }
    std::int64_t lo = v[0].key, hi = v[0].key;
    for (const IndexEntry& e : v) {
        lo = std::min(lo, e.key);
        hi = std::max(hi, e.key);
    }
    constexpr int Bits = 12;
    constexpr std::uint64_t Buckets = std::uint64_t{1} << Bits, Mask = Buckets - 1;
    const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    if (range >= (std::uint64_t{1} << (2 * Bits))) {
        std::sort(v.begin(), v.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
        return;
    }
    tmp.resize(v.size());
    std::vector<std::uint32_t> count(2 * Buckets, 0);
    for (const IndexEntry& e : v) {
        const std::uint64_t off = static_cast<std::uint64_t>(e.key) - static_cast<std::uint64_t>(lo);
        ++count[off & Mask];
        ++count[Buckets + (off >> Bits)];
    }
    for (int pass = 0; pass < 2; ++pass) {
        std::uint32_t* c = count.data() + pass * Buckets;
        std::uint32_t sum = 0;
        for (std::uint64_t b = 0; b < Buckets; ++b) {
            const std::uint32_t n = c[b];
            c[b] = sum;
            sum += n;
        }
        const std::vector<IndexEntry>& from = pass == 0 ? v : tmp;
        std::vector<IndexEntry>& to = pass == 0 ? tmp : v;
        for (const IndexEntry& e : from) {
            const std::uint64_t off = static_cast<std::uint64_t>(e.key) - static_cast<std::uint64_t>(lo);
            to[c[pass == 0 ? (off & Mask) : (off >> Bits)]++] = e;
        }
    }
}

}  // namespace

void ShapeStore::SortByKey(std::vector<IndexEntry>& v, std::vector<IndexEntry>& tmp) { SortByKeyImpl(v, tmp); }

bool ShapeStore::RenderCandidates(const WorldBox& cull, std::vector<TNShape*>& out) const {
    out.clear();
    if (order_.size() < RenderIndexMinShapes || textReachUnbounded_) return false;
    if (!(std::isfinite(cull.minX) && std::isfinite(cull.minY) && std::isfinite(cull.maxX) && std::isfinite(cull.maxY)))
        return false;
    WorldBox box = cull;
    if (anyText_) {
        // A text whose box meets the view has its anchor within its reach of the view; a
        // little more for the rounding of both sums.
        const double slack = 1e-9 * (std::fabs(cull.minX) + std::fabs(cull.maxX) + std::fabs(cull.minY) +
                                     std::fabs(cull.maxY)) + 1e-9;
        box.minX -= textReach_[1] * 1.001 + slack;
        box.maxX += textReach_[0] * 1.001 + slack;
        box.minY -= textReach_[3] * 1.001 + slack;
        box.maxY += textReach_[2] * 1.001 + slack;
    }
    // The grid holds about four shapes a cell. Looking at a cell costs some walking steps
    // and every shape found must be sorted back into drawing order: beyond an eighth of
    // the cells the walk is as cheap.
    if (!indexBuilt_) {
        // Decide before paying for the grid: a view over all of the map never needs it.
        if (!anyExtent_) return false;
        const WorldBox clipped{std::max(box.minX, extent_.minX), std::max(box.minY, extent_.minY),
                               std::min(box.maxX, extent_.maxX), std::min(box.maxY, extent_.maxY)};
        if (clipped.maxX >= clipped.minX && clipped.maxY >= clipped.minY) {
            const double cell = SpatialIndex::CellSizeFor(extent_, order_.size());
            const double gridCells = std::ceil((extent_.maxX - extent_.minX) / cell + 1) *
                                     std::ceil((extent_.maxY - extent_.minY) / cell + 1);
            const double viewCells = std::ceil((clipped.maxX - clipped.minX) / cell + 1) *
                                     std::ceil((clipped.maxY - clipped.minY) / cell + 1);
            if (!(viewCells * 8 <= gridCells)) return false;
        }
        BuildIndex();
    }
    const long long allowed = std::max<long long>(4096, static_cast<long long>(index_.OccupiedCells() / 8));
    // Nothing of the map near the view: a box far outside it looks at no cell at all.
    WorldBox clipped = box;
    if (anyExtent_) {
        const double pad = index_.CellSize();
        clipped.minX = std::max(box.minX, extent_.minX - pad);
        clipped.minY = std::max(box.minY, extent_.minY - pad);
        clipped.maxX = std::min(box.maxX, extent_.maxX + pad);
        clipped.maxY = std::min(box.maxY, extent_.maxY + pad);
        if (clipped.maxX < clipped.minX || clipped.maxY < clipped.minY) clipped = {box.minX, box.minY, box.minX, box.minY};
    }
    renderScratch_.clear();
    if (!index_.Query(clipped, allowed, renderScratch_)) return false;
    SortByKey(renderScratch_, renderSorted_);
    out.reserve(renderScratch_.size());
    for (size_t i = 0; i < renderScratch_.size(); ++i)
        if (i == 0 || renderScratch_[i].key != renderScratch_[i - 1].key) out.push_back(renderScratch_[i].shape);
    return true;
}

}  // namespace nvs
