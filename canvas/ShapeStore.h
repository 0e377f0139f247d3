#pragma once
// The canvas's owned list of shapes in drawing order (first drawn first, last on top), with
// an index by ShapeNumber so every accessor by number is O(1) on average, a count per layer,
// and a spatial index for hit tests, built on first use and kept up to date incrementally.
//
// Whoever changes a shape's geometry or layer through a pointer from Find() must tell the
// store (GeometryChanged / ChangeLayer) so the indexes stay true; the canvas's own
// operations do so.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/IncrementalGrowth.h"
#include "canvas/NShape.h"
#include "canvas/SpatialIndex.h"

namespace nvs {

class ShapeStore {
public:
    ShapeStore() = default;
    ShapeStore(const ShapeStore&) = delete;
    ShapeStore& operator=(const ShapeStore&) = delete;

    int Count() const { return static_cast<int>(order_.size()); }
    bool Empty() const { return order_.empty(); }
    // The shapes in drawing order.
    const std::vector<TNShape*>& Order() const { return order_; }
    TNShape* At(int position) const { return order_[static_cast<size_t>(position)]; }

    // The shape with that number, null when none.
    TNShape* Find(int number) const;
    // Drawing-order key: larger keys are drawn later. Meaningless for foreign shapes.
    std::int64_t OrderKey(const TNShape* shape) const;

    // Takes the shape (already numbered) to the end of the drawing order. A number already
    // present is not indexed twice: the caller must give fresh numbers.
    TNShape* Append(std::unique_ptr<TNShape> shape);
    // Removes and returns the shape with that number (null when none).
    std::unique_ptr<TNShape> Remove(int number);
    // Removes every shape for which pred is true, keeping the order of the rest; returns
    // how many went. onRemove sees each shape before it is deleted.
    int RemoveIf(const std::function<bool(const TNShape&)>& pred,
                 const std::function<void(const TNShape&)>& onRemove = {});
    void Clear();
    // Takes every shape of the layer out, in drawing order, each keeping its number and its
    // drawing-order key (KeyOf), so PutBack can bring it back exactly where it was.
    std::vector<std::unique_ptr<TNShape>> TakeLayer(int layerId);
    // Brings shapes back that TakeLayer took when Renumberings() was `renumberings`, in the
    // order taken: a shape made again in place of one taken must be given the taken one's
    // number and key (SetKey). Each goes back to its place in the drawing order among the
    // shapes there now; should the order have been numbered afresh since, they go on top in
    // their order. A shape whose number was given to another meanwhile is dropped.
    void PutBack(std::vector<std::unique_ptr<TNShape>> shapes, std::uint64_t renumberings);
    std::uint64_t Renumberings() const { return renumberings_; }
    static std::int32_t KeyOf(const TNShape& shape) { return shape.storeKey_; }
    static void SetKey(TNShape& shape, std::int32_t key) { shape.storeKey_ = key; }
    // Room for that many more shapes, numbered from nextNumber on, without regrowing the
    // indexes.
    void Reserve(std::size_t more, int nextNumber);

    bool BringToFront(int number);
    bool SendToBack(int number);

    // Moves a shape to another layer id (no check that the layer exists).
    void ChangeLayer(TNShape* shape, int layerId);
    // Call after a shape's bounds, pen width or text changed.
    void GeometryChanged(TNShape* shape);

    int LayerCount(int layerId) const;
    // Numbers of the shapes of one layer in drawing order. Walks from the top and stops as
    // soon as all of them are found, so a small layer added last (the boat) costs little.
    std::vector<TNShape*> LayerShapes(int layerId) const;

    // Bumped by every change of membership or order; painters cache per generation.
    std::uint64_t Generation() const { return generation_; }

    // Candidates for a hit at (x, y), topmost first, on a view of worldPerPixel world units
    // per pixel: every shape that could accept the point when tested with a tolerance of up
    // to max(3, its pen width) pixels. Below 2048 shapes, every shape.
    void HitCandidates(double x, double y, double worldPerPixel, std::vector<TNShape*>& out);

    // The shapes a picture of a view draws, in drawing order, without walking them all:
    // every shape whose box meets the cull box, and every text whose box does (a text is
    // indexed by its anchor, so the grid is searched as far around as the widest text
    // reaches). Others may come too; each comes once. False, with nothing in out, when
    // walking Order() is as cheap (a small map, or a view over much of it): the caller then
    // walks. The first true answer on a big map builds the spatial index.
    bool RenderCandidates(const WorldBox& cull, std::vector<TNShape*>& out) const;
    // Below this many shapes a picture walks them all.
    static constexpr std::size_t RenderIndexMinShapes = 8192;

    // Keys run from -ceiling to ceiling before the order is numbered afresh; the store uses
    // nearly all that four bytes hold. Lower only to see the renumbering at work.
    void SetKeyCeiling(std::int64_t ceiling);

