// The profile graph: a cast loaded in the sound-velocity window is averaged, edited in the
// graph with the mouse (a point dragged, a spike lassoed and deleted), handed back, and the
// column built from it corrects depths with the edited values at their own depths.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <map>

#include "ToolWindowFixture.h"
#include "navigation/DepthCorrection.h"
#include "tools/TOffsets.h"
#include "tools/TfSVP.h"
#include "tools/TfSVPGraph.h"

namespace {

using Lines = std::vector<std::string>;

// Depths 0..10, one sample each, a spike of 1590 m/s at 6 m.
QByteArray Cast() {
    // The header puts SV before Depth, while the averaged rows read back from Lists()[2] start
    // with the depth. Tests that split those rows therefore take field 0 as depth and field 1 as
    // SV.
    QByteArray text = "Time                    SV,Depth\r\n";
    for (int d = 0; d <= 10; ++d) {
        // The depth index also serves as the seconds of the timestamp, so samples are one second
        // apart. For d = 3 the row carries seconds 03, SV 1503.0 and depth 3; only d = 6 leaves
        // the 1500 + d line.
        const double sv = d == 6 ? 1590.0 : 1500.0 + d;
        text += QStringLiteral("2026-12-12T10:15:%1.000 %2,%3\r\n")
                    .arg(d, 2, 10, QLatin1Char('0'))
                    .arg(sv, 0, 'f', 1)
                    .arg(d)
                    .toUtf8();
    }
    return text;
}

// Owns the three windows for one test and publishes each through its global pointer. The graph
// window is not part of SetUp, because one test needs the state before it exists; the others call
// MakeGraph and then LoadAndAverage.
class ProfileGraph : public nvs::test::ToolWindowTest {
protected:
    // Each global is assigned before that window's FormCreate, so code running inside FormCreate
    // already finds the window through it. The carried-over folder is also set first, pointing at
    // a fresh temporary directory.
    void SetUp() override {
        ToolWindowTest::SetUp();
        offsets_ = new TOffsets;
        Offsets = offsets_;
        offsets_->FormCreate();
        svp_ = new TfSVP;
        fSVP = svp_;
        svp_->CarriedOverFolder = nvs::test::MakeTempDir("program").toStdString();
        svp_->FormCreate();
    }
    // Takes the windows down in reverse order of creation and clears each global before its
    // delete, so no global points at a window being destroyed. Deleting graph_ is harmless when a
    // test never made it or has already set it to null.
    void TearDown() override {
        fSVPGraph = nullptr;
        delete graph_;
        fSVP = nullptr;
        delete svp_;
        Offsets = nullptr;
        delete offsets_;
        ToolWindowTest::TearDown();
    }
    void MakeGraph() {
        graph_ = new TfSVPGraph;
        fSVPGraph = graph_;
        graph_->FormCreate();
    }
    // The cast through stages 1 and 2, each by a click on its arrow.
    void LoadAndAverage() {
        // The three clicks must keep this order, since each stage works on the result of the one
        // before. Afterwards Lists()[2] holds eleven rows of depth, SV and hits.
        const QString path = root_ + "/casts/cast.txt";
        nvs::test::WriteAll(path, Cast());
        svp_->eMaxDepth->setText(QStringLiteral("10"));
        // Supplies the path directly in place of a file choice by the user. The path is captured
        // by value because the callback stays in the window after this function returns.
        svp_->ChooseSourceFile = [path] { return path; };
        svp_->show();
        QTest::mouseClick(svp_->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(svp_->bRawToSVV, Qt::LeftButton);
        QTest::mouseClick(svp_->bSVVtoAveragedSV, Qt::LeftButton);
    }
    // Gives the plot position of a row under the current zoom and values, so a result taken before
    // a drag or a zoom is out of date afterwards. The row must be a valid index; the -1 from
    // RowAtDepth must not be passed in.
    QPoint PointOf(int row) const {
        const SvpGraphRow& r = graph_->Rows[size_t(row)];
        return {graph_->SvToX(r.SV), graph_->DepthToY(r.depth)};
    }
    // Looks a row up by depth because row indexes shift once a point is deleted. Returns the first
    // match, or -1 if the depth is absent, which is how the deletion is checked.
    int RowAtDepth(int depth) const {
        for (size_t i = 0; i < graph_->Rows.size(); ++i)
            if (graph_->Rows[i].depth == depth) return int(i);
        return -1;
    }
    TOffsets* offsets_ = nullptr;
    TfSVP* svp_ = nullptr;
    TfSVPGraph* graph_ = nullptr;
};

TEST_F(ProfileGraph, GraphButtonWaitsForTheGraphWindow) {
    EXPECT_FALSE(svp_->bGraph->isEnabled());
    MakeGraph();
    EXPECT_TRUE(svp_->bGraph->isEnabled());
    delete graph_;
    // Cleared so that TearDown does not delete the window a second time. The button has to follow
    // the destruction itself, as the test does nothing else to tell the sound-velocity window.
    graph_ = nullptr;
    EXPECT_FALSE(svp_->bGraph->isEnabled());
}

TEST_F(ProfileGraph, EditedByMouseReturnedAndUsedByTheCorrection) {
    MakeGraph();
    LoadAndAverage();
    ASSERT_EQ(svp_->Lists()[2].size(), 11u);

    double dragged = 0;
    bool drove = false;
    // The click on bGraph further down does not return until the graph window closes, so the mouse
    // work is queued beforehand and runs while that window is open. Capturing locals by reference
    // works because they outlive that click.
    QTimer::singleShot(0, graph_, [&] {
        // A failed ASSERT returns from the lambda only, which would leave the window open and the
        // test waiting forever. The destructor closes it on every way out, and does nothing if
        // Save has already closed it.
        struct CloseAnyway {
            TfSVPGraph* g;
            ~CloseAnyway() {
                if (g->isVisible()) g->reject();
            }
        } guard{graph_};
        ASSERT_TRUE(graph_->isVisible());
        ASSERT_EQ(graph_->Rows.size(), 11u);
        ASSERT_EQ(graph_->StringGrid1->rowCount(), 11);
        QWidget* plot = graph_->PaintBox1;

        // Drag the 3 m point 40 pixels to the right: its SV grows, its depth stays.
        const int three = RowAtDepth(3);
        // Taken once before the drag, so every move is measured from the starting pixel and the
        // last one lands exactly 40 pixels to the right.
        const QPoint from = PointOf(three);
        QTest::mousePress(plot, Qt::LeftButton, {}, from);
        EXPECT_TRUE(graph_->Dragging);
        for (int dx = 5; dx <= 40; dx += 5) QTest::mouseMove(plot, from + QPoint(dx, 0));
        dragged = graph_->Rows[size_t(three)].SV;
        // The point takes the SV under the mouse itself, and the table follows during the drag,
        // before the button is released.
        EXPECT_NEAR(dragged, graph_->XToSv(from.x() + 40), 1e-9);
        EXPECT_GT(dragged, 1503.0 + 1.0);
        EXPECT_EQ(graph_->StringGrid1->item(three, 1)->text(), QString::number(dragged, 'f', 2));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, from + QPoint(40, 0));
        EXPECT_FALSE(graph_->Dragging);
        EXPECT_EQ(graph_->Rows[size_t(three)].depth, 3);

        // A lasso drawn around the spike at 6 m selects it alone.
        const QPoint spike = PointOf(RowAtDepth(6));
        // The corners lie 12 pixels from the spike on each axis, so the press lands beside the
        // point and starts a lasso instead of a drag.
        const QPoint corners[] = {spike + QPoint(-12, -12), spike + QPoint(12, -12), spike + QPoint(12, 12),
                                  spike + QPoint(-12, 12)};
        QTest::mousePress(plot, Qt::LeftButton, {}, corners[0]);
        EXPECT_TRUE(graph_->LassoActive);
        for (int i = 1; i < 4; ++i) QTest::mouseMove(plot, corners[i]);
        // The outline ends 4 pixels below its start, so the selection has to work without the
        // mouse returning to the exact first pixel.
        QTest::mouseMove(plot, corners[0] + QPoint(0, 4));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, corners[0] + QPoint(0, 4));
        EXPECT_EQ(graph_->bDeleteSelected->text(), "Delete Selected (1)");
        EXPECT_TRUE(graph_->bDeleteSelected->isEnabled());
        // The selected point is drawn red.
        plot->repaint();
        const QImage picture = plot->grab().toImage();
        const QPoint at = PointOf(RowAtDepth(6));
        // The grabbed image is in device pixels while PointOf gives widget coordinates, hence the
        // scaling; at a ratio of 2, point (100, 50) is read at (200, 100).
        EXPECT_EQ(picture.pixelColor(at * plot->devicePixelRatio()), QColor(255, 0, 0));

        QTest::mouseClick(graph_->bDeleteSelected, Qt::LeftButton);
        EXPECT_EQ(RowAtDepth(6), -1);
        EXPECT_EQ(graph_->StringGrid1->rowCount(), 10);
        // Set only after the last ASSERT in the lambda, so the outer test can tell a completed run
        // from one that broke off early.
        drove = true;
        QTest::mouseClick(graph_->bSaveAndClose, Qt::LeftButton);
    });
    QTest::mouseClick(svp_->bGraph, Qt::LeftButton);
    ASSERT_TRUE(drove);
    EXPECT_FALSE(graph_->isVisible());
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().contains("Data updated. Please regenerate SVP Column."));

    // Back in the window: each row on its own depth, the spike gone, the edit kept.
    const Lines averaged = svp_->Lists()[2];
    std::map<int, double> byDepth;
    for (const std::string& line : averaged) {
        const QStringList f = QString::fromStdString(line).split(',');
        ASSERT_EQ(f.size(), 3) << line;
        byDepth[f[0].toInt()] = f[1].toDouble();
    }
    EXPECT_EQ(byDepth.count(6), 0u);
    // Rows are handed back with two decimals, so the dragged value is rounded the same way before
    // comparing: 1512.3456 would come back as 1512.35.
    EXPECT_DOUBLE_EQ(byDepth.at(3), std::round(dragged * 100) / 100);
    for (int d : {0, 1, 2, 4, 5, 7, 8, 9, 10}) EXPECT_DOUBLE_EQ(byDepth.at(d), 1500.0 + d) << d;

    // The column from the edited rows: the gap at 6 m takes the metre above.
    QTest::mouseClick(svp_->bAveragedSVtoSVP, Qt::LeftButton);
    svp_->cUseSVP->setChecked(true);
    const std::vector<double>* profile = svp_->ProfileInUse();
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->size(), 11u);
    // Each profile entry is the mean of all values from the surface down to that metre; unedited,
    // entry 2 would be (1500 + 1501 + 1502) / 3 = 1501. The tolerance allows for rounding to two
    // decimals, at most 0.005 off, plus a little floating-point error.
    double sum = 0;
    for (int d = 0; d <= 10; ++d) {
        sum += d == 6 ? byDepth.at(5) : byDepth.at(d);
        EXPECT_NEAR((*profile)[size_t(d)], sum / (d + 1), 0.00501) << d;
    }
    // A raw depth of 3.2 m is corrected with the mean down to 3 m, which holds the edit.
    const auto depth = nvs::DepthCorrection::Correct(3.2, 1500, 0, profile);
    EXPECT_TRUE(depth.fromProfile);
    EXPECT_DOUBLE_EQ(depth.velocity, (*profile)[3]);
    EXPECT_NEAR(depth.velocity, (1500 + 1501 + 1502 + std::round(dragged * 100) / 100) / 4, 0.00501);
    // The raw depth is scaled by the ratio of the mean velocity to the 1500 passed in: a mean of
    // 1505 would turn 3.2 m into about 3.2107 m.
    EXPECT_NEAR(depth.trueDepth, 3.2 * depth.velocity / 1500, 1e-9);
}

