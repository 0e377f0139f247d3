// The plain pieces of the survey workflow: project names, measuring figures, the event
// record, and an extra boat's sentences turned into rows and map shapes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "canvas/CanvasModel.h"
#include "foundation/ExtraVessel.h"
#include "navigation/EventRecord.h"
#include "navigation/ExtraVesselRoad.h"
#include "navigation/MapMeasure.h"
#include "navigation/ProjectNames.h"
#include "platform/IniFile.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

std::chrono::system_clock::time_point LocalMoment(int y, int mo, int d, int h, int mi, int s, int ms) {
    return nvs::test::LocalMoment(y, mo, d, h, mi, s, ms);
}

}  // namespace

TEST(ProjectNames, AutomaticNameFromOneReadingOfTheClock) {
    struct Row {
        const char* what;
        int h, mi, s, ms;
        const char* expected;
    };
    // The name is cut to the minute, not rounded: 14:05:59.999 still gives 1405, and only 14:06:00
    // gives 1406. Hours below ten keep their leading zero, so names sort by time as plain text.
    const Row rows[] = {
        {"afternoon", 14, 5, 37, 0, "/d/NVP/2024-05-17 1405.nvpx"},
        {"same minute", 14, 5, 59, 999, "/d/NVP/2024-05-17 1405.nvpx"},
        {"next minute", 14, 6, 0, 0, "/d/NVP/2024-05-17 1406.nvpx"},
        {"last moment of the day", 23, 59, 59, 999, "/d/NVP/2024-05-17 2359.nvpx"},
        {"morning", 9, 30, 0, 0, "/d/NVP/2024-05-17 0930.nvpx"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(nvs::AutomaticProjectName("/d/NVP/", LocalMoment(2024, 5, 17, r.h, r.mi, r.s, r.ms)), r.expected)
            << r.what;
    // Midnight: the new date goes with the new day's first minute, never with 2359.
    EXPECT_EQ(nvs::AutomaticProjectName("/d/NVP/", LocalMoment(2024, 5, 18, 0, 0, 0, 0)), "/d/NVP/2024-05-18 0000.nvpx");
    EXPECT_EQ(nvs::TimeOfDayText(LocalMoment(2024, 5, 17, 7, 3, 0, 0)), "0703");
}

TEST(ProjectNames, StatusPanelFolder) {
    struct Row {
        const char* path;
        const char* expected;
    };
    // A project that lies directly in an NVP folder belongs to the folder above it, and any other
    // project to the folder it lies in. Only the last NVP is taken off: the one higher up in the
    // first path stays. Each result ends in a slash, even at the root.
    const Row rows[] = {
        {"/home/s/NVP/2024-05-17/NVP/2024-05-17 1530.nvpx", "/home/s/NVP/2024-05-17/"},
        {"/jobs/harbour.nvpx", "/jobs/"},
        {"/harbour.nvpx", "/"},
    };
    for (const Row& r : rows) EXPECT_EQ(nvs::ProjectPanelFolder(r.path), r.expected) << r.path;
}

TEST(MapMeasure, DragThresholdAndBearings) {
    EXPECT_TRUE(nvs::MeasureDragReached(4, 1));   // 17 squared pixels
    EXPECT_FALSE(nvs::MeasureDragReached(4, 0));  // 16: still a click
    // 9 + 9 = 18 is over 16, so leftward and upward drags count by their squared length, whatever
    // the signs.
    EXPECT_TRUE(nvs::MeasureDragReached(-3, -3));
    struct Row {
        double dx, dy, distance, bearing;
    };
    // Bearings run clockwise from grid north, in degrees from 0 up to 360. (3, 4) gives atan(3/4)
    // = 36.87, and (-5, 5) would be -45, which must come out as 315.
    const Row rows[] = {{10, 0, 10, 90}, {0, -10, 10, 180}, {-10, 0, 10, 270}, {0, 10, 10, 0},
                        {3, 4, 5, 36.8698976458}, {-5, 5, std::sqrt(50.0), 315}};
    for (const Row& r : rows) {
        const nvs::MeasureFigures m = nvs::MeasureBetween(500000, 4500000, 500000 + r.dx, 4500000 + r.dy);
        EXPECT_NEAR(m.distance, r.distance, 1e-9) << r.dx << "," << r.dy;
        EXPECT_NEAR(m.bearing, r.bearing, 1e-9) << r.dx << "," << r.dy;
    }
}

TEST(EventRecord, FieldsInOrder) {
    // Both depths carry the same label, so only their order tells them apart. They are texts and
    // pass through unchanged, "--.--" included, while the numbers are written with two decimals:
    // 4512345.254 becomes 4512345.25. The line break stands before the record, not after it.
    EXPECT_EQ(nvs::EventRecordText(7, "2024-05-17 143005123", 501234.5, 4512345.254, "12.34", "--.--", 87.4),
              "\r\nEvent No:7,Date & Time:2024-05-17 143005123,Easting:501234.50,Northing:4512345.25,"
              "True Depth:12.34,True Depth:--.--,Heading:87.40");
}

TEST(ExtraVesselSettings, EnabledHasOneReader) {
    struct Row {
        const char* stored;
        bool enabled;
    };
    // 1, true and True switch the boat on. The empty row leaves the key out altogether, and a
    // missing key counts as off, just like a word such as yes.
    const Row rows[] = {{"Enabled=1\n", true}, {"Enabled=0\n", false}, {"Enabled=true\n", true},
                        {"Enabled=True\n", true}, {"Enabled=false\n", false}, {"", false}, {"Enabled=yes\n", false}};
    for (const Row& r : rows) {
        nvs::IniFile ini;
        ini.LoadFromBytes(std::string("[MULTI_VESSEL]\nCount=1\n[GPS2]\n") + r.stored + "Port=COM5\n");
        EXPECT_EQ(nvs::ReadExtraVesselEnabled(ini, "GPS2"), r.enabled) << r.stored;
        // The full list must agree with the single reader for the same section. With Count=1 the
        // boat at index 0 comes from GPS2.
        EXPECT_EQ(nvs::ReadExtraVessels(ini).at(0).Enabled, r.enabled) << r.stored;
    }
}

namespace {

// Zero shifts, rotations and scale leave the datum as it is, so the projection alone decides the
// grid position. Central meridian 27 with scale 0.9996 and false easting 500000 is UTM zone 35
// north.
nvs::GeodeticTexts Utm35() {
    nvs::GeodeticTexts t;
    t.semiMajorAxis = "6378137";
    t.flattening = "0.0033528106647474";
    t.scalePpm = "0";
    t.rotationX = t.rotationY = t.rotationZ = "0";
    t.shiftX = t.shiftY = t.shiftZ = "0";
    t.centralMeridian = "27";
    t.referenceLatitude = "0";
    t.scaleFactor = "0.9996";
    t.falseEasting = "500000";
    t.falseNorthing = "0";
    return t;
}

}  // namespace

TEST(ExtraVesselRoad, OnlyValidFixesMoveTheBoatAndRowsKeepOneEpoch) {
    nvs::ExtraVesselRoad road;
    road.Resize(1);
    road.Setup(Utm35());
    nvs::ExtraVessel v;
    v.Name = "Alpha";
    // HDT first: heading only.
    auto e = road.HandleLine(0, v, nvs::test::WithChecksum("HEHDT,123.5,T"));
    EXPECT_FALSE(e.fix);
    EXPECT_DOUBLE_EQ(v.Heading, 123.5);
    // A valid fix: position, grid position and quality all of this sentence.
    e = road.HandleLine(0, v, nvs::test::WithChecksum("GPGGA,101500.00,4100.000000,N,02900.000000,E,4,12,0.8,5.0,M,30.0,M,,"));
    ASSERT_TRUE(e.fix);
    ASSERT_TRUE(e.projected);
    // The sentence holds degrees and minutes run together: 4100.000000 is 41 degrees 0 minutes,
    // and 02900.000000 is 29 degrees 0 minutes.
    EXPECT_DOUBLE_EQ(v.Latitude, 41.0);
    EXPECT_DOUBLE_EQ(v.Longitude, 29.0);
    EXPECT_EQ(v.FixQuality, 4);
    EXPECT_TRUE(v.HasPosition);
    EXPECT_TRUE(v.FixValid);
    // Kept to show below that a sentence without a fix leaves the grid position exactly as it was.
    const double e1 = v.Easting, n1 = v.Northing;
    EXPECT_NEAR(e1, 668207.0, 5.0);  // UTM 35N at 41N 29E, about 668 km east
    // No fix (quality 0) at another place: the boat does not move and is not drawn.
    e = road.HandleLine(0, v, nvs::test::WithChecksum("GPGGA,101501.00,4200.000000,N,02900.000000,E,0,00,,,M,,M,,"));
    EXPECT_FALSE(e.fix);
    EXPECT_TRUE(e.noFix);
    EXPECT_FALSE(v.FixValid);
    EXPECT_DOUBLE_EQ(v.Latitude, 41.0);
    EXPECT_DOUBLE_EQ(v.Easting, e1);
    EXPECT_DOUBLE_EQ(v.Northing, n1);
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means the
    // row starts with this text. Latitude is still 41, not the 42 of the refused sentence.
    EXPECT_EQ(nvs::ExtraCsvRow("2024-05-17 101500000", v.Latitude, v.Longitude, v.Easting, v.Northing, 4).rfind(
                  "2024-05-17 101500000,41.0000000000,29.0000000000,", 0),
              0u);
    // A checksum that does not match is no fix either.
    e = road.HandleLine(0, v, "$GPGGA,101502.00,4300.000000,N,02900.000000,E,4,12,0.8,5.0,M,30.0,M,,*00");
    EXPECT_FALSE(e.fix);
    EXPECT_DOUBLE_EQ(v.Latitude, 41.0);
}

TEST(ExtraVesselRoad, SymbolAndTrackOnTheBoatsLayers) {
    nvs::CanvasModel map;
    nvs::ExtraVessel v;
    v.Name = "Alpha";
    v.VesselLayerId = map.AddLayer("~~Vessel2");
    v.TrackLayerId = map.AddLayer("track_vessel2");
    v.Color = 0x00FF00;
    v.TrackColor = 0xFF0000;
    v.Amount = 2;
    v.Easting = 1000;
    v.Northing = 2000;
    // First tick: no track point yet; symbol of 5 lines, 2 circles and the name.
    nvs::DrawExtraVessel(map, v, 90.0, 2, true);
    EXPECT_EQ(map.GetLayerShapeNumbers(v.VesselLayerId).size(), 8u);
    // A segment needs an earlier point to start from, and the first call has none.
    EXPECT_TRUE(map.GetLayerShapeNumbers(v.TrackLayerId).empty());
    // The check relies on drawing order: the centre-to-bow line must be the first shape put on the
    // layer.
    const std::vector<int> symbol = map.GetLayerShapeNumbers(v.VesselLayerId);
    double x1, y1, x2, y2;
    ASSERT_TRUE(map.GetLineEnds(symbol[0], x1, y1, x2, y2));  // centre to bow, pointing east
    EXPECT_NEAR(x2 - x1, 100.0, 1e-6);
    EXPECT_NEAR(y2 - y1, 0.0, 1e-6);
    struct Step {
        double de, dn;
        size_t segments;
    };
    // 20 m: a segment; 600 m: none (a jump) but the track goes on from there; 5 mm: none.
    const Step steps[] = {{20, 0, 1}, {600, 0, 1}, {0.005, 0, 1}, {0, 30, 2}};
    for (const Step& s : steps) {
        v.Easting += s.de;
        v.Northing += s.dn;
        nvs::DrawExtraVessel(map, v, 0.0, 2, true);
        EXPECT_EQ(map.GetLayerShapeNumbers(v.TrackLayerId).size(), s.segments);
        // The symbol is replaced on each call. If the old one stayed, the second call would leave
        // 16 shapes.
        EXPECT_EQ(map.GetLayerShapeNumbers(v.VesselLayerId).size(), 8u);
    }
    EXPECT_EQ(map.GetLayerColor(v.TrackLayerId), 0xFF0000u);
    // Tracking off: no segment, the last point still moves.
    v.Northing += 50;
    nvs::DrawExtraVessel(map, v, 0.0, 2, false);
    EXPECT_EQ(map.GetLayerShapeNumbers(v.TrackLayerId).size(), 2u);
    // Because the last point follows the boat even while tracking is off, a later segment starts
    // from here and does not bridge the untracked stretch.
    EXPECT_DOUBLE_EQ(v.LastTrackNorthing, v.Northing);
}
