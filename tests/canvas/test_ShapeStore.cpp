// The shape store finds shapes by number in O(1): numbers handed out one by one live in a
// vector, numbers read from files far beyond them in a map. Both must behave as one index,
// also once the vector has grown over a number that first went to the map.
// The spatial index behind it counts the cells of any box without overflowing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <memory>
#include <vector>

#include "canvas/NLine.h"
#include "canvas/NPoint.h"
#include "canvas/ShapeStore.h"

using namespace nvs;

namespace {

std::unique_ptr<TNShape> Line(int number, double x = 0) {
    auto l = std::make_unique<TNLine>(x, 0, x + 1, 1, 0);
    l->ShapeNumber = number;
    return l;
}

TEST(ShapeStore, NumbersNearAndFarFoundAlike) {
    struct Case {
        const char* name;
        int number;
    };
    const Case cases[] = {{"first", 1}, {"zero", 0}, {"negative", -5}, {"far", 200000}, {"largest", 2147483647}};
    ShapeStore store;
    for (const Case& c : cases) ASSERT_NE(store.Append(Line(c.number)), nullptr) << c.name;
    for (const Case& c : cases) {
        ASSERT_NE(store.Find(c.number), nullptr) << c.name;
        EXPECT_EQ(store.Find(c.number)->ShapeNumber, c.number) << c.name;
        EXPECT_EQ(store.Append(Line(c.number)), nullptr) << c.name << ": a number taken twice";
    }
    EXPECT_EQ(store.Count(), 5);
    EXPECT_EQ(store.Find(2), nullptr);
    EXPECT_EQ(store.Find(-1), nullptr);
    EXPECT_EQ(store.Find(199999), nullptr);
}

TEST(ShapeStore, VectorGrowingOverAFarNumberStillFindsIt) {
    ShapeStore store;
    TNShape* far = store.Append(Line(200000, 7));
    ASSERT_NE(far, nullptr);
    // Numbers handed out one by one run past the far one.
    for (int n = 1; n <= 200100; ++n) {
        if (n == 200000) {
            EXPECT_EQ(store.Append(Line(n)), nullptr);
            continue;
        }
        ASSERT_NE(store.Append(Line(n)), nullptr) << n;
    }
    EXPECT_EQ(store.Find(200000), far);
    EXPECT_EQ(store.Find(200100)->ShapeNumber, 200100);
    EXPECT_EQ(store.Count(), 200100);
    // Drawing order is the order of adding: the far number came first.
    EXPECT_EQ(store.At(0), far);
    EXPECT_LT(store.OrderKey(far), store.OrderKey(store.Find(1)));

    std::unique_ptr<TNShape> gone = store.Remove(200000);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone.get(), far);
    EXPECT_EQ(store.Find(200000), nullptr);
    EXPECT_EQ(store.Remove(200000), nullptr);
    ASSERT_NE(store.Append(Line(200000)), nullptr);  // free again
    EXPECT_EQ(store.At(store.Count() - 1)->ShapeNumber, 200000);
}

TEST(ShapeStore, RemovingAndClearingFreeTheNumbers) {
    ShapeStore store;
    for (int n = 1; n <= 1000; ++n) store.Append(Line(n, n));
    store.Append(Line(5000000));
    const int removed = store.RemoveIf([](const TNShape& s) { return s.ShapeNumber % 2 == 0; });
    EXPECT_EQ(removed, 500 + 1);
    EXPECT_EQ(store.Find(2), nullptr);
    EXPECT_EQ(store.Find(5000000), nullptr);
    ASSERT_NE(store.Find(3), nullptr);
    EXPECT_EQ(store.Find(3)->MinX, 3);
    ASSERT_NE(store.Append(Line(2)), nullptr);
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    for (int n : {1, 2, 3, 5000000}) EXPECT_EQ(store.Find(n), nullptr);
    ASSERT_NE(store.Append(Line(1)), nullptr);
}