TEST_F(ProfileGraph, CancelAndTheCloseBoxHandNothingBack) {
    MakeGraph();
    LoadAndAverage();
    const Lines before = svp_->Lists()[2];
    // Both ways out run on the same windows, so the second pass also shows that the edit discarded
    // in the first did not leak into the list.
    for (bool viaCloseBox : {false, true}) {
        QTimer::singleShot(0, graph_, [&] {
            QTest::mousePress(graph_->PaintBox1, Qt::LeftButton, {}, PointOf(2));
            QTest::mouseMove(graph_->PaintBox1, PointOf(2) + QPoint(30, 0));
            QTest::mouseRelease(graph_->PaintBox1, Qt::LeftButton, {}, PointOf(2) + QPoint(30, 0));
            if (viaCloseBox) graph_->close();
            else QTest::mouseClick(graph_->bCancel, Qt::LeftButton);
        });
        QTest::mouseClick(svp_->bGraph, Qt::LeftButton);
        EXPECT_EQ(svp_->Lists()[2], before);
    }
    EXPECT_FALSE(nvs::MessageSink::RecordedTexts().contains("Data updated. Please regenerate SVP Column."));
}

// A cell typed into is judged when finished, by what its column means: a refused value is
// said with the column and its range named, the cell keeps its value, and nothing of it
// reaches the rows handed back or the profile built from them; an accepted value does.
TEST_F(ProfileGraph, TypedCellsAreJudgedAndARefusedOneNeverReachesTheProfile) {
    MakeGraph();
    LoadAndAverage();
    ASSERT_EQ(svp_->Lists()[2].size(), 11u);
    struct Typed {
        int column;
        const char* text;
        const char* said;  // empty: accepted
    };
    // All cases type into the row at 3 m, one after another. The accepted value comes last, so the
    // row handed back must hold 1520.25 with its depth and hits as they were before the refusals.
    const Typed typed[] = {
        {1, "1,5", "SV: '1,5' is not a number; it takes a number from 1300 to 1700 m/s"},
        {1, "abc", "SV: 'abc' is not a number; it takes a number from 1300 to 1700 m/s"},
        {1, "", "SV: the field is empty; it takes a number from 1300 to 1700 m/s"},
        {1, "1e6", "SV: 1e6 m/s is out of range; it takes a number from 1300 to 1700 m/s"},
        {1, "1800", "SV: 1800 m/s is out of range; it takes a number from 1300 to 1700 m/s"},
        {0, "3.5", "Depth: 3.5 is not a whole number; it takes a whole number from 0 to 12000 m"},
        {0, "-1", "Depth: -1 m is out of range; it takes a whole number from 0 to 12000 m"},
        {2, "x", "Hits: 'x' is not a number; it takes a whole number from 0 to 1000000"},
        {1, "1520.25", ""},
    };
    bool drove = false;
    QTimer::singleShot(0, graph_, [&] {
        struct CloseAnyway {
            TfSVPGraph* g;
            ~CloseAnyway() {
                if (g->isVisible()) g->reject();
            }
        } guard{graph_};
        QTableWidget* grid = graph_->StringGrid1;
        const int three = RowAtDepth(3);
        ASSERT_GE(three, 0);
        for (const Typed& t : typed) {
            SCOPED_TRACE(t.text);
            nvs::MessageSink::ClearRecorded();
            const QModelIndex index = grid->model()->index(three, t.column);
            const QString before = grid->item(three, t.column)->text();
            grid->setCurrentIndex(index);
            grid->edit(index);
            auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            // Typing an empty string sends no key at all, so the selected text is removed with
            // Backspace to leave the field really empty.
            if (*t.text == 0)
                QTest::keyClick(editor, Qt::Key_Backspace);
            else
                QTest::keyClicks(editor, QString::fromLatin1(t.text));
            QTest::keyClick(editor, Qt::Key_Return);
            // The table commits a cell and closes its editor from the event loop.
            QPointer<QWidget> open(editor);
            while (open != nullptr && open->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            const QStringList said = nvs::MessageSink::RecordedTexts();
            if (*t.said == 0) {
                EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
                EXPECT_EQ(grid->item(three, t.column)->text(), QString::fromLatin1(t.text));
                continue;
            }
            ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
            EXPECT_TRUE(said[0].startsWith(QString::fromLatin1(t.said))) << said[0].toStdString();
            EXPECT_EQ(grid->item(three, t.column)->text(), before) << "the cell keeps its value";
        }
        drove = true;
        // Clears the messages of the refused cells, so that if the window fails to close, the
        // failure text shows only what saving reported.
        nvs::MessageSink::ClearRecorded();
        QTest::mouseClick(graph_->bSaveAndClose, Qt::LeftButton);
    });
    QTest::mouseClick(svp_->bGraph, Qt::LeftButton);
    ASSERT_TRUE(drove);
    EXPECT_FALSE(graph_->isVisible()) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();

    // Handed back: the accepted value at 3 m, every other row as averaged.
    std::map<int, std::pair<double, int>> byDepth;
    const Lines averaged = svp_->Lists()[2];
    for (const std::string& line : averaged) {
        const QStringList f = QString::fromStdString(line).split(',');
        ASSERT_EQ(f.size(), 3) << line;
        byDepth[f[0].toInt()] = {f[1].toDouble(), f[2].toInt()};
    }
    ASSERT_EQ(byDepth.size(), 11u);
    EXPECT_DOUBLE_EQ(byDepth.at(3).first, 1520.25);
    // The cast has one sample per metre, so the count is 1; the refused "x" in that column has
    // left it alone.
    EXPECT_EQ(byDepth.at(3).second, 1);
    for (int d : {0, 1, 2, 4, 5, 7, 8, 9, 10}) EXPECT_DOUBLE_EQ(byDepth.at(d).first, 1500.0 + d) << d;

    // The profile built from them: the running mean of exactly those values.
    QTest::mouseClick(svp_->bAveragedSVtoSVP, Qt::LeftButton);
    svp_->cUseSVP->setChecked(true);
    const std::vector<double>* profile = svp_->ProfileInUse();
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->size(), 11u);
    // The spike stays in this cast, so no gap is filled. At 3 m the mean is (1500 + 1501 + 1502 +
    // 1520.25) / 4 = 1505.8125, which the tolerance lets match a two-decimal entry.
    double sum = 0;
    for (int d = 0; d <= 10; ++d) {
        sum += byDepth.at(d).first;
        EXPECT_NEAR((*profile)[size_t(d)], sum / (d + 1), 0.00501) << d;
    }
}

