// The shapes an XYZ import puts on the map are the ones the map's own calls make for a
// point and its label (AddPoint, then size and pen width; AddText, then centred), field
// for field: whatever way the import builds them, the surveyor gets the same map.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "navigation/MapImport.h"
#include "navigation/XyzReader.h"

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

}  // namespace
