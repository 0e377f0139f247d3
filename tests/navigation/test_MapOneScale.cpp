// A metre on the map is as many pixels across as up, on the main map and on the helmsman view,
// whatever set the view: the first start, a world window stored in the settings file (as an
// older run or another screen left it), a project opened from its file, the helmsman's copy of
// the main map's view, a resize of either window and the zoom commands. Each row sets the view
// the way the program does, then a square is drawn at the middle of what the map shows and
// read back from the map's picture: its painted width and height must agree.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/DrawingFile.h"
#include "canvas/NorvikCanvas.h"
#include "navigation/TFNav.h"
#include "support/FileDialogAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::WaitFor;

// Magenta: no colour the map draws by itself.
constexpr nvs::TColor kSquareColour = 0xFF00FF;

bool Magenta(QRgb c) { return qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 60; }

// The painted extent of the square: the bounding box of its pixels in the map's picture.
QRect PaintedSquare(TNorvikCanvas* map) {
    const QImage image = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Magenta(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A square a third as large as the shorter side of what the map shows, at its middle, read
// back as painted.
QRect SquareAsPainted(TNorvikCanvas* map) {
    const double w = map->ViewRight - map->ViewLeft, h = map->ViewTop - map->ViewBottom;
    const double side = std::min(std::fabs(w), std::fabs(h)) / 3;
    const double cx = (map->ViewLeft + map->ViewRight) / 2, cy = (map->ViewTop + map->ViewBottom) / 2;
    int layer = map->FindLayer("one scale probe");
    if (layer < 0) layer = map->AddLayer("one scale probe");
    const int n = map->AddRectangle(cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2, layer);
    map->SetShapePenColor(n, kSquareColour);
    const QRect painted = PaintedSquare(map);
    map->DeleteLayerShapes(layer);
    return painted;
}

// A project file whose stored view is four times as tall as wide, as a map of another shape
// saves it.
void WriteTallProject(const QString& path) {
    nvs::CanvasModel file;
    file.AddLine(0, 0, 300, 1200, 0);
    file.ViewLeft = 0;
    file.ViewRight = 300;
    file.ViewBottom = 0;
    file.ViewTop = 1200;
    ASSERT_TRUE(nvs::DrawingFile::SaveDrawing(file, path.toStdString(), false)) << nvs::DrawingFile::LastFailure();
}

class MapOneScale : public nvs::test::ProgramFixture {
protected:
    MapOneScale() : ProgramFixture("onescale") {}

public:
    QString Folder() const { return root_; }
};

struct Way {
    const char* name;
    // Settings the program starts on.
    const char* settings;
    // What the user does after the start; the map it checks.
    std::function<TNorvikCanvas*(MapOneScale&)> act;
};

TEST_F(MapOneScale, SquaresStaySquareHoweverTheViewIsSet) {
    // A world window four times as wide as tall, as a run on a wide screen (or an older
    // version) leaves it in the settings file.
    const char* kWideStored = "[CANVAS]\nPlanWorldLeft=500000\nPlanWorldRight=502000\n"
                              "PlanWorldTop=4600500\nPlanWorldBottom=4600000\n";
    const auto openHelm = [] {
        FNav->HelsmanWindow1->trigger();
        EXPECT_TRUE(WaitFor([] { return FNav->HelmCanvas != nullptr && FNav->HelmCanvas->isVisible(); }));
        QTest::qWait(0);
        return FNav->HelmCanvas;
    };
    const std::vector<Way> ways = {
        {"main map at the first start", "", [](MapOneScale&) { return FNav->fcad; }},
        {"main map on a stored world window", kWideStored, [](MapOneScale&) { return FNav->fcad; }},
        {"main map after a project is opened", "",
         [](MapOneScale& t) {
             const QString project = t.Folder() + "/tall.nvpx";
             WriteTallProject(project);
             nvs::test::AnswerFileDialog(project);
             FNav->Open1Click();
             EXPECT_NEAR(FNav->fcad->ViewTop + FNav->fcad->ViewBottom, 1200, 1e-6) << "centre kept";
             EXPECT_GE(FNav->fcad->ViewTop - FNav->fcad->ViewBottom, 1200 - 1e-6) << "the whole window in sight";
             return FNav->fcad;
         }},
        {"main map resized", kWideStored,
         [](MapOneScale&) {
             FNav->resize(FNav->width() * 2 / 3, FNav->height() + 200);
             EXPECT_TRUE(WaitFor([] { return FNav->fcad->Width() == FNav->fcad->width(); }));
             return FNav->fcad;
         }},
        {"main map zoomed in", "",
         [](MapOneScale&) {
             FNav->Zoomin->click();
             return FNav->fcad;
         }},
        {"main map zoomed out", kWideStored,
         [](MapOneScale&) {
             FNav->Zoomout->click();
             return FNav->fcad;
         }},
        {"helmsman view at the first start", "", [openHelm](MapOneScale&) { return openHelm(); }},
        {"helmsman view of a stored world window", kWideStored, [openHelm](MapOneScale&) { return openHelm(); }},
        {"helmsman view after a project is opened", "",
         [openHelm](MapOneScale& t) {
             const QString project = t.Folder() + "/tall.nvpx";
             WriteTallProject(project);
             nvs::test::AnswerFileDialog(project);
             FNav->Open1Click();
             return openHelm();
         }},
        {"helmsman view resized", kWideStored,
         [openHelm](MapOneScale&) {
             TNorvikCanvas* helm = openHelm();
             FNav->HelmForm->resize(FNav->HelmForm->width() / 2, FNav->HelmForm->height() + 100);
             EXPECT_TRUE(WaitFor([helm] { return helm->Width() == helm->width(); }));
             return helm;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        WriteSettings(way.settings);
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        ASSERT_TRUE(WaitFor([] { return FNav->isVisible() && FNav->fcad->isVisible(); }));
        TNorvikCanvas* map = way.act(*this);
        ASSERT_NE(map, nullptr);
        const QRect square = SquareAsPainted(map);
        ASSERT_FALSE(square.isNull()) << "the square was not drawn";
        EXPECT_GT(square.width(), 20);
        // The corners are rounded to whole pixels on each axis: a pixel each way.
        EXPECT_NEAR(square.width(), square.height(), 2)
            << square.width() << " x " << square.height() << " px on a " << map->width() << " x " << map->height()
            << " map";
        CloseProgram();
    }
}

}  // namespace
