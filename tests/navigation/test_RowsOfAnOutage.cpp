// A depth that comes while the own fix has aged, through the program: the receiver on COM7 and
// an NMEA DPT sounder on COM8, each a pseudo-terminal, the offsets typed as a surveyor types
// them. The test walks every column of the survey CSV by its header: each is either taken from
// the fix, and then absent (empty, fix 0) in a row written during the outage, or not, and then
// the same as in the row written with the fix. The outage row has no XYZ line; the realtime
// panel shows every value of the fix as absent.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/SharedGlobals.h"
#include "navigation/TFNav.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

// Altitude 31.25 m and geoid separation 36.80 m: the antenna at 68.05 m, the RTK tide 66.05 m
// with the antenna 2.0 m above the water line.
std::string Gga(int second) {
    char time[16];
    std::snprintf(time, sizeof time, "1000%02d.00", second);
    return nvs::test::WithChecksum(std::string("GNGGA,") + time + ",4101.8000000,N,02900.6000000,E,4,14,0.7,31.250,M,"
                                                                  "36.800,M,1.0,0001") +
           "\r\n" + nvs::test::WithChecksum("GNVTG,0.0,T,,M,4.9,N,9.1,K,A") + "\r\n";
}

class RowsOfAnOutage : public nvs::test::RealtimeSurveyFixture {
protected:
    RowsOfAnOutage() : RealtimeSurveyFixture("outagerows") {}
};

QList<QByteArray> Lines(const std::string& path) {
    QList<QByteArray> lines = nvs::test::ReadAll(QString::fromStdString(path)).split('\n');
    if (!lines.isEmpty()) lines.pop_back();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

TEST_F(RowsOfAnOutage, EveryColumnFromTheFixIsAbsentAndTheRestStays) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(NVS_DPT_SURVEY_SETTINGS(0)));
    const auto depth = [&] {
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum("SDDPT,8.00,0.5") + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }, 30000));
    };
    const std::string xyzPath = nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv";

    // A row with the fix.
    ASSERT_TRUE(gps.Write(Gga(1)));
    ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->FixCurrent(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(depth());
    ASSERT_TRUE(nvs::test::WaitFor([&] { return Lines(nvs::SurveyCsvPath).size() == 2; }, 30000));
    const qsizetype xyzWithFix = Lines(xyzPath).size();
    EXPECT_EQ(xyzWithFix, 2);

    // The receiver falls silent; once its fix has aged, another depth.
    ASSERT_TRUE(nvs::test::WaitFor([] { return !FNav->FixCurrent(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(depth());
    ASSERT_TRUE(nvs::test::WaitFor([&] { return Lines(nvs::SurveyCsvPath).size() == 3; }, 30000));

    const QList<QByteArray> csv = Lines(nvs::SurveyCsvPath);
    const std::vector<std::string> header = nvs::test::Fields(csv[0].toStdString());
    const std::vector<std::string> withFix = nvs::test::Fields(csv[1].toStdString());
    const std::vector<std::string> outage = nvs::test::Fields(csv[2].toStdString());
    ASSERT_EQ(withFix.size(), header.size());
    ASSERT_EQ(outage.size(), header.size());

    // Every column of the file, by its header: "fix" when it comes from the fix (then its value
    // in the row with the fix, and empty or the fix quality 0 during the outage), "kept" when
    // it does not.
    struct Column {
        const char* source;
        const char* withFix;  // nullptr: any value
        const char* outage;   // nullptr: as in the row with the fix
    };
    const std::map<std::string, Column> columns = {
        {"Date", {"kept", nullptr, "any"}},
        {"Lat", {"fix", "41.0300000000", ""}},
        {"Lon", {"fix", "29.0100000000", ""}},
        {"Easting", {"fix", nullptr, ""}},
        {"Northing", {"fix", nullptr, ""}},
        {"Elevation (Hi)", {"kept", "-8.50", nullptr}},
        {"Elevation (Lo)", {"kept", nullptr, nullptr}},
        {"True Depth (Hi)", {"kept", "8.50", nullptr}},
        {"True Depth (Lo)", {"kept", nullptr, nullptr}},
        {"Raw Depth (Hi)", {"kept", "8", nullptr}},
        {"Raw Depth (Lo)", {"kept", nullptr, nullptr}},
        {"Message Format", {"kept", "NMEA DPT", nullptr}},
        {"Sound Velocity", {"kept", "1500.00", nullptr}},
        {"Transducer Draft", {"kept", "0.50", nullptr}},
        {"GPS", {"fix", "4", "0"}},
        {" RTK Antenna Height", {"fix", "68.05", ""}},
        {"Manual Tide", {"kept", "0.00", nullptr}},
        {"RTK Tide", {"fix", "66.05", ""}},
    };
    for (size_t i = 0; i < header.size(); ++i) {
        SCOPED_TRACE(header[i]);
        const auto c = columns.find(header[i]);
        ASSERT_NE(c, columns.end()) << "a column nobody said is from the fix or not";
        if (c->second.withFix) EXPECT_EQ(withFix[i], c->second.withFix);
        if (c->second.outage == nullptr)
            EXPECT_EQ(outage[i], withFix[i]);
        else if (std::string(c->second.outage) != "any")
            EXPECT_EQ(outage[i], c->second.outage) << "a value of the last fix written during the outage";
    }
    EXPECT_EQ(columns.size(), header.size());
    // No sounding without a place.
    EXPECT_EQ(Lines(xyzPath).size(), xyzWithFix);

    // The realtime panel: every value of the fix absent. (The speed came in its own sentence,
    // a little after the fix, and ages from then: on a busy machine a tick can fall between.)
    const auto shownValues = [] {
        return QStringList{FNav->Panel.fix, FNav->Panel.speed, FNav->Panel.satellites, FNav->Panel.antenna, FNav->Panel.tide};
    };
    const QStringList absent{QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    EXPECT_TRUE(nvs::test::WaitFor([&] { return shownValues() == absent; }, 30000)) << shownValues().join(" ").toStdString();
    FNav->bRealtime->click();
}

}  // namespace
