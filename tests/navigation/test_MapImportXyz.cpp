// The shapes an XYZ import puts on the map are the ones the map's own calls make for a
// point and its label (AddPoint, then size and pen width; AddText, then centred), field
// for field: whatever way the import builds them, the surveyor gets the same map.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "canvas/CanvasModel.h"
#include "navigation/MapImport.h"
#include "navigation/XyzReader.h"
#include "platform/ReleasePages.h"

namespace {

void ExpectSameShape(const nvs::TNShape& got, const nvs::TNShape& want) {
    SCOPED_TRACE(want.ShapeNumber);
    EXPECT_EQ(got.ShapeNumber, want.ShapeNumber);
    EXPECT_EQ(got.LayerId, want.LayerId);
    EXPECT_EQ(got.ShapeType, want.ShapeType);
    EXPECT_EQ(got.PenColor(), want.PenColor());
    EXPECT_EQ(got.PenWidth(), want.PenWidth());
    EXPECT_EQ(got.PenStyle(), want.PenStyle());
    EXPECT_EQ(got.BrushColor(), want.BrushColor());
    EXPECT_EQ(got.BrushStyle(), want.BrushStyle());
    EXPECT_EQ(got.UserData(), want.UserData());
    EXPECT_EQ(got.UserValue(), want.UserValue());
    EXPECT_EQ(got.UserText(), want.UserText());
    EXPECT_EQ(got.Tag(), want.Tag());
    EXPECT_EQ(got.Visible, want.Visible);
    EXPECT_EQ(got.Selected, want.Selected);
    EXPECT_EQ(got.MinX, want.MinX);
    EXPECT_EQ(got.MinY, want.MinY);
    EXPECT_EQ(got.MaxX, want.MaxX);
    EXPECT_EQ(got.MaxY, want.MaxY);
    if (const auto* w = dynamic_cast<const nvs::TNPoint*>(&want)) {
        const auto* g = dynamic_cast<const nvs::TNPoint*>(&got);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->X, w->X);
        EXPECT_EQ(g->Y, w->Y);
        EXPECT_EQ(g->Value, w->Value);
        EXPECT_EQ(g->Size(), w->Size());
    } else if (const auto* wt = dynamic_cast<const nvs::TNText*>(&want)) {
        const auto* g = dynamic_cast<const nvs::TNText*>(&got);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->X, wt->X);
        EXPECT_EQ(g->Y, wt->Y);
        EXPECT_EQ(g->Text(), wt->Text());
        EXPECT_EQ(g->StyleIndex(), wt->StyleIndex());
        EXPECT_EQ(g->Angle(), wt->Angle());
        EXPECT_EQ(g->HAlign(), wt->HAlign());
        EXPECT_EQ(g->VAlign(), wt->VAlign());
        EXPECT_EQ(g->FontSize(), wt->FontSize());
        EXPECT_EQ(g->FontName(), wt->FontName());
        EXPECT_EQ(g->Bold(), wt->Bold());
        EXPECT_EQ(g->Italic(), wt->Italic());
    }
}

// A map with a shape already on it, a coloured layer of wide pens and its own default
// text alignment, so nothing the import sets can come from a default by luck.
void Prepare(nvs::CanvasModel& map) {
    map.AddLine(0, 0, 10, 10, 0);
    map.DefaultTextHAlign = 2;
    map.DefaultTextVAlign = 2;
}

