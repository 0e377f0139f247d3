// The runline generator window on a real canvas: route hand-over, both kinds of lines on
// "Norvik_Runlines", the Events log entries, [RUNLINE] saved only by Generate, the route
// layer, and the faults around layer ids, the current layer and tiny spacings.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "support/FinishedField.h"
#include "canvas/NorvikCanvas.h"
#include "tools/ToolWindowFixture.h"
#include "tools/RunlineGeometry.h"
#include "tools/TfRunline1.h"

namespace {

class Runline : public nvs::test::ToolWindowTest {
protected:
    void Open(const QByteArray& settings = {}) {
        StoreSettings(settings);
        QDir().mkpath(QString::fromStdString(nvs::LogFolder));  // made by the main window at start
        map_ = std::make_unique<TNorvikCanvas>();
        nvs::NavigationHooks::MainMap = [this]() -> nvs::CanvasModel* { return map_.get(); };
        window_ = std::make_unique<TfRunline1>();
        fRunline1 = window_.get();
        window_->FormCreate();
    }
    void TearDown() override {
        fRunline1 = nullptr;
        window_.reset();
        map_.reset();
        ToolWindowTest::TearDown();
    }
    std::vector<int> Runlines() const { return map_->GetLayerShapeNumbers(map_->FindLayer("Norvik_Runlines")); }
    QList<QByteArray> EventLines() const {
        QList<QByteArray> out;
        for (const QByteArray& l : nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())).split('\n'))
            if (l.contains("Runlines generated")) out.append(l.mid(l.lastIndexOf('\t') + 1).trimmed());
        return out;
    }
    void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    std::unique_ptr<TNorvikCanvas> map_;
    std::unique_ptr<TfRunline1> window_;
};

TEST_F(Runline, StartsFromStoredValuesAndAsksForARoute) {
    Open("[RUNLINE]\nSpacing=12.5\nLength=abc\nPerpendicular=0\n");
    EXPECT_EQ(window_->windowTitle(), "Runline Generator");
    EXPECT_EQ(window_->eSpacing->text(), "12.5");
    // A stored length that is no number is said, and the default is in force and shown.
    EXPECT_EQ(window_->eLength->text(), "100");
    EXPECT_TRUE(window_->rbParallel->isChecked());
    EXPECT_EQ(window_->lRouteStatus->text(), "No route drawn");
    QTest::mouseClick(window_->bGenerate, Qt::LeftButton);
    const QStringList said = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains("Runline length: 'abc' is not a number")) << said[0].toStdString();
    EXPECT_EQ(said[1], "Please draw a route first.");
    EXPECT_EQ(OnDisk().ReadString("RUNLINE", "Spacing", ""), "12.5");  // untouched
    EXPECT_TRUE(EventLines().isEmpty());
}