TEST_F(ProfileGraph, MistypedTableCellKeepsEveryRowAndTheWindowOpen) {
    MakeGraph();
    LoadAndAverage();
    // Rows are loaded directly and the window is opened with show(), which returns at once, so
    // this test can act on it in sequence without a timer.
    graph_->LoadRows(svp_->Lists()[2]);
    graph_->StringGrid1->item(4, 1)->setText(QStringLiteral("15o4"));  // a typing slip
    graph_->show();
    // Counts how often the dialog finishes: a refused save must leave it at 0, and the corrected
    // one brings it to 1.
    QSignalSpy done(graph_, &QDialog::finished);
    QTest::mouseClick(graph_->bSaveAndClose, Qt::LeftButton);
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(graph_->isVisible());
    EXPECT_EQ(graph_->Rows.size(), 11u);
    EXPECT_EQ(graph_->StringGrid1->currentRow(), 4);
    ASSERT_FALSE(nvs::MessageSink::Recorded().isEmpty());
    // The message counts rows from one, so grid row 4 is reported as row 5; the same row is made
    // current for the user.
    EXPECT_TRUE(nvs::MessageSink::Recorded().back().text.startsWith("Row 5:"));
    // Corrected, the row is taken with the others.
    graph_->StringGrid1->item(4, 1)->setText(QStringLiteral("1504.5"));
    QTest::mouseClick(graph_->bSaveAndClose, Qt::LeftButton);
    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(graph_->Rows.size(), 11u);
    EXPECT_DOUBLE_EQ(graph_->Rows[4].SV, 1504.5);
}