TEST(MapImportXyz, ShapesAreThoseOfTheMapsOwnCalls) {
    const nvs::XyzResult read = nvs::XyzReader::Parse(
        "Easting,Northing,Elevation\r\n500000.00,4500000.00,7.25\r\n500002.50,4500001.25,-0.50\r\n"
        "1 500003.75 4500002.00 123456.789\r\n500004,4500003,0\r\n");
    ASSERT_EQ(read.points.size(), 4u);

    nvs::CanvasModel imported, reference;
    for (nvs::CanvasModel* map : {&imported, &reference}) {
        Prepare(*map);
        const int layer = nvs::MapImport::ReplaceLayer(*map, "soundings");
        map->SetLayerColor(layer, 0x3366CC);
        map->SetLayerPenWidth(layer, 3);
        map->SetLayerPenStyle(layer, 2);
        map->SetLayerBrushColor(layer, 0x00FF00);
    }
    const int layer = imported.FindLayer("soundings");
    EXPECT_EQ(nvs::MapImport::AddXyzPoints(imported, layer, read.points), 4);

    for (const nvs::XyzPoint& p : read.points) {
        const int point = reference.AddPoint(p.easting, p.northing, layer);
        reference.SetPointSize(point, 1);
        reference.SetShapePenWidth(point, 1);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", p.height);
        const int label = reference.AddText(layer, text, p.easting, p.northing, 0);
        reference.SetTextHAlign(label, 1);
        reference.SetTextVAlign(label, 1);
    }

    ASSERT_EQ(imported.ShapeCount(), reference.ShapeCount());
    ASSERT_EQ(imported.ShapeCount(), 9);
    for (int i = 0; i < reference.ShapeCount(); ++i)
        ExpectSameShape(*imported.Shapes().At(i), *reference.Shapes().At(i));
    EXPECT_EQ(imported.NextShapeNumber(), reference.NextShapeNumber());
    EXPECT_EQ(imported.Shapes().LayerCount(layer), 8);
    EXPECT_EQ(imported.Shapes().MaxTextChars(), reference.Shapes().MaxTextChars());
    EXPECT_TRUE(imported.Dirty);

    // The same view on both after zooming to them.
    imported.SetControlSize(800, 600);
    reference.SetControlSize(800, 600);
    imported.ZoomExtents();
    reference.ZoomExtents();
    EXPECT_EQ(imported.ViewLeft, reference.ViewLeft);
    EXPECT_EQ(imported.ViewRight, reference.ViewRight);
    EXPECT_EQ(imported.ViewTop, reference.ViewTop);
    EXPECT_EQ(imported.ViewBottom, reference.ViewBottom);
}

// A layer id naming nothing puts the soundings on "Default", as the map's calls do.
TEST(MapImportXyz, UnknownLayerGoesToDefault) {
    const nvs::XyzResult read = nvs::XyzReader::Parse("500000 4500000 5\n");
    nvs::CanvasModel imported, reference;
    EXPECT_EQ(nvs::MapImport::AddXyzPoints(imported, 42, read.points), 1);
    const int point = reference.AddPoint(500000, 4500000, 42);
    reference.SetPointSize(point, 1);
    reference.SetShapePenWidth(point, 1);
    const int label = reference.AddText(42, "5.00", 500000, 4500000, 0);
    reference.SetTextHAlign(label, 1);
    reference.SetTextVAlign(label, 1);
    ASSERT_EQ(imported.ShapeCount(), 2);
    for (int i = 0; i < 2; ++i) ExpectSameShape(*imported.Shapes().At(i), *reference.Shapes().At(i));
    EXPECT_EQ(imported.Layers().size(), reference.Layers().size());
    EXPECT_EQ(imported.CurrentLayer, reference.CurrentLayer);
}

// Ten batches of soundings and part of one more, each with its own position and height: some
// megabytes, so the list reaches past a few huge pages.
constexpr std::size_t kBatches = 10;
std::vector<nvs::XyzPoint> Soundings() {
    std::vector<nvs::XyzPoint> points;
    const std::size_t count = kBatches * nvs::MapImport::kXyzBatch + 1234;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        points.push_back({500000 + static_cast<double>(i % 700) * 2.5, 4500000 + static_cast<double>(i / 700) * 1.25,
                          -3 + static_cast<double>(i % 113) * 0.37});
    return points;
}

void ExpectSameMap(const nvs::CanvasModel& got, const nvs::CanvasModel& want) {
    ASSERT_EQ(got.ShapeCount(), want.ShapeCount());
    for (int i = 0; i < want.ShapeCount(); ++i) ExpectSameShape(*got.Shapes().At(i), *want.Shapes().At(i));
    EXPECT_EQ(got.Layers().size(), want.Layers().size());
    EXPECT_EQ(got.CurrentLayer, want.CurrentLayer);
}