TEST_F(Runline, RouteBecomesLinesAndEveryChangeRegenerates) {
    Open();
    const int user = map_->AddLayer("norvik_usershape");
    QTest::mouseClick(window_->bDrawRoute, Qt::LeftButton);
    EXPECT_EQ(map_->DrawMode, 5);
    EXPECT_FALSE(map_->KeepDrawMode);
    EXPECT_EQ(map_->CurrentLayer, map_->FindLayer("Norvik_Route"));
    EXPECT_EQ(window_->lRouteStatus->text(), "Drawing... (right-click to finish)");

    window_->SetRoute({{100, 100}});
    EXPECT_EQ(window_->lRouteStatus->text(), "Need at least 2 points");
    EXPECT_FALSE(window_->RouteReady());

    map_->CurrentLayer = user;  // the drawing ended; the main window put the user layer back
    window_->SetRoute({{1000, 2000}, {1095, 2000}});
    EXPECT_EQ(window_->lRouteStatus->text(), "Route: 2 points");
    // Route copy plus cross lines at 0 .. 90.
    std::vector<int> lines = Runlines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(map_->GetPolylineCount(lines[0]), 2);
    double x1, y1, x2, y2;
    ASSERT_TRUE(map_->GetLineEnds(lines[10], x1, y1, x2, y2));
    EXPECT_DOUBLE_EQ(x1, 1090);
    EXPECT_DOUBLE_EQ(y1, 2100);
    EXPECT_DOUBLE_EQ(y2, 1900);
    // Making the layer did not take the user's current layer away.
    EXPECT_EQ(map_->CurrentLayer, user);

    // Typing "25" regenerates once, when finished (never for the "2" on the way); parallel
    // regenerates once more.
    const qsizetype logged = EventLines().size();
    Type(window_->eSpacing, "25");
    EXPECT_EQ(EventLines().size(), logged);
    QTest::keyClick(window_->eSpacing, Qt::Key_Return);
    EXPECT_EQ(Runlines().size(), 1u + 4u);
    window_->rbParallel->click();
    EXPECT_EQ(Runlines().size(), 1u + 8u);
    const QList<QByteArray> log = EventLines();
    ASSERT_EQ(log.size(), logged + 2);
    EXPECT_EQ(log.mid(log.size() - 2),
              (QList<QByteArray>{"Runlines generated - Spacing: 25, Length: 100",
                                 "Runlines generated - Spacing: 25, Length: 100"}));
    EXPECT_FALSE(OnDisk().SectionExists("RUNLINE"));

    // Texts that are no spacing or length are refused at Generate: nothing drawn or stored.
    window_->eSpacing->setText("abc");
    window_->eLength->setText("-5");
    nvs::MessageSink::ClearRecorded();
    QTest::mouseClick(window_->bGenerate, Qt::LeftButton);
    EXPECT_EQ(Runlines().size(), 1u + 8u);
    ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].startsWith("Runline spacing: 'abc' is not a number"));
    EXPECT_EQ(window_->eSpacing->text(), "25");
    EXPECT_FALSE(OnDisk().SectionExists("RUNLINE"));
    window_->eLength->setText("60");
    QTest::mouseClick(window_->bGenerate, Qt::LeftButton);
    EXPECT_EQ(Runlines().size(), 1u + 4u);
    EXPECT_EQ(EventLines().last(), "Runlines generated - Spacing: 25, Length: 60");
    const nvs::IniFile disk = OnDisk();
    EXPECT_EQ(disk.ReadString("RUNLINE", "Spacing", ""), "25");
    EXPECT_EQ(disk.ReadString("RUNLINE", "Length", ""), "60");
    EXPECT_FALSE(disk.ReadBool("RUNLINE", "Perpendicular", true));

    // Clear: the lines go, the route stays.
    const int routeLayer = map_->FindLayer("Norvik_Route");
    map_->AddPolyline({{1000, 2000}, {1095, 2000}}, routeLayer, 0);
    QTest::mouseClick(window_->bClear, Qt::LeftButton);
    EXPECT_TRUE(Runlines().empty());
    EXPECT_EQ(map_->GetLayerShapeNumbers(routeLayer).size(), 1u);
    EXPECT_EQ(window_->lRouteStatus->text(), "No route drawn");
    EXPECT_FALSE(window_->RouteReady());
}

TEST_F(Runline, LayerIdIsNotTrustedAcrossAProjectLoad) {
    Open();
    window_->SetRoute({{0, 0}, {50, 0}});
    ASSERT_FALSE(Runlines().empty());
    // A project whose layers come in another order: the old runline id now names the
    // surveyor's own layer.
    const QString file = root_ + "/other.nvpx";
    {
        TNorvikCanvas other;
        const int mine = other.AddLayer("my soundings");
        other.AddPoint(5, 5, mine);
        other.AddPoint(6, 6, mine);
        const int runlines = other.AddLayer("Norvik_Runlines");
        other.AddLine(0, 0, 1, 1, runlines);
        ASSERT_TRUE(other.SaveDrawing(file.toStdString(), false));
    }
    const int oldId = window_->RunlineLayer();
    ASSERT_TRUE(map_->LoadDrawing(file.toStdString(), false));
    ASSERT_EQ(map_->FindLayer("my soundings"), oldId);
    QTest::mouseClick(window_->bClear, Qt::LeftButton);
    EXPECT_EQ(map_->GetLayerShapeNumbers(map_->FindLayer("my soundings")).size(), 2u);
    EXPECT_TRUE(Runlines().empty());
    window_->SetRoute({{0, 0}, {50, 0}});
    EXPECT_EQ(map_->GetLayerShapeNumbers(map_->FindLayer("my soundings")).size(), 2u);
    EXPECT_EQ(Runlines().size(), 1u + 6u);
}

TEST_F(Runline, TinySpacingIsCappedWithOneMessage) {
    Open();
    nvs::test::Finished(window_->eSpacing, "0.01");
    window_->SetRoute({{0, 0}, {100000, 0}});
    EXPECT_EQ(Runlines().size(), 1u + nvs::kMaxRunlines);
    const QStringList messages = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("only the first 20000 are drawn")) << messages[0].toStdString();
}

}  // namespace
