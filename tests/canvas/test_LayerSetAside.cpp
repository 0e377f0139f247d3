// A layer's shapes set aside and put back come back exactly as they were: numbers, drawing
// order among the shapes of other layers (also those added or deleted meanwhile, and one sent
// to the back), looks, boxes, texts, tags, selection and visibility. Soundings are held in a
// few bytes each while they are aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/LayerSetAside.h"
#include "canvas/NLine.h"
#include "canvas/NPoint.h"
#include "canvas/NPolyline.h"
#include "canvas/NText.h"
#include "canvas/ShapeStore.h"

using namespace nvs;

namespace {

// One line per shape in drawing order with everything that tells it from another, and the
// selection.
std::vector<std::string> Snapshot(const CanvasModel& map) {
    std::vector<std::string> out;
    for (const TNShape* s : map.Shapes().Order()) {
        std::ostringstream line;
        line.precision(17);
        line << s->ShapeNumber << " layer " << s->LayerId << " type " << int(s->ShapeType) << " box " << s->MinX << ","
             << s->MinY << "," << s->MaxX << "," << s->MaxY << " look " << s->LookRecord().Peek().p << " sel "
             << s->Selected << " vis " << s->Visible << " tag '" << s->Tag() << "'";
        if (const auto* t = dynamic_cast<const TNText*>(s)) line << " text '" << t->Text().view() << "' at " << t->X << "," << t->Y;
        if (const auto* p = dynamic_cast<const TNPoint*>(s)) line << " at " << p->X << "," << p->Y << " value " << p->Value;
        out.push_back(line.str());
    }
    std::vector<int> selection = map.Selection();
    std::sort(selection.begin(), selection.end());
    std::string sel = "selection";
    for (const int n : selection) sel += " " + std::to_string(n);
    out.push_back(sel);
    return out;
}

// Soundings as a point list makes them: a point and a centred label each, every point
// sharing one look and every label another.
void AddSoundings(CanvasModel& map, int layer, int count, double x0) {
    ShapeLook pointLook, labelLook;
    pointLook.Size = 1;
    pointLook.PenWidth = 1;
    labelLook.HAlign = 1;
    labelLook.VAlign = 1;
    const SharedLook pointRecord = SharedLook::Of(pointLook), labelRecord = SharedLook::Of(labelLook);
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<TNPoint>(x0 + i, 4540000 + i * 0.5, layer);
        p->ShareLook(pointRecord);
        map.TakeShape(std::move(p));
        auto t = std::make_unique<TNText>(x0 + i, 4540000 + i * 0.5, std::to_string(i % 50) + ".25", 0, layer);
        t->ShareLook(labelRecord);
        map.TakeShape(std::move(t));
    }
}