// A list handed over to the import makes the very shapes a list kept by the caller makes,
// while the points already on the map leave memory batch by batch, a huge page (2 MB) at a
// time; the list is empty after.
TEST(MapImportXyz, AHandedOverListGivesTheSameShapesAndLeavesMemoryAsItGoes) {
    const std::vector<nvs::XyzPoint> kept = Soundings();
    std::vector<nvs::XyzPoint> handed = Soundings();
    const nvs::XyzPoint* const list = handed.data();

    nvs::CanvasModel imported, reference;
    for (nvs::CanvasModel* map : {&imported, &reference}) {
        Prepare(*map);
        const int layer = nvs::MapImport::ReplaceLayer(*map, "soundings");
        map->SetLayerColor(layer, 0x3366CC);
    }
    const int layer = imported.FindLayer("soundings");
    int referenceFirst = -2, importedFirst = -2;
    std::vector<std::size_t> batches, residentAtBatch, consumedPages;
    const int expected = static_cast<int>(kept.size());
    EXPECT_EQ(nvs::MapImport::AddXyzPoints(reference, layer, kept, {}, &referenceFirst), expected);
    EXPECT_EQ(nvs::MapImport::AddXyzPoints(
                  imported, layer, std::move(handed),
                  [&](std::size_t done) {
                      // The list's points up to here are on the map: of their pages, at
                      // most those of the huge page the import is in are left. Nothing has
                      // read the others since, so nothing brought them back.
                      batches.push_back(done);
                      residentAtBatch.push_back(nvs::ResidentPages(list, list + done));
                      consumedPages.push_back(done * sizeof(nvs::XyzPoint) / nvs::PageBytes());
                      return true;
                  },
                  &importedFirst),
              expected);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(importedFirst, referenceFirst);
    ASSERT_EQ(batches.size(), kBatches);
    const std::size_t hugePage = (std::size_t{2} << 20) / nvs::PageBytes();
    for (std::size_t i = 0; i < kBatches; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batches[i], (i + 1) * nvs::MapImport::kXyzBatch);
        EXPECT_LE(residentAtBatch[i], hugePage);
    }
    // The list's pages past the first huge page did go: the check above is not met merely
    // because a list is small.
    EXPECT_GT(consumedPages.back(), residentAtBatch.back() + hugePage / 2);
    ExpectSameMap(imported, reference);
    EXPECT_EQ(imported.NextShapeNumber(), reference.NextShapeNumber());
}

// Stopped part of the way, after some of the handed-over list's pages went, the import is
// taken back and the map holds exactly the shapes and layers it held (the numbers taken
// meanwhile stay taken); gone through, it replaces the earlier import.
TEST(MapImportXyz, AHandedOverListStoppedLeavesTheMapAsItWas) {
    const std::vector<nvs::XyzPoint> first = {{400000, 4400000, 1}, {400010, 4400010, 2}};
    nvs::CanvasModel map, before;
    for (nvs::CanvasModel* m : {&map, &before}) {
        Prepare(*m);
        m->AddLayer("other");
        std::vector<nvs::XyzPoint> earlier = first;
        ASSERT_EQ(nvs::MapImport::ReplaceWithXyzPoints(*m, "soundings", std::move(earlier), {}), 2);
        m->CurrentLayer = m->FindLayer("other");
    }
    for (const bool layerThere : {true, false}) {
        SCOPED_TRACE(layerThere);
        const std::string name = layerThere ? "soundings" : "new soundings";
        std::vector<nvs::XyzPoint> handed = Soundings();
        // Stopped when more than a huge page of the list is on the map, so some of it went.
        std::size_t asked = 0;
        EXPECT_EQ(nvs::MapImport::ReplaceWithXyzPoints(map, name, std::move(handed),
                                                       [&](std::size_t) { return ++asked < kBatches - 2; }),
                  -1);
        EXPECT_EQ(asked, kBatches - 2);
        EXPECT_TRUE(handed.empty());
        ExpectSameMap(map, before);
    }

    std::vector<nvs::XyzPoint> handed = Soundings();
    const int count = static_cast<int>(handed.size());
    EXPECT_EQ(nvs::MapImport::ReplaceWithXyzPoints(map, "soundings", std::move(handed), [](std::size_t) { return true; }),
              count);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(map.Shapes().LayerCount(map.FindLayer("soundings")), 2 * count);
}

}  // namespace
