// Sensor offsets on the grid, the vessel symbol and the markers of a tick.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/VesselGeometry.h"

namespace {

using nvs::GridPoint;
using nvs::VesselSensor;

// Checks the geometry that places sensors, the vessel symbol and the markers on an
// easting/northing grid. Headings go in as radians, clockwise from north, so the tests multiply
// degrees by this factor. The same rotation underlies the sensor positions, the tracked point and
// the symbol; the marker tests then add which points are drawn, in which order, and with what
// sizes and labels.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Builds a sensor from the fields these tests vary; x is the offset to starboard and y the offset
// towards the bow, so a negative y lies aft.
VesselSensor Point(const char* name, double x, double y, bool visible = true, int marker = 6) {
    VesselSensor s;
    s.Name = name;
    s.OffsetX = x;
    s.OffsetY = y;
    s.Visible = visible;
    s.MarkerSize = marker;
    return s;
}

// The rotation is east = x cos h + y sin h and north = y cos h - x sin h. For 30 degrees with x =
// 1.5 and y = -2, east is 1.5 * 0.866 - 1 and north is -2 * 0.866 - 0.75, added to (1000, 2000).
// The tolerance is needed because sines and cosines of multiples of kDeg are not exact.
TEST(VesselGeometry, OffsetsTurnWithTheHeading) {
    // Expected values by hand: the bow points along the heading, starboard a quarter turn
    // clockwise from it; sin 30 = 0.5, cos 30 = sqrt(3)/2.
    struct Case {
        const char* name;
        double headingDeg, x, y, east, north;
    };
    const double h = std::sqrt(3.0) / 2.0;
    const Case cases[] = {
        {"north, bow 10", 0, 0, 10, 1000, 2010},
        {"north, starboard 5", 0, 5, 0, 1005, 2000},
        {"east, bow 10", 90, 0, 10, 1010, 2000},
        {"east, starboard 5 lies south", 90, 5, 0, 1000, 1995},
        {"south, bow 10", 180, 0, 10, 1000, 1990},
        {"south, starboard 5 lies west", 180, 5, 0, 995, 2000},
        {"west, starboard 5 lies north", 270, 5, 0, 1000, 2005},
        {"30 degrees, bow 10", 30, 0, 10, 1005, 2000 + 10 * h},
        {"30 degrees, 1.5 starboard 2 aft", 30, 1.5, -2, 1000 - 1 + 1.5 * h, 2000 - 2 * h - 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GridPoint p = nvs::SensorGridPosition({1000, 2000}, c.headingDeg * kDeg, Point("S", c.x, c.y));
        EXPECT_NEAR(p.Easting, c.east, 1e-9);
        EXPECT_NEAR(p.Northing, c.north, 1e-9);
    }
}

// The index -1 stands for the antenna, and an index outside the list gives the antenna too. With
// two sensors, 2 is the first index past the end, as left over when a third one is deleted.
TEST(VesselGeometry, TrackedPointFallsBackToTheAntenna) {
    const std::vector<VesselSensor> sensors = {Point("A", 0, 10), Point("B", 5, 0)};
    struct Case {
        const char* name;
        int active;
        double east, north;
    };
    const Case cases[] = {{"antenna", -1, 100, 200},
                          {"point 0", 0, 100, 210},
                          {"point 1", 1, 105, 200},
                          {"index left behind by a deletion", 2, 100, 200},
                          {"below -1", -3, 100, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GridPoint t = nvs::TrackedPoint({100, 200}, 0, sensors, c.active);
        EXPECT_DOUBLE_EQ(t.Easting, c.east);
        EXPECT_DOUBLE_EQ(t.Northing, c.north);
    }
}

TEST(VesselGeometry, SymbolLinesAndCircles) {
    nvs::VesselSymbolSizes sizes;  // 2 circles, 10 + 10, side 10, bow 100
    const nvs::VesselSymbol north = nvs::VesselSymbolGeometry({0, 0}, 0, sizes);
    EXPECT_NEAR(north.Bow.Easting, 0, 1e-9);
    EXPECT_NEAR(north.Bow.Northing, 100, 1e-9);
    EXPECT_NEAR(north.Starboard.Easting, 10, 1e-9);
    EXPECT_NEAR(north.Starboard.Northing, 0, 1e-9);
    EXPECT_NEAR(north.Port.Easting, -10, 1e-9);
    EXPECT_EQ(north.CircleRadii, (std::vector<double>{10, 20}));

    // A centre away from the origin shows that the offsets are added to it: the bow is at 50 + 100
    // = 150 east, starboard at 60 - 10 = 50 north and port at 60 + 10 = 70 north.
    const nvs::VesselSymbol east = nvs::VesselSymbolGeometry({50, 60}, 90 * kDeg, sizes);
    EXPECT_NEAR(east.Bow.Easting, 150, 1e-9);
    EXPECT_NEAR(east.Starboard.Northing, 50, 1e-9);  // starboard of an east-going boat is south
    EXPECT_NEAR(east.Port.Northing, 70, 1e-9);

    sizes.CircleCount = 0;
    EXPECT_TRUE(nvs::VesselSymbolGeometry({0, 0}, 0, sizes).CircleRadii.empty());
    // A negative count must give no circles, just as zero does, and must not be taken as a size.
    sizes.CircleCount = -2;
    EXPECT_TRUE(nvs::VesselSymbolGeometry({0, 0}, 0, sizes).CircleRadii.empty());
}

TEST(VesselGeometry, MarkersOfATick) {
    const std::vector<VesselSensor> sensors = {Point("Transducer", 0, -2), Point("Hidden", 1, 1, false),
                                               Point("Crane", 3, 0, true, 10)};
    {
        SCOPED_TRACE("antenna tracked: every visible point, no antenna marker");
        const auto m = nvs::VesselMarkers({0, 0}, 0, sensors, -1, true, 0x800000);
        // The hidden sensor takes no marker but keeps its place in the numbering: SensorIndex
        // refers to the sensor list, so Crane is marker 1 with index 2.
        ASSERT_EQ(m.size(), 2u);
        EXPECT_EQ(m[0].SensorIndex, 0);
        EXPECT_EQ(m[0].Label, "Tra");
        // The sizes follow from the marker size of 6: radius 6 / 2 = 3, cross arm 3 * 1.5 = 4.5,
        // and label offset 4.5 * 1.5 = 6.75 both east and north of the point.
        EXPECT_DOUBLE_EQ(m[0].Radius, 3.0);
        EXPECT_DOUBLE_EQ(m[0].CrossHalf, 4.5);
        EXPECT_DOUBLE_EQ(m[0].LabelAt.Easting, 6.75);
        EXPECT_DOUBLE_EQ(m[0].LabelAt.Northing, -2 + 6.75);
        // The 0x800000 passed in does not colour the sensors; in the next block it appears on the
        // antenna's marker.
        EXPECT_EQ(m[0].Color, 0xFF0000u);
        EXPECT_EQ(m[1].SensorIndex, 2);
        EXPECT_DOUBLE_EQ(m[1].Radius, 5.0);
    }
    {
        SCOPED_TRACE("point 2 tracked: the antenna gets its marker, point 2 none");
        const auto m = nvs::VesselMarkers({0, 0}, 0, sensors, 2, true, 0x800000);
        ASSERT_EQ(m.size(), 2u);
        // The antenna's marker comes first and carries -1, which is not a valid position in the
        // sensor list; check for it before using the index.
        EXPECT_EQ(m[0].SensorIndex, -1);
        EXPECT_EQ(m[0].Label, "GPS");
        EXPECT_EQ(m[0].Color, 0x800000u);
        EXPECT_DOUBLE_EQ(m[0].Radius, 3.0);
        EXPECT_EQ(m[1].SensorIndex, 0);
    }
    {
        SCOPED_TRACE("labels off");
        for (const auto& m : nvs::VesselMarkers({0, 0}, 0, sensors, 0, false, 0)) EXPECT_TRUE(m.Label.empty());
    }
}

// In UTF-8 each of Ş, ı and ğ takes two bytes. Cutting after three bytes would turn "Şamandıra"
// into "Şa" and split the ğ of "ığ"; counting characters gives "Şam" and leaves the two-letter
// name whole.
TEST(VesselGeometry, ShortLabelCountsCharactersNotBytes) {
    EXPECT_EQ(nvs::SensorShortLabel("Transducer"), "Tra");
    EXPECT_EQ(nvs::SensorShortLabel("Şamandıra"), "Şam");
    EXPECT_EQ(nvs::SensorShortLabel("ığ"), "ığ");
    EXPECT_EQ(nvs::SensorShortLabel(""), "");
}

}  // namespace