TEST_F(ProfileGraph, ZoomKeepsTheValueUnderTheMouseAndStaysBounded) {
    MakeGraph();
    LoadAndAverage();
    graph_->LoadRows(svp_->Lists()[2]);
    graph_->show();
    QWidget* plot = graph_->PaintBox1;
    const QPoint middle(plot->width() / 2, plot->height() / 2);
    const double sv0 = graph_->XToSv(middle.x()), span0 = graph_->SvMax - graph_->SvMin;
    // Sends one wheel event at the middle of the plot, handled before the call returns. A delta of
    // 120 is one notch of an ordinary wheel; positive zooms in, negative zooms out.
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(middle), QPointF(plot->mapToGlobal(middle)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &event);
    };
    wheel(120);
    // One notch in leaves nine tenths of the span, so 100 m/s would become 90, and both limits
    // shift so that the SV under the mouse stays put.
    EXPECT_NEAR(graph_->SvMax - graph_->SvMin, 0.9 * span0, 1e-9);
    EXPECT_NEAR(graph_->XToSv(middle.x()), sv0, 1e-9);
    // Far out: the spans stop at their limits and a paint still finishes.
    for (int i = 0; i < 500; ++i) wheel(-120);
    EXPECT_LE(graph_->SvMax - graph_->SvMin, TfSVPGraph::kMaxSvSpan + 1e-9);
    EXPECT_LE(graph_->DepthMax - graph_->DepthMin, TfSVPGraph::kMaxDepthSpan + 1e-9);
    plot->repaint();
    // Double click goes back to the full view.
    QTest::mouseDClick(plot, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NEAR(graph_->SvMax - graph_->SvMin, span0, 1e-9);
}

}  // namespace
