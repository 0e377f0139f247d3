// A survey file holds numbers or nothing. A geodetic value refused from the settings file (a
// flattening of "nan", an axis written with a decimal comma by an old comma-decimal system)
// leaves the survey without a grid: the surveyor is told before the first row, naming the key
// and the refused text, the Events log says it, and the rows carry empty Easting and Northing
// columns, never "NaN". RTK Antenna Height and RTK Tide are measured by a fixed RTK epoch:
// rows before the first one leave them empty, never a tide of 0.00. The program offscreen
// with its receiver and sounder on pseudo-terminals, the survey files read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QToolButton>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/SharedGlobals.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::Fields;

// The survey settings of the other survey tests, with one geodetic key replaced.
std::string SettingsWith(const std::string& key, const std::string& value) {
    std::string s = NVS_DPT_SURVEY_SETTINGS(0);
    const std::string at = "\n" + key + "=";
    const size_t from = s.find(at);
    const size_t end = s.find('\n', from + 1);
    return s.substr(0, from) + at + value + s.substr(end);
}

std::string Gga(const char* quality) {
    return nvs::test::WithChecksum(std::string("GPGGA,123519.00,4100.000,N,02712.000,E,") + quality +
                                   ",10,0.5,10.0,M,30.0,M,1.0,0001");
}

class SurveyFilesHoldNumbersOrNothing : public nvs::test::RealtimeSurveyFixture {
protected:
    SurveyFilesHoldNumbersOrNothing() : RealtimeSurveyFixture("numbers-or-nothing") {}

    // One depth after a GGA of the given quality; waits until both were handled.
    void FixAndDepth(nvs::test::PtyPort& gps, nvs::test::PtyPort& sounder, const char* quality, const char* depth) {
        const long long fixes = FNav->Position.State().validFixes;
        ASSERT_TRUE(gps.Write(Gga(quality) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == fixes + 1; }));
        const long long lines = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum(std::string("SDDPT,") + depth + ",0.5") + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == lines + 1; }));
    }

    std::vector<std::vector<std::string>> CsvRows() const {
        QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
        std::vector<std::vector<std::string>> rows;
        for (qsizetype i = 1; i < csv.size(); ++i)
            if (!csv[i].isEmpty()) rows.push_back(Fields(csv[i].chopped(1).toStdString()));
        return rows;
    }

    // The survey run with one geodetic key refused from the settings file.
    void RunWithRefusedGeodeticValue(const char* keyName, const char* storedText) {
        nvs::test::PtyPort gps(7), sounder(8);
        ASSERT_TRUE(gps.ok() && sounder.ok());
        ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(SettingsWith(keyName, storedText).c_str()));

        // Told before the first row, naming the key and the text it holds, and on record.
        const QString key = QString::fromLatin1(keyName), stored = QString::fromLatin1(storedText);
        QString told;
        for (const QString& m : nvs::MessageSink::RecordedTexts())
            if (m.startsWith(QStringLiteral("Positions are not projected"))) told = m;
        EXPECT_TRUE(told.contains(key) && told.contains(QLatin1Char('"') + stored + QLatin1Char('"')))
            << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("\"\""))) << told.toStdString();
        EXPECT_TRUE(EventsLog().contains(told.toUtf8())) << told.toStdString();

        ASSERT_NO_FATAL_FAILURE(FixAndDepth(gps, sounder, "4", "7.25"));
        ASSERT_NO_FATAL_FAILURE(FixAndDepth(gps, sounder, "4", "8.5"));
        FNav->bRealtime->click();
        ASSERT_FALSE(FNav->RealtimeRunning());

        const QByteArray csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath));
        EXPECT_FALSE(csv.toLower().contains("nan")) << csv.toStdString();
        const auto rows = CsvRows();
        ASSERT_EQ(rows.size(), 2u) << csv.toStdString();
        for (const auto& f : rows) {
            ASSERT_EQ(f.size(), 18u);
            EXPECT_EQ(f[1], "41.0000000000");
            EXPECT_EQ(f[2], "27.2000000000");
            EXPECT_EQ(f[3], "");
            EXPECT_EQ(f[4], "");
            EXPECT_EQ(f[14], "4");
            EXPECT_EQ(f[17], "38.00");
        }
        // No place on the grid: no sounding.
        const QByteArray xyz =
            nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv"));
        EXPECT_FALSE(xyz.toLower().contains("nan")) << xyz.toStdString();
        EXPECT_LE(xyz.count('\n'), 1) << xyz.toStdString();
    }
};

TEST_F(SurveyFilesHoldNumbersOrNothing, AFlatteningOfNanIsToldAndLeavesTheGridColumnsEmpty) {
    RunWithRefusedGeodeticValue("InverseFlattening", "nan");
}

TEST_F(SurveyFilesHoldNumbersOrNothing, AnAxisWithADecimalCommaIsToldAndLeavesTheGridColumnsEmpty) {
    RunWithRefusedGeodeticValue("SemiMajorAxis", "6378137,0");
}

TEST_F(SurveyFilesHoldNumbersOrNothing, RtkColumnsAreEmptyUntilAFixedEpochMeasuresThem) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(NVS_DPT_SURVEY_SETTINGS(0)));
    // Float, single and DGPS epochs first: nothing measured the antenna's height yet.
    ASSERT_NO_FATAL_FAILURE(FixAndDepth(gps, sounder, "5", "7.25"));
    ASSERT_NO_FATAL_FAILURE(FixAndDepth(gps, sounder, "1", "7.5"));
    // The first fixed epoch: 10.0 m above the geoid, 30.0 m of separation, C = 2.0 m.
    ASSERT_NO_FATAL_FAILURE(FixAndDepth(gps, sounder, "4", "8.0"));
    // A float epoch after it keeps what the fixed one measured.
    ASSERT_NO_FATAL_FAILURE(FixAndDepth(gps, sounder, "5", "8.5"));
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());

    const auto rows = CsvRows();
    ASSERT_EQ(rows.size(), 4u);
    const struct {
        const char* quality;
        const char* antenna;
        const char* tide;
    } expected[] = {{"5", "", ""}, {"1", "", ""}, {"4", "40.00", "38.00"}, {"5", "40.00", "38.00"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].size(), 18u);
        EXPECT_EQ(rows[i][14], expected[i].quality);
        EXPECT_EQ(rows[i][15], expected[i].antenna);
        EXPECT_EQ(rows[i][16], "0.00");  // the manual tide typed
        EXPECT_EQ(rows[i][17], expected[i].tide);
        EXPECT_FALSE(rows[i][3].empty());  // on the grid
    }
}

}  // namespace