    // Largest pen width and longest text seen; they bound the reach of hit tests.
    int MaxPenWidth() const { return maxPenWidth_; }
    int MaxTextChars() const { return maxTextChars_; }

private:
    struct Slot {
        std::int64_t key;
        TNShape* shape;
    };
    // A shape's drawing-order key lives in the shape (a million soundings are two million
    // shapes): the slot by number holds only the shape.
    struct Entry {
        std::unique_ptr<TNShape> shape;
    };

    static WorldBox IndexBox(const TNShape& s);
    void NoteExtents(const TNShape& s, const WorldBox& indexBox);
    void BuildIndex() const;
    size_t PositionOf(std::int64_t key) const;

    // Drawing order; the shapes' keys (kept by number) strictly increase along it.
    std::vector<TNShape*> order_;
    // A track of a million points would otherwise copy it in one append past each power
    // of two.
    IncrementalGrowth<TNShape*> orderGrowth_;
    void BeforeAppendOrder() { orderGrowth_.BeforeAppend(order_); }
    void OrderErased(std::size_t pos) { orderGrowth_.Erased(pos); }
    void OrderChanged(std::size_t from) { orderGrowth_.Changed(from); }
    // The key of the shape at that place in the drawing order.
    std::int64_t KeyAt(std::size_t position) const { return order_[position]->storeKey_; }
    // Numbers the drawing order afresh from 1 when the keys would leave what the shapes hold.
    void Renumber();
    // Shapes by number. Numbers are handed out one by one from 1, so nearly all live in
    // pages of slots indexed by number (an empty slot has no shape): adding a fix to a track
    // of a million then costs no hash node, no rehash of a million nodes and no move of a
    // million slots when the index grows. Numbers read from files far beyond the handed-out
    // range go to the map.
    Entry* EntryOf(int number);
    const Entry* EntryOf(int number) const;
    Entry& NewEntry(int number);  // the number must be free
    // Empties the number's slot and hands its shape over (null when none).
    std::unique_ptr<TNShape> TakeEntry(int number);
    // A page of slots is large enough that the C library maps it on its own and gives it
    // back whole, and that its memory is faulted in with one call (NewEntryPage).
    static constexpr std::size_t PageBits = 15, PageSize = std::size_t{1} << PageBits;
    struct EntryPageDeleter {
        void operator()(Entry* page) const noexcept;
    };
    using EntryPage = std::unique_ptr<Entry[], EntryPageDeleter>;
    static EntryPage NewEntryPage();
    static constexpr std::size_t DenseSlack = 65536;
    std::size_t DenseSize() const { return pages_.size() << PageBits; }
    Entry& DenseAt(std::size_t n) const { return pages_[n >> PageBits][n & (PageSize - 1)]; }
    bool Dense(int number) const {
        return number >= 0 && static_cast<std::size_t>(number) < DenseSize() + DenseSlack;
    }
    // A page is null once every shape of its numbers is gone (given back); pageLive_ counts
    // the shapes each page holds.
    std::vector<EntryPage> pages_;
    std::vector<std::uint32_t> pageLive_;
    std::unordered_map<int, Entry> sparse_;
    std::unordered_map<int, int> layerCounts_;
    std::int64_t nextKey_ = 1;
    std::int64_t firstKey_ = 0;
    std::int64_t keyCeiling_ = std::numeric_limits<std::int32_t>::max() - 1;
    std::uint64_t generation_ = 0;
    std::uint64_t renumberings_ = 0;
    int maxPenWidth_ = 1;
    int maxTextChars_ = 0;
    double maxReachPixels_ = 3;  // the widest hit reach of an indexed shape, in pixels

    // How far texts reach beyond their anchor (left, right, down, up), in world units;
    // unbounded once a text's box was not finite. Never shrinks.
    double textReach_[4] = {0, 0, 0, 0};
    bool anyText_ = false;
    bool textReachUnbounded_ = false;
    // The union of every finite index box ever added: it tells whether a view would look at
    // much of the grid before the grid exists. Never shrinks.
    WorldBox extent_;
    bool anyExtent_ = false;

    // Built on first use, also by a const caller (a painter), kept up to date by every change.
    // The box each shape was indexed by (needed to take it out again after its geometry
    // changed) is kept only while there is an index: an imported map that is saved or seen
    // whole never pays for them. Boxes live where their entries do, by number.
    mutable bool indexBuilt_ = false;
    mutable std::vector<std::unique_ptr<WorldBox[]>> boxPages_;
    mutable std::unordered_map<int, WorldBox> sparseBoxes_;
    WorldBox& IndexedBox(int number) const;  // only while the index is built
    void DropIndex() const;
    mutable SpatialIndex index_;
    mutable std::size_t indexBuiltCount_ = 0;
    mutable std::vector<IndexEntry> renderScratch_;
    mutable std::vector<IndexEntry> renderSorted_;
    static void SortByKey(std::vector<IndexEntry>& v, std::vector<IndexEntry>& tmp);
};

}  // namespace nvs