// The drawing-order keys are kept in four bytes in each shape. When they run out the order
// is numbered afresh: the order, the keys along it and the grid's topmost-first answers
// must come out as if nothing had happened.
TEST(ShapeStore, OrderSurvivesRunningOutOfKeys) {
    struct Step {
        const char* name;
        char op;  // 'a' append, 'f' bring to front, 'b' send to back
        int number;
    };
    const Step steps[] = {{"fill", 'a', 1},  {"fill", 'a', 2},  {"fill", 'a', 3},   {"front", 'f', 1},
                          {"front", 'f', 2}, {"back", 'b', 3},  {"back", 'b', 1},   {"back", 'b', 2},
                          {"add", 'a', 4},   {"front", 'f', 3}, {"back", 'b', 4},   {"front", 'f', 4},
                          {"back", 'b', 3},  {"add", 'a', 5},   {"front", 'f', 2},  {"back", 'b', 5}};
    ShapeStore store;
    store.SetKeyCeiling(6);
    std::vector<int> expected;
    for (const Step& st : steps) {
        if (st.op == 'a') {
            // Every shape over one spot, so every hit test looks at them all.
            ASSERT_NE(store.Append(Line(st.number, 0)), nullptr) << st.name;
            expected.push_back(st.number);
        } else {
            expected.erase(std::find(expected.begin(), expected.end(), st.number));
            if (st.op == 'f') {
                ASSERT_TRUE(store.BringToFront(st.number)) << st.name;
                expected.push_back(st.number);
            } else {
                ASSERT_TRUE(store.SendToBack(st.number)) << st.name;
                expected.insert(expected.begin(), st.number);
            }
        }
        std::vector<int> order;
        for (const TNShape* s : store.Order()) order.push_back(s->ShapeNumber);
        EXPECT_EQ(order, expected) << st.name << " " << st.number;
        for (int i = 1; i < store.Count(); ++i)
            EXPECT_LT(store.OrderKey(store.At(i - 1)), store.OrderKey(store.At(i))) << st.name << " " << i;
        for (int i = 0; i < store.Count(); ++i) {
            EXPECT_LE(std::abs(store.OrderKey(store.At(i))), 6 + store.Count()) << st.name;
            EXPECT_EQ(store.Find(expected[static_cast<size_t>(i)]), store.At(i)) << st.name;
        }
    }
}

// Beyond the small-map walk the hit test asks the grid, whose entries carry the keys.
TEST(ShapeStore, GridAnswersTopmostFirstAfterRenumbering) {
    ShapeStore store;
    store.SetKeyCeiling(3060);
    for (int n = 1; n <= 3000; ++n) ASSERT_NE(store.Append(Line(n, n % 50)), nullptr);
    std::vector<TNShape*> hits;
    store.HitCandidates(10.5, 0.5, 0.01, hits);  // builds the grid
    ASSERT_FALSE(hits.empty());
    // Gaps in the keys, so the fresh numbers are smaller than some old ones.
    store.RemoveIf([](const TNShape& s) { return s.ShapeNumber % 50 >= 20 && s.ShapeNumber % 50 < 25; });
    ASSERT_GE(store.Count(), 2048);  // still asks the grid
    // Past the ceiling: the order is numbered afresh.
    for (int n = 40; n <= 3000; n += 50) ASSERT_TRUE(store.BringToFront(n));
    for (int n = 41; n <= 3000; n += 50) ASSERT_TRUE(store.BringToFront(n));
    ASSERT_TRUE(store.BringToFront(10));
    ASSERT_TRUE(store.SendToBack(1510));
    store.HitCandidates(10.5, 0.5, 0.01, hits);
    std::vector<int> expected;
    for (auto it = store.Order().rbegin(); it != store.Order().rend(); ++it)
        if ((*it)->MinX <= 10.5 && 10.5 <= (*it)->MaxX) expected.push_back((*it)->ShapeNumber);
    std::vector<int> got;
    for (TNShape* s : hits)
        if (s->MinX <= 10.5 && 10.5 <= s->MaxX) got.push_back(s->ShapeNumber);
    ASSERT_EQ(expected.front(), 10);
    EXPECT_EQ(got, expected);
}

// Lines take their memory from pooled blocks: many made, deleted and made again, cloned,
// and kinds derived elsewhere must all keep their own values.
TEST(ShapeStore, PooledLinesKeepTheirValues) {
    std::vector<std::unique_ptr<TNShape>> lines;
    for (int i = 0; i < 20000; ++i) lines.push_back(std::make_unique<TNLine>(i, -i, i + 0.5, i * 2.0, i % 7));
    for (int i = 0; i < 20000; i += 2) lines[static_cast<size_t>(i)].reset();
    for (int i = 0; i < 20000; i += 2)
        lines[static_cast<size_t>(i)] = lines[static_cast<size_t>(i + 1)]->Clone();
    for (int i = 1; i < 20000; i += 2) {
        const auto* a = static_cast<const TNLine*>(lines[static_cast<size_t>(i)].get());
        const auto* b = static_cast<const TNLine*>(lines[static_cast<size_t>(i - 1)].get());
        ASSERT_NE(a, b);
        EXPECT_EQ(a->X1, i);
        EXPECT_EQ(a->Y1, -i);
        EXPECT_EQ(a->Y2, i * 2.0);
        EXPECT_EQ(a->LayerId, i % 7);
        EXPECT_EQ(b->X1, a->X1);
        EXPECT_EQ(b->Y2, a->Y2);
    }
    struct Marked : TNLine {
        using TNLine::TNLine;
        std::vector<int> extra = std::vector<int>(100, 3);
    };
    std::unique_ptr<TNShape> m = std::make_unique<Marked>(1, 2, 3, 4, 0);
    EXPECT_EQ(static_cast<Marked*>(m.get())->extra[99], 3);
    m.reset();
}

}  // namespace

