// One survey, one grid: the datum and projection are taken when realtime starts and hold
// until Stop. The program runs offscreen with the position receiver on COM7 and the sounder
// on COM8 (pseudo-terminals); while it surveys, the surveyor retypes the central meridian in
// the settings window, key by key, with Enter pressed on a half-typed value and again on the
// whole one. Every survey row, the grid position in the status bar and the boat stay on the
// meridian the survey started with, checked against PROJ (cct) to 1 cm; the settings page
// says the edit waits for the next Start; after Stop and Start the new meridian counts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "support/TmGridPeer.h"
#include "foundation/SharedGlobals.h"
#include "gnss/TFGPS.h"
#include "navigation/FixAge.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TOffsets.h"

namespace {

using nvs::test::Fields;

const char* kSettings = NVS_DPT_SURVEY_SETTINGS(0);

// A position in whole micro-minutes, so the sentence and the expected degrees agree exactly.
struct Fix {
    long long latMicro, lonMicro;
    double Lat() const { return static_cast<double>(latMicro) / 60e6; }
    double Lon() const { return static_cast<double>(lonMicro) / 60e6; }
};

std::string GgaFor(int epoch, const Fix& f) {
    char body[160];
    std::snprintf(body, sizeof body,
                  "GPGGA,12%02d%02d.00,%02lld%02lld.%06lld,N,%03lld%02lld.%06lld,E,4,12,0.8,10.0,M,30.0,M,,",
                  epoch / 60 % 60, epoch % 60, f.latMicro / 60000000, f.latMicro / 1000000 % 60, f.latMicro % 1000000,
                  f.lonMicro / 60000000, f.lonMicro / 1000000 % 60, f.lonMicro % 1000000);
    return nvs::test::WithChecksum(body);
}

class GeodesyHeldForSurvey : public nvs::test::RealtimeSurveyFixture {
protected:
    GeodesyHeldForSurvey() : RealtimeSurveyFixture("geodesyheld") {}
};

TEST_F(GeodesyHeldForSurvey, AMeridianRetypedWhileRunningCountsFromTheNextStart) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(kSettings));

    // The surveyor has the settings window open on its geodetic page.
    FGPS->show();
    FGPS->SettingTabs->setCurrentWidget(FGPS->ParametersTabSheet);
    EXPECT_TRUE(FGPS->lGeodesyHeld->isVisible()) << "the page says its edits wait for the next Start";

    struct Row {
        int n;          // raw depth = 5 + n / 100
        size_t fix;     // index of the GGA before its depth
        int meridian;   // the meridian the row must be projected on
        // The depth was handled within a second of its GGA being sent, so the fix was current
        // when the depth arrived and the row must carry it. Later (a machine too busy to read
        // them in time), the row may rightly carry none.
        bool fixCurrent;
    };
    QElapsedTimer clock;
    clock.start();
    std::vector<Fix> fixes;
    std::vector<Row> expected;
    std::vector<std::pair<size_t, QString>> shownGrid;  // status bar panel 1 after a tick
    std::vector<bool> shownCurrent;                     // the tick came within a second of the GGA
    int epoch = 0, n = 0;
    auto step = [&](int meridian) {
        ++epoch;
        const Fix f{41LL * 60000000 + epoch * 2700LL, 28LL * 60000000 + 59400000 + epoch * 1800LL};
        const long long fixesBefore = FNav->Position.State().validFixes;
        const qint64 ggaSent = clock.elapsed();
        ASSERT_TRUE(gps.Write(GgaFor(epoch, f) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == fixesBefore + 1; }));
        fixes.push_back(f);
        ++n;
        char body[64];
        std::snprintf(body, sizeof body, "SDDPT,%.2f,0.5", 5.0 + n / 100.0);
        const long long linesBefore = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum(body) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == linesBefore + 1; }));
        expected.push_back({n, fixes.size() - 1, meridian, clock.elapsed() - ggaSent < nvs::FixAge::kShortestMs});
        FNav->tMapTimer();
        shownGrid.emplace_back(fixes.size() - 1, FNav->StatusPanelText(1));
        shownCurrent.push_back(clock.elapsed() - ggaSent < nvs::FixAge::kShortestMs);
    };
    auto type = [&](const QString& keys) {
        QTest::keyClicks(FGPS->edCM, keys);
        QApplication::processEvents();
    };

    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(step(27));
    // Retyped key by key: the field emptied, "2" typed and Enter pressed by mistake, then "9".
    FGPS->edCM->setFocus();
    QTest::keyClick(FGPS->edCM, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(FGPS->edCM, Qt::Key_Backspace);
    ASSERT_TRUE(FGPS->edCM->text().isEmpty());
    ASSERT_NO_FATAL_FAILURE(step(27));
    type(QStringLiteral("2"));
    ASSERT_NO_FATAL_FAILURE(step(27));
    QTest::keyClick(FGPS->edCM, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(step(27));
    type(QStringLiteral("9"));
    QTest::keyClick(FGPS->edCM, Qt::Key_Return);
    ASSERT_EQ(FGPS->edCM->text(), "29");
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(step(27));
    EXPECT_TRUE(FGPS->lGeodesyHeld->isVisible());
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    // Stop: the note goes; Start takes the new meridian.
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
    EXPECT_FALSE(FGPS->lGeodesyHeld->isVisible());
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_TRUE(FGPS->lGeodesyHeld->isVisible());
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(step(29));
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());

    const auto on27 = nvs::test::PeerTmGrid(fixes, 27);
    const auto on29 = nvs::test::PeerTmGrid(fixes, 29);
    ASSERT_EQ(on27.size(), fixes.size());
    ASSERT_EQ(on29.size(), fixes.size());
    auto gridOf = [&](size_t fix, int meridian) { return meridian == 27 ? on27[fix] : on29[fix]; };

    // Every row: the GGA before its depth, on the survey's own meridian.
    QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
    ASSERT_TRUE(csv.back().isEmpty());
    csv.pop_back();
    ASSERT_EQ(csv.size(), static_cast<qsizetype>(expected.size()) + 1);
    std::vector<size_t> withFix;  // the rows that carry a position
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& r = expected[i];
        const std::vector<std::string> f = Fields(csv[static_cast<qsizetype>(i) + 1].chopped(1).toStdString());
        ASSERT_EQ(f.size(), 18u);
        ASSERT_EQ(static_cast<int>(std::lround((std::stod(f[9]) - 5.0) * 100)), r.n);
        if (std::isnan(std::stod(f[1]))) {
            EXPECT_FALSE(r.fixCurrent) << "a row without the fix sent just before its depth";
            continue;
        }
        withFix.push_back(i);
        EXPECT_NEAR(std::stod(f[1]), fixes[r.fix].Lat(), 1e-10);
        EXPECT_NEAR(std::stod(f[2]), fixes[r.fix].Lon(), 1e-10);
        const auto [e, north] = gridOf(r.fix, r.meridian);
        EXPECT_NEAR(std::stod(f[3]), e, 0.01) << "meridian " << r.meridian;
        EXPECT_NEAR(std::stod(f[4]), north, 0.01);
    }
    // The XYZ file: the same grid positions.
    QList<QByteArray> xyz =
        nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv")).split('\n');
    xyz.pop_back();
    ASSERT_EQ(xyz.size(), static_cast<qsizetype>(withFix.size()) + 1);
    for (size_t k = 0; k < withFix.size(); ++k) {
        const size_t i = withFix[k];
        const std::vector<std::string> f = Fields(xyz[static_cast<qsizetype>(k) + 1].chopped(1).toStdString());
        ASSERT_EQ(f.size(), 3u);
        const auto [e, north] = gridOf(expected[i].fix, expected[i].meridian);
        EXPECT_NEAR(std::stod(f[0]), e, 0.01) << i;
        EXPECT_NEAR(std::stod(f[1]), north, 0.01) << i;
    }
    // The grid position on screen after each tick.
    ASSERT_EQ(shownGrid.size(), expected.size());
    for (size_t i = 0; i < shownGrid.size(); ++i) {
        SCOPED_TRACE(shownGrid[i].second.toStdString());
        const auto [e, north] = gridOf(shownGrid[i].first, expected[i].meridian);
        // The map's tick came too late for the fix: "No Fix" is shown, rightly.
        if (!shownCurrent[i] && shownGrid[i].second.isEmpty()) continue;
        const QStringList parts = shownGrid[i].second.split(QStringLiteral(", N"));
        ASSERT_EQ(parts.size(), 2);
        ASSERT_TRUE(parts[0].startsWith(QLatin1Char('E')));
        EXPECT_NEAR(parts[0].mid(1).toDouble(), e, 0.011) << i;  // shown with 2 decimals
        EXPECT_NEAR(parts[1].toDouble(), north, 0.011) << i;
    }
}

}  // namespace