TEST(LayerSetAside, ShapesComeBackExactlyWhereAndAsTheyWere) {
    CanvasModel map;
    const int chart = map.AddLayer("chart");
    const int soundings = map.AddLayer("soundings");
    map.AddLine(0, 0, 10, 10, chart);
    AddSoundings(map, soundings, 300, 500000);
    const int between = map.AddLine(1, 1, 2, 2, chart);
    AddSoundings(map, soundings, 200, 600000);
    // Shapes of the layer that are not as a point list makes them are held whole.
    const int line = map.AddPolyline({{0, 0}, {5, 5}, {9, 1}}, soundings, 0);
    const int named = map.AddText(soundings, "Pier", 500010, 4540010, 0);
    map.ShapeById(named)->SetTag("pier-1");
    const int hidden = map.AddPoint(500020, 4540020, soundings);
    map.ShapeById(hidden)->Visible = false;
    const int red = map.AddPoint(500030, 4540030, soundings);
    map.ShapeById(red)->SetPenColor(0x0000FF);
    const std::vector<int> numbers = map.GetLayerShapeNumbers(soundings);
    // A sounding selected, one label renamed, one point moved off the box it was made with,
    // one label sent to the back.
    map.SelectShape(numbers[10], false);
    map.SelectShape(numbers[11], true);
    static_cast<TNText*>(map.ShapeById(numbers[21]))->SetText("renamed");
    map.ShapeById(numbers[40])->Move(3, 4);
    map.ShapeChanged(numbers[40]);
    map.SendToBack(numbers[61]);
    map.AddLine(3, 3, 4, 4, chart);
    const std::vector<std::string> before = Snapshot(map);

    LayerSetAside aside;
    aside.Take(map, soundings);
    EXPECT_TRUE(map.GetLayerShapeNumbers(soundings).empty());
    EXPECT_EQ(map.ShapeCount(), 3);
    EXPECT_EQ(aside.Count(), numbers.size());
    // A sounding held in some 30 bytes, not as two shapes of a hundred bytes and more each.
    EXPECT_LT(aside.HeldBytes(), 40 * numbers.size());
    EXPECT_EQ(map.Selection().size(), 0u);
    aside.PutBack(map);
    EXPECT_EQ(Snapshot(map), before);
    EXPECT_EQ(aside.Count(), 0u);

    // Meanwhile a shape of another layer went and others came on top: the layer comes back
    // among them where it was, the new ones stay on top.
    aside.Take(map, soundings);
    map.DeleteShape(between);
    const int later = map.AddLine(7, 7, 8, 8, chart);
    const int laterPoint = map.AddPoint(9, 9, chart);
    aside.PutBack(map);
    std::vector<std::string> expected = before;
    const std::string gone = std::to_string(between) + " layer";
    expected.erase(std::find_if(expected.begin(), expected.end(), [&](const std::string& l) { return l.rfind(gone, 0) == 0; }));
    const std::vector<std::string> now = Snapshot(map);
    ASSERT_EQ(now.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(now.begin(), now.end() - 3), std::vector<std::string>(expected.begin(), expected.end() - 1));
    EXPECT_EQ(now[now.size() - 3].substr(0, std::to_string(later).size() + 1), std::to_string(later) + " ");
    EXPECT_EQ(now[now.size() - 2].substr(0, std::to_string(laterPoint).size() + 1), std::to_string(laterPoint) + " ");
    EXPECT_EQ(now.back(), expected.back());
    // Every way of finding a shape finds the ones put back.
    for (const int n : numbers) {
        ASSERT_NE(map.ShapeById(n), nullptr) << n;
        EXPECT_EQ(map.ShapeById(n)->ShapeNumber, n);
    }
    EXPECT_EQ(map.GetLayerShapeNumbers(soundings).size(), numbers.size());
    EXPECT_EQ(map.Shapes().LayerCount(soundings), static_cast<int>(numbers.size()));
}

// Where the drawing order was numbered afresh while the shapes were aside, their keys mean
// nothing: they go back on top, in the order they had.
TEST(LayerSetAside, AfterTheOrderWasNumberedAfreshTheyGoOnTopInTheirOrder) {
    ShapeStore store;
    store.SetKeyCeiling(40);
    auto add = [&](int number, int layer) {
        auto l = std::make_unique<TNLine>(number, 0, number + 1, 1, layer);
        l->ShapeNumber = number;
        ASSERT_NE(store.Append(std::move(l)), nullptr);
    };
    for (int n = 1; n <= 12; ++n) add(n, n % 3 == 0 ? 1 : 0);
    auto order = [&] {
        std::vector<int> out;
        for (const TNShape* s : store.Order()) out.push_back(s->ShapeNumber);
        return out;
    };
    // Without a renumbering in between: back in their places.
    std::uint64_t renumberings = store.Renumberings();
    store.PutBack(store.TakeLayer(1), renumberings);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    renumberings = store.Renumberings();
    auto taken = store.TakeLayer(1);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 4, 5, 7, 8, 10, 11}));
    for (int n = 13; n <= 45; ++n) add(n, 0);
    ASSERT_NE(store.Renumberings(), renumberings);
    store.PutBack(std::move(taken), renumberings);
    std::vector<int> expected{1, 2, 4, 5, 7, 8, 10, 11};
    for (int n = 13; n <= 45; ++n) expected.push_back(n);
    for (int n : {3, 6, 9, 12}) expected.push_back(n);
    EXPECT_EQ(order(), expected);
    for (int i = 1; i < store.Count(); ++i) EXPECT_LT(store.OrderKey(store.At(i - 1)), store.OrderKey(store.At(i))) << i;
    EXPECT_EQ(store.LayerCount(1), 4);
}

}  // namespace
