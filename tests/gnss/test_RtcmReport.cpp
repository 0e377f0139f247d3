// The RTCM report built from frames the test encodes: station, descriptors, signals,
// distance, counts, the base-station note and the saved file.
#include "PeerTools.h"
#include "RtcmTestData.h"
#include "gnss/FixedText.h"
#include "gnss/RtcmReport.h"
#include "support/TestSupport.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace nvs;
using namespace nvs::test;

namespace {

// Compares whole lines, so leading spaces, padding and units in the expected texts all count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Every one of the wanted lines stands in the report, each told apart when it is missing.
void ExpectLines(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    for (const std::string& line : wanted) EXPECT_TRUE(Has(lines, line)) << "missing: " << line;
}

}  // namespace

TEST(RtcmReport, StationCountsAndGeodeticAgainstCct) {
    StationFields s = StationAt(1006, 2001, 41.01234567, 29.01234567, 35.27, 1.5);
    std::string corrupt = FillerFrame(1074, 50);
    corrupt[20] ^= 1;
    RtcmReportInput in;
    // The escape \x02 ends before the g only because g is not a hex digit; text starting with a to
    // f there would become part of the byte.
    in.bytes = FillerFrame(1074, 100) + FillerFrame(1084, 90) + "\x01\x02garbage" + StationFrame(s) + corrupt +
               FillerFrame(1074, 100) + FillerFrame(1094, 70) + FillerFrame(4072, 20);
    in.vesselLatitude = 41.0;
    in.vesselLongitude = 29.0;
    in.vesselAltitude = 12.34;
    // Minutes with east of Greenwich negative, so -180 has to appear as GMT+03:00 in the second
    // line.
    in.standardBiasMinutes = -180;
    BaseStationMemory memory;
    RtcmReportResult r = BuildRtcmReport(in, memory);
    ASSERT_TRUE(r.built);
    EXPECT_EQ(r.lines[0], "Norvik Vesta Sounder - RTCM Message Parser v1.0");
    EXPECT_NE(r.lines[1].find(" GMT+03:00"), std::string::npos);
    EXPECT_EQ(r.lines[2], "Buffer size: " + std::to_string(in.bytes.size()) + " bytes");
    // Seven frames go in, one of them with a flipped bit.
    EXPECT_EQ(r.totalFrames, 6) << "the corrupt frame is not counted";
    EXPECT_EQ(r.messageCounts, (std::map<int, int>{{1006, 1}, {1074, 2}, {1084, 1}, {1094, 1}, {4072, 1}}));
    // The GGA lines write degrees and minutes run together: latitude 41.0 becomes 4100.0000 and
    // longitude 29.0 becomes 02900.0000, with three digits for the degrees of longitude.
    ExpectLines(r.lines, {
        "  1074 - GPS MSM4 (x2)",
        "Total: 6 RTCM messages parsed",
        "Station ID: 2001",
        "ITRF Realization: 2014",
        "Station Systems: GPS GLONASS",
        "Reference Station: Physical (not virtual)",
        "  X: " + FixedText(s.x, 4) + " m",
        "  Latitude:  41.01234567 deg",
        "  Longitude: 29.01234567 deg",
        "Antenna Height (ARP to marker): 1.5000 m",
        "GPS: L1 L2 L5",
        "GLONASS: G1 G2",
        "Galileo: E1 E5",
        "  GGA Lat: 4100.0000 N",
        "  GGA Lon: 02900.0000 E",
        "  Manual Position: No",
    });
    auto ref = Cct("-I +proj=cart +ellps=WGS84", s.x, s.y, s.z);
    ASSERT_EQ(ref.size(), 3u);
    EXPECT_NEAR(r.latitude, ref[1], 9e-10);
    // Wider than for latitude because a degree of longitude is shorter here: 9e-10 divided by the
    // cosine of 41 degrees is about 1.2e-9.
    EXPECT_NEAR(r.longitude, ref[0], 1.2e-9);
    EXPECT_NEAR(r.height, ref[2], 1e-4);
    EXPECT_EQ(r.noteText, "Base #2001: 41.01234567, 29.01234567, 35.27m");
    EXPECT_EQ(memory.stationId, 2001);
    // The same station at the same place is not noted again.
    EXPECT_TRUE(BuildRtcmReport(in, memory).noteText.empty());
}

