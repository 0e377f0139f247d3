// The map control's file commands: a drawing saved from one map loads into another, a DXF
// export imports back into a locked layer, and a broken file leaves the map as it was.
#include <gtest/gtest.h>

#include "canvas/NorvikCanvas.h"
#include "support/TestSupport.h"

namespace {

TEST(CanvasFiles, DrawingAndDxfRoundTripThroughTheMapControl) {
    const QString dir = nvs::test::MakeTempDir("canvasfiles");
    TNorvikCanvas source;
    const int layer = source.AddLayer("Runlines");
    source.AddLine(500000.25, 4500000.5, 500100.75, 4500050.125, layer);
    source.AddCircle(500010, 4500010, 12.5, layer);
    const std::string drawing = (dir + "/job.nvpx").toStdString();
    ASSERT_TRUE(source.SaveDrawing(drawing, false));

    TNorvikCanvas target;
    ASSERT_TRUE(target.LoadDrawing(drawing, false));
    EXPECT_EQ(target.ShapeCount(), 2);
    EXPECT_GT(target.FindLayer("Runlines"), 0);

    const std::string dxf = (dir + "/job.dxf").toStdString();
    ASSERT_TRUE(source.ExportDXF(dxf));
    TNorvikCanvas imported;
    ASSERT_TRUE(imported.ImportDXF(dxf));
    EXPECT_GT(imported.GetDxfLayerId(), 0);
    EXPECT_EQ(imported.ShapeCount(), 2);

    // Garbage in place of a drawing: false, and what the map held stays.
    nvs::test::WriteAll(dir + "/bad.nvpx", QByteArray(4096, '\x07'));
    EXPECT_FALSE(target.LoadDrawing((dir + "/bad.nvpx").toStdString(), false));
    EXPECT_EQ(target.ShapeCount(), 2);
}

}  // namespace
