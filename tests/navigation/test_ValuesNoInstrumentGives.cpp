// Values no instrument can give are corrupt lines: a depth that overflows when corrected or
// lies deeper than any ocean is never a sounding, and a GGA with a field beyond what a
// receiver reports (fix quality 9, a negative HDOP, an altitude of 99999 m over a geoid
// separation of 9999 m, ...) is never a fix. Tables for the two units, then the program
// offscreen with its receiver and sounder on pseudo-terminals, every survey row read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QToolButton>

#include <cmath>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "navigation/DepthCorrection.h"
#include "navigation/PositionPipeline.h"
#include "navigation/FixAge.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TOffsets.h"
#include "tools/TfRealtime.h"

namespace {

using nvs::test::Fields;

TEST(DepthCorrection, DepthsBeyondAnyOceanAreImpossible) {
    struct Case {
        const char* name;
        double raw, velocity, draft;
        bool corrected, impossible;
    };
    const Case cases[] = {
        {"ordinary", 10.0, 1450.0, 0.5, true, false},
        {"the deepest trench", 10935.0, 1500.0, 0.5, true, false},
        {"just below 12,000 m corrected", 11999.0, 1500.0, 0.5, true, false},
        {"beyond any ocean", 12000.0, 1500.0, 0.5, false, true},
        {"1e300 (300 digits when written)", 1e300, 1500.0, 0.5, false, true},
        {"1e308 overflows when corrected", 1e308, 1600.0, 0.5, false, true},
        {"largest double", 1.7976931348623157e308, 1500.0, 0.0, false, true},
        {"no depth stays no depth", 0.0, 1500.0, 0.5, false, false},
        {"negative stays no depth", -5.0, 1500.0, 0.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nvs::DepthCorrection::Result r = nvs::DepthCorrection::Correct(c.raw, 0.0, c.velocity, c.draft, nullptr);
        EXPECT_EQ(r.high.corrected, c.corrected);
        EXPECT_EQ(r.high.impossible, c.impossible);
        EXPECT_EQ(r.Impossible(), c.impossible);
        EXPECT_TRUE(std::isfinite(r.high.trueDepth));
        if (c.corrected) EXPECT_NEAR(r.high.trueDepth, c.raw * c.velocity / 1500.0 + c.draft, 1e-9);
        else EXPECT_EQ(r.high.trueDepth, 0.0);
    }
    // The low-frequency depth alone makes the line impossible too.
    EXPECT_TRUE(nvs::DepthCorrection::Correct(10.0, 1e300, 1500.0, 0.5, nullptr).Impossible());
}

std::string GgaFields(const std::string& quality, const std::string& satellites, const std::string& hdop,
                      const std::string& altitude, const std::string& altitudeUnit, const std::string& separation,
                      const std::string& separationUnit, const std::string& age = "", const std::string& station = "") {
    return nvs::test::WithChecksum("GPGGA,123519.00,4100.000,N,02900.000,E," + quality + "," + satellites + "," + hdop +
                                   "," + altitude + "," + altitudeUnit + "," + separation + "," + separationUnit + "," +
                                   age + "," + station);
}

TEST(PositionPipeline, GgaFieldsBeyondWhatAReceiverReportsAreCorrupt) {
    struct Case {
        const char* name;
        std::string line;
        bool fix;
    };
    const Case cases[] = {
        {"ordinary RTK fix", GgaFields("4", "14", "0.7", "31.25", "M", "36.80", "M", "1.0", "0001"), true},
        {"empty optional fields", GgaFields("1", "", "", "", "", "", ""), true},
        {"simulation, quality 8", GgaFields("8", "08", "1.0", "10.0", "M", "30.0", "M"), true},
        {"highest altitude, separation, HDOP, age, station",
         GgaFields("4", "99", "99.99", "50000", "M", "200", "M", "9999", "4095"), true},
        {"lowest altitude and separation", GgaFields("4", "00", "0.0", "-1000", "M", "-200", "M", "0", "0"), true},
        {"fix quality 9", GgaFields("9", "14", "0.7", "31.25", "M", "36.80", "M"), false},
        {"fix quality -1", GgaFields("-1", "14", "0.7", "31.25", "M", "36.80", "M"), false},
        {"negative HDOP", GgaFields("4", "14", "-0.7", "31.25", "M", "36.80", "M"), false},
        {"HDOP 100", GgaFields("4", "14", "100", "31.25", "M", "36.80", "M"), false},
        {"altitude 99999 over separation 9999", GgaFields("4", "14", "0.7", "99999", "M", "9999", "M"), false},
        {"altitude 50000.1", GgaFields("4", "14", "0.7", "50000.1", "M", "36.80", "M"), false},
        {"altitude -1000.1", GgaFields("4", "14", "0.7", "-1000.1", "M", "36.80", "M"), false},
        {"separation 9999 alone", GgaFields("4", "14", "0.7", "31.25", "M", "9999", "M"), false},
        {"separation -200.5", GgaFields("4", "14", "0.7", "31.25", "M", "-200.5", "M"), false},
        {"altitude in feet", GgaFields("4", "14", "0.7", "31.25", "F", "36.80", "M"), false},
        {"separation unit X", GgaFields("4", "14", "0.7", "31.25", "M", "36.80", "X"), false},
        {"altitude not a number", GgaFields("4", "14", "0.7", "3l.25", "M", "36.80", "M"), false},
        {"altitude 1e300", GgaFields("4", "14", "0.7", "1e300", "M", "36.80", "M"), false},
        {"satellites 100", GgaFields("4", "100", "0.7", "31.25", "M", "36.80", "M"), false},
        {"satellites -3", GgaFields("4", "-3", "0.7", "31.25", "M", "36.80", "M"), false},
        {"negative age of corrections", GgaFields("4", "14", "0.7", "31.25", "M", "36.80", "M", "-1.0", "0001"), false},
        {"station 4096", GgaFields("4", "14", "0.7", "31.25", "M", "36.80", "M", "1.0", "4096"), false},
    };
    nvs::GeodeticTexts wgs84;
    wgs84.semiMajorAxis = "6378137.0";
    wgs84.flattening = "0.0033528106647474";
    wgs84.scalePpm = wgs84.rotationX = wgs84.rotationY = wgs84.rotationZ = "0";
    wgs84.shiftX = wgs84.shiftY = wgs84.shiftZ = "0";
    wgs84.centralMeridian = "27";
    wgs84.referenceLatitude = "0";
    wgs84.scaleFactor = "0.9996";
    wgs84.falseEasting = "500000";
    wgs84.falseNorthing = "0";
    nvs::PipelineSettings settings;
    settings.antennaHeight = 2.0;
    nvs::LineResult out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::PositionPipeline p;
        p.Projector().Setup(wgs84);
        // A good RTK fix first: a corrupt GGA after it must take nothing of its own.
        p.HandleLine(GgaFields("4", "10", "0.5", "10.0", "M", "30.0", "M"), settings, out);
        ASSERT_TRUE(p.State().fixValid);
        p.HandleLine(c.line, settings, out);
        EXPECT_EQ(p.State().fixValid, c.fix);
        EXPECT_EQ(out.kind, c.fix ? nvs::LineResult::Kind::Fix : nvs::LineResult::Kind::NoFix);
        EXPECT_EQ(p.CurrentGrid().has_value(), c.fix);
        if (!c.fix) {
            EXPECT_EQ(p.State().fixQuality, 4);
            EXPECT_EQ(p.State().satellites, 10);
            EXPECT_DOUBLE_EQ(p.State().rtkAntennaElevation, 40.0);
            EXPECT_DOUBLE_EQ(p.State().rtkTide, 38.0);
        }
    }
}

const char* kSettings = NVS_DPT_SURVEY_SETTINGS(0);

class ValuesNoInstrumentGives : public nvs::test::RealtimeSurveyFixture {
protected:
    ValuesNoInstrumentGives() : RealtimeSurveyFixture("impossible") {}
};

TEST_F(ValuesNoInstrumentGives, ImpossibleDepthsAndGgasAreCorruptLinesInTheSurvey) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(kSettings));

    const std::string good = GgaFields("4", "10", "0.5", "10.0", "M", "30.0", "M");
    int ggaSent = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 goodSentAt = -1;  // when the last good GGA was sent
    auto sendGga = [&](const std::string& line) {
        const long long before = FNav->Position.State().validFixes;
        ++ggaSent;
        if (line == good) goodSentAt = clock.elapsed();
        // A fix is seen by its count; a corrupt GGA by the fix it ends.
        ASSERT_TRUE(gps.Write(line + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return line == good ? FNav->Position.State().validFixes == before + 1 : !FNav->Position.State().fixValid;
        }));
    };
    struct Expected {
        double raw;  // 0: no row
        bool fix;
        // The depth was handled within a second of its good GGA being sent: the fix was
        // current when the depth arrived. Later (a machine too busy to read them in time), the
        // row may rightly carry no fix.
        bool timely;
    };
    std::vector<Expected> rows;
    auto sendDepth = [&](const std::string& body, double raw, bool fix) {
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum(body) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
        if (raw > 0) {
            rows.push_back({raw, fix, goodSentAt >= 0 && clock.elapsed() - goodSentAt < nvs::FixAge::kShortestMs});
            EXPECT_NEAR(FNav->TrueDepthHigh, raw + 0.5, 1e-9);
        } else {
            EXPECT_EQ(FNav->TrueDepthHigh, 0.0);
            EXPECT_EQ(fRealtime->lDepthHi->text(), "--.--");
            EXPECT_TRUE(FNav->StatusPanelText(5).startsWith("[CORRUPT] $SDDPT")) << FNav->StatusPanelText(5).toStdString();
        }
    };

    // A good GGA just before each depth that must have a fix, as a receiver sends them: a fix
    // is current only for a second or so, and a slow build can take longer than that over a
    // few depths.
    ASSERT_NO_FATAL_FAILURE(sendGga(good));
    ASSERT_NO_FATAL_FAILURE(sendDepth("SDDPT,7.25,0.5", 7.25, true));
    // Depths no sounder gives: corrupt lines, no row, no sounding.
    for (const char* body : {"SDDPT,1e308,0.5", "SDDPT,1e300,0.5", "SDDPT,12000,0.5", "SDDPT,99999.9,0.5"}) {
        SCOPED_TRACE(body);
        ASSERT_NO_FATAL_FAILURE(sendDepth(body, 0, true));
        ASSERT_NO_FATAL_FAILURE(sendGga(good));
        ASSERT_NO_FATAL_FAILURE(sendDepth("SDDPT,8.5,0.5", 8.5, true));  // the next good depth is a sounding again
    }
    ASSERT_NO_FATAL_FAILURE(sendGga(good));
    ASSERT_NO_FATAL_FAILURE(sendDepth("SDDPT,10935,0.5", 10935, true));  // the deepest trench is a depth
    // GGAs no receiver gives: no fix for the depth after them, and their heights never reach
    // the RTK columns.
    const std::string corrupt[] = {
        GgaFields("9", "10", "0.5", "10.0", "M", "30.0", "M"),
        GgaFields("4", "10", "-0.5", "10.0", "M", "30.0", "M"),
        GgaFields("4", "10", "0.5", "99999", "M", "9999", "M"),
        GgaFields("4", "10", "0.5", "10.0", "F", "30.0", "M"),
    };
    for (const std::string& line : corrupt) {
        SCOPED_TRACE(line);
        ASSERT_NO_FATAL_FAILURE(sendGga(line));
        ASSERT_NO_FATAL_FAILURE(sendDepth("SDDPT,9.25,0.5", 9.25, false));
        FNav->tMapTimer();
        EXPECT_EQ(nvs::StatusLineText, "*** EMPTY GGA - NO POSITION ***");
        ASSERT_NO_FATAL_FAILURE(sendGga(good));
        ASSERT_NO_FATAL_FAILURE(sendDepth("SDDPT,9.5,0.5", 9.5, true));
    }
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());

    QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
    ASSERT_TRUE(csv.back().isEmpty());
    csv.pop_back();
    ASSERT_EQ(csv.size(), static_cast<qsizetype>(rows.size()) + 1);
    size_t aged = 0;  // rows that came too late for their fix
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string row = csv[static_cast<qsizetype>(i) + 1].chopped(1).toStdString();
        SCOPED_TRACE(row);
        EXPECT_EQ(row.find("INF"), std::string::npos);
        EXPECT_EQ(row.find("inf"), std::string::npos);
        const std::vector<std::string> f = Fields(row);
        ASSERT_EQ(f.size(), 18u);
        for (const std::string& field : f) EXPECT_LE(field.size(), 24u) << field;
        EXPECT_DOUBLE_EQ(std::stod(f[9]), rows[i].raw);
        EXPECT_EQ(f[7], nvs::FixedText(rows[i].raw + 0.5, 2));
        const bool fix = rows[i].fix && (rows[i].timely || f[14] != "0");
        if (rows[i].fix && !fix) ++aged;
        EXPECT_EQ(f[14], fix ? "4" : "0");
        // 10.0 + 30.0 from the good GGA only; a row without a fix has none of it.
        EXPECT_EQ(f[15], fix ? "40.00" : "");
        EXPECT_EQ(f[17], fix ? "38.00" : "");
        if (!fix)
            for (int c = 1; c <= 4; ++c) EXPECT_EQ(f[static_cast<size_t>(c)], "");
    }
    // The XYZ file: one line per row with a fix, none with an impossible depth.
    QList<QByteArray> xyz =
        nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv")).split('\n');
    xyz.pop_back();
    size_t withFix = 0;
    for (const Expected& e : rows) withFix += e.fix ? 1 : 0;
    ASSERT_EQ(static_cast<size_t>(xyz.size()), withFix - aged + 1);
    for (qsizetype i = 1; i < xyz.size(); ++i) {
        EXPECT_FALSE(xyz[i].contains("INF")) << xyz[i].toStdString();
        EXPECT_LE(xyz[i].size(), 40) << xyz[i].toStdString();
    }
}

}  // namespace