// The position message says station 100 and the descriptor says 200; the report must show the
// descriptor's id.
TEST(RtcmReport, DescriptorsOverrideStationId) {
    RtcmReportInput in;
    in.bytes = StationFrame(StationAt(1005, 100, 41, 29, 10, 1.5)) +
               Descriptor1033(200, "TRM59800.00     NONE", 3, "ANT123", "TRIMBLE NETR9", "5.45", "RX998877") +
               FillerFrame(1077, 40);
    BaseStationMemory memory;
    auto r = BuildRtcmReport(in, memory);
    ExpectLines(r.lines, {
        "Station ID: 200",
        "Antenna Type: TRM59800.00     NONE",
        "Antenna Serial: ANT123",
        "Setup ID: 3",
        "Receiver Type: TRIMBLE NETR9",
        "Receiver Firmware: 5.45",
        "Receiver Serial: RX998877",
    });
    // The overriding id is also the one remembered, although the position came with id 100. Later
    // comparisons for a new station therefore run against 200.
    EXPECT_EQ(memory.stationId, 200);
    EXPECT_TRUE(Has(r.lines, "(Vessel position not available - cannot calculate distance)"));

    // No station message this time, so the antenna and signal lines must not depend on having a
    // position.
    RtcmReportInput in2;
    in2.bytes = Descriptor1008(5, "LEIAR25", 0, "123456") + FillerFrame(1004, 30);
    auto r2 = BuildRtcmReport(in2, memory);
    EXPECT_TRUE(Has(r2.lines, "Antenna Serial: 123456"));
    // A setup id of 0 is left out of the report, whereas the 3 above is printed.
    EXPECT_FALSE(Has(r2.lines, "Setup ID: 0"));
    // Message 1004 stands for L1 and L2 only; the MSM messages in the first test add L5.
    EXPECT_TRUE(Has(r2.lines, "GPS: L1 L2"));
}

TEST(RtcmReport, DistanceNotes) {
    // Base on the meridian 29 E; vessel moved north by the given distance along it.
    struct Case {
        const char* name;
        double metres;
        const char* distanceLine;
        // The two texts exclude each other: at 40 km only the warning appears, not the 20 km note
        // as well.
        bool note20, warn35;
    };
    // The unit changes at 1000 m, and 1000.5 m then rounds to 1.00 km. None of the rows sits
    // exactly on the 20 or 35 km limit.
    const Case cases[] = {
        {"999 m in metres", 999.0, "Distance to Base: 999.0 m", false, false},
        {"just over 1000 m in km", 1000.5, "Distance to Base: 1.00 km", false, false},
        {"25 km note", 25000.0, "Distance to Base: 25.00 km", true, false},
        {"40 km warning", 40000.0, "Distance to Base: 40.00 km", false, true},
    };
    StationFields s = StationAt(1005, 9, 41.0, 29.0, 10.0, 1.5);
    for (const Case& c : cases) {
        RtcmReportInput in;
        in.bytes = StationFrame(s);
        in.vesselLongitude = 29.0;
        // Turns an arc length into degrees on a sphere of radius 6371000 m; 25000 m gives about
        // 0.2248 degree. The expected distances hold only while the report measures on the same
        // sphere.
        in.vesselLatitude = 41.0 + c.metres / 6371000.0 * 180.0 / M_PI;
        // A new memory for each case, so no station noted earlier carries over.
        BaseStationMemory memory;
        auto r = BuildRtcmReport(in, memory);
        EXPECT_TRUE(Has(r.lines, c.distanceLine)) << c.name;
        // The vessel lies due north of the base on the same meridian, so the way back is due
        // south.
        EXPECT_TRUE(Has(r.lines, "Bearing to Base: 180.0 deg")) << c.name;
        EXPECT_EQ(Has(r.lines, "NOTE: Distance > 20 km - Consider using closer base station"), c.note20) << c.name;
        EXPECT_EQ(Has(r.lines, "WARNING: Distance > 35 km - RTK accuracy may be degraded!"), c.warn35) << c.name;
    }
}

TEST(RtcmReport, TooFewBytesAndZoneTexts) {
    BaseStationMemory memory;
    RtcmReportInput in;
    in.bytes = "\xD3\x00\x00\x00\x00";
    EXPECT_FALSE(BuildRtcmReport(in, memory).built);
    EXPECT_EQ(ZoneText(-180), "GMT+03:00");
    EXPECT_EQ(ZoneText(300), "GMT-05:00");
    EXPECT_EQ(ZoneText(0), "GMT+00:00");
    // 330 minutes split into 5 hours and 30 minutes; the sign is turned round, as negative input
    // means east of Greenwich.
    EXPECT_EQ(ZoneText(-330), "GMT+05:30");
}

TEST(RtcmReport, SavedFileHasCrLfLinesAndFolders) {
    QString root = MakeTempDir("report");
    std::string path = RtcmReportPath(root.toStdString());
    EXPECT_NE(path.find("/LOG/"), std::string::npos);
    EXPECT_NE(path.find(" Norvik RTCM Parsing.log"), std::string::npos);
    std::string error;
    // Nothing has made the LOG folder under the new root, so saving must create it.
    ASSERT_TRUE(SaveRtcmReport({"a", "", "b"}, path, &error)) << error;
    // Each line ends in CR LF, the last one too, and the empty line remains as a bare CR LF.
    EXPECT_EQ(ReadAll(QString::fromStdString(path)), QByteArray("a\r\n\r\nb\r\n"));
    ASSERT_TRUE(SaveRtcmReport({"c"}, path, &error));
    EXPECT_EQ(ReadAll(QString::fromStdString(path)), QByteArray("c\r\n")) << "replaced, not appended";
}