// A shape moved a little stays in its cells; moved farther, or grown over the everywhere
// list's size and back, it is found where it is and nowhere else.
TEST(SpatialIndex, AMovedShapeIsFoundWhereItIs) {
    ShapeStore store;
    for (int n = 1; n <= 20000; ++n) store.Append(Line(n, (n % 200) * 5.0));
    std::vector<TNShape*> hits;
    store.HitCandidates(0, 0, 0.01, hits);  // builds the index
    auto* moved = static_cast<TNLine*>(store.Find(777));
    ASSERT_NE(moved, nullptr);
    const auto found = [&](double x, double y) {
        std::vector<TNShape*> c;
        store.HitCandidates(x, y, 0.01, c);
        return std::find(c.begin(), c.end(), moved) != c.end();
    };
    struct Step {
        double x1, y1, x2, y2;
        double atX, atY;  // a point on the line
        double offX, offY;  // far from it (none for a line every query returns)
    };
    const Step steps[] = {{500.1, 500, 500.6, 500.5, 500.3, 500.2, 50, 50},
                          {500.2, 500.1, 500.7, 500.6, 500.4, 500.3, 50, 50},
                          {900, 20, 900.5, 20.5, 900.2, 20.2, 500.3, 500.2},
                          {-1e6, 20, 1e6, 20, 3000, 20, NAN, NAN},
                          {10, 10, 10.5, 10.5, 10.2, 10.2, 3000, 20}};
    for (const Step& st : steps) {
        moved->X1 = st.x1, moved->Y1 = st.y1, moved->X2 = st.x2, moved->Y2 = st.y2;
        moved->UpdateBounds();
        store.GeometryChanged(moved);
        EXPECT_TRUE(found(st.atX, st.atY)) << st.atX << "," << st.atY;
        if (!std::isnan(st.offX)) EXPECT_FALSE(found(st.offX, st.offY)) << st.offX << "," << st.offY;
    }
}

TEST(SpatialIndex, AShapeOverAnAstronomicalNumberOfCellsGoesToTheEverywhereList) {
    // 2^32 cells a side: their product does not fit 64 bits. The index must neither loop
    // over them nor lose the shape.
    SpatialIndex index;
    const WorldBox extent{0, 0, 100, 100};
    index.Reset(extent, 2500);
    const double cell = index.CellSize();
    ASSERT_DOUBLE_EQ(cell, SpatialIndex::CellSizeFor(extent, 2500));
    auto small = std::make_unique<TNLine>(1, 1, 2, 2, 0);
    auto huge = std::make_unique<TNLine>(0, 0, 1, 1, 0);
    index.Insert({small.get(), 1}, {1, 1, 2, 2});
    const double side = cell * (4294967296.0 - 0.5);
    index.Insert({huge.get(), 2}, {0, 0, side, side});
    EXPECT_EQ(index.CellsCovered({0, 0, side, side}), 9000000000000000000LL) << "saturated";
    std::vector<IndexEntry> found;
    ASSERT_TRUE(index.Query({1.5, 1.5, 1.6, 1.6}, found));
    bool sawHuge = false, sawSmall = false;
    for (const IndexEntry& e : found) {
        sawHuge = sawHuge || e.shape == huge.get();
        sawSmall = sawSmall || e.shape == small.get();
    }
    EXPECT_TRUE(sawHuge);
    EXPECT_TRUE(sawSmall);
    // A query over as many cells is refused, not walked.
    found.clear();
    EXPECT_FALSE(index.Query({0, 0, side, side}, 1LL << 40, found));
    EXPECT_TRUE(found.empty());
    index.Remove(huge.get(), {0, 0, side, side});
    found.clear();
    ASSERT_TRUE(index.Query({1.5, 1.5, 1.6, 1.6}, found));
    for (const IndexEntry& e : found) EXPECT_NE(e.shape, huge.get());
}
