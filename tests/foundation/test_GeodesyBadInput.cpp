// Bad input to the geodesy routines: every case gives the documented failure result (or a
// well-formed answer), promptly, never a hang or a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "foundation/geodesy/Geodesy.h"
#include "foundation/geodesy/NumberScanner.h"

using namespace nvs;

namespace {

const std::string kWgs(Wgs84DatumBlock);
// The same datum on both sides, so a shift with it has to give back the point it was given.
const std::string kBothWgs = kWgs + " " + kWgs;
// Nine numbers make one side of a shift: axis, flattening, scale in ppm, three rotations and three
// translations. A full set is two such blocks, 18 numbers.
const std::string kEd50 = "6378388 0.00336700336700337 -3.52 0.893 0.921 -0.917 -116.641 -56.931 -110.559";
const std::string kToEd50 = kWgs + " " + kEd50;
// Central meridian, latitude of origin, scale, false easting and false northing, in that order.
const std::string kTm = "27 0 0.9996 500000 0";
const std::string kPair = "6378137 0.0033528106647474 6378388 0.00336700336700337";
// The same two ellipsoids as above in reverse order, for the way back from the grid, where the
// local one has to come first.
const std::string kLocalFirst = "6378388 0.00336700336700337 6378137 0.0033528106647474";

struct TextCase {
    const char* name;
    // A function and not a finished text, so that each call runs inside the loop of the test and
    // not while the table is being built.
    std::function<std::string()> call;
    const char* expected;
};

// Counts up to the first place where the scanner finds no further number. The failure text "0"
// counts as one, which sets it apart from a position of two or three numbers.
int CountNumbers(const std::string& text) {
    nvs::geodesy::NumberScanner s(text);
    double x;
    int n = 0;
    while (s.Next(x)) ++n;
    return n;
}

}  // namespace

// There are two failure texts. The routines here answer "0" to input they reject, but
// GeocentricToGeodetic answers with an empty text, so a caller has to test for the one that
// belongs to the routine it used.
TEST(GeodesyBadInput, FailureResults) {
    // Some cases look valid at first sight. A comma spoils the text even after two complete
    // numbers, as in "41.2 27.1,5". 1e400 is beyond the range of a double. A flattening of 0, a
    // sphere, is refused just like 297, the inverse. A scale of -1000000 ppm makes the factor 1 -
    // 1 = 0, which cannot be inverted. A northing of 10500000 lies past the pole, which is about
    // 10000000 m from the equator.
    const TextCase cases[] = {
        // Too few numbers.
        {"shift: two numbers", [] { return TransformDatum("BLH", "41 29", kToEd50); }, "0"},
        {"shift: empty point", [] { return TransformDatum("BLH", "", kToEd50); }, "0"},
        {"shift: 17 parameters", [] { return TransformDatum("BLH", "41 29 0", kWgs + " 6378388 0.0033670033 0 0 0 0 0 0"); }, "0"},
        {"shift: empty parameters", [] { return TransformDatum("XYZ", "41 29 0", ""); }, "0"},
        {"helmert: nine numbers", [] { return HelmertTransform("WGS", "1 2 3 4 5 6 7 8 9"); }, "0"},
        {"tm: one number", [] { return TmGeodeticToGrid("41", kTm, kPair); }, "0"},
        {"tm: four parameters", [] { return TmGeodeticToGrid("41 27", "27 0 0.9996 500000", kPair); }, "0"},
        {"tm: ellipsoid without f", [] { return TmGeodeticToGrid("41 27", kTm, "6378137 0.0033528106647474 6378388"); }, "0"},
        {"tm inverse: one number", [] { return TmGridToGeodetic("500000", kTm, kLocalFirst); }, "0"},
        {"tm inverse: ellipsoid of one number", [] { return TmGridToGeodetic("500000 4500000", kTm, "6378388"); }, "0"},
        {"grid: one number", [] { return GeodeticToGrid("41", kToEd50, kTm, kPair); }, "0"},
        {"latlon: one number", [] { return GridToLatLonText("500000", kEd50 + " " + kWgs, kTm, kLocalFirst); }, "0"},
        // Commas as decimal separators.
        {"shift: comma in point", [] { return TransformDatum("BLH", "41,5 29,5 0", kToEd50); }, "0"},
        {"shift: comma in height", [] { return TransformDatum("BLH", "41 29 100,5", kToEd50); }, "0"},
        {"shift: comma in parameters", [] { return TransformDatum("BLH", "41 29 0", kWgs + " 6378388 0,0033670033 -3.52 0.893 0.921 -0.917 -116.641 -56.931 -110.559"); }, "0"},
        {"tm: comma in point", [] { return TmGeodeticToGrid("41,2 27,1", kTm, kPair); }, "0"},
        {"tm: comma in scale", [] { return TmGeodeticToGrid("41 27", "27 0 0,9996 500000 0", kPair); }, "0"},
        {"grid: comma in point", [] { return GeodeticToGrid("41,2 27,1", kToEd50, kTm, kPair); }, "0"},
        {"grid: comma after two numbers", [] { return GeodeticToGrid("41.2 27.1,5", kToEd50, kTm, kPair); }, "0"},
        {"latlon: comma in grid", [] { return GridToLatLonText("500000,5 4500000,5", kEd50 + " " + kWgs, kTm, kLocalFirst); }, "0"},
        // NaN and infinity.
        {"shift: nan", [] { return TransformDatum("BLH", "nan 29 0", kToEd50); }, "0"},
        {"shift: inf height", [] { return TransformDatum("BLH", "41 29 inf", kToEd50); }, "0"},
        {"shift: overflowing number", [] { return TransformDatum("BLH", "41 29 1e400", kToEd50); }, "0"},
        {"helmert: nan rotation", [] { return HelmertTransform("WGS", "1 2 3 0 nan 0 0 0 0 0"); }, "0"},
        {"tm: nan central meridian", [] { return TmGeodeticToGrid("41 27", "NaN 0 0.9996 500000 0", kPair); }, "0"},
        {"tm: huge longitude", [] { return TmGeodeticToGrid("41 1e300", kTm, kPair); }, "0"},
        {"geocentric: nan latitude", [] { return GeodeticToGeocentric(NAN, 0, 0, 6378137, 0.003); }, "0"},
        {"geodetic: infinite X", [] { return GeocentricToGeodetic(INFINITY, 0, 0, 6378137, 0.003); }, ""},
        // Latitudes beyond the poles.
        {"shift: latitude 95", [] { return TransformDatum("BLH", "95 29 0", kToEd50); }, "0"},
        {"shift: latitude -90.000001", [] { return TransformDatum("XYZ", "-90.000001 29 0", kToEd50); }, "0"},
        {"tm: latitude 91", [] { return TmGeodeticToGrid("91 27", kTm, kPair); }, "0"},
        {"tm: origin latitude 100", [] { return TmGeodeticToGrid("41 27", "27 100 0.9996 500000 0", kPair); }, "0"},
        {"grid: latitude -91", [] { return GeodeticToGrid("-91 27", kToEd50, kTm, kPair); }, "0"},
        {"latlon: grid north of the pole", [] { return GridToLatLonText("500000 10500000", kEd50 + " " + kWgs, kTm, kLocalFirst); }, "0"},
        {"grid: the north pole", [] { return GeodeticToGrid("90 27", kBothWgs, kTm, kPair); }, "0"},
        // Zero or negative axes and flattenings, and flattening given as its inverse.
        {"shift: zero axis", [] { return TransformDatum("BLH", "41 29 0", kWgs + " 0 0.0033 0 0 0 0 0 0 0"); }, "0"},
        {"shift: negative axis", [] { return TransformDatum("BLH", "41 29 0", "-6378137 0.0033 0 0 0 0 0 0 0 " + kWgs); }, "0"},
        {"shift: zero flattening", [] { return TransformDatum("BLH", "41 29 0", kWgs + " 6378137 0 0 0 0 0 0 0 0"); }, "0"},
        {"shift: negative flattening", [] { return TransformDatum("BLH", "41 29 0", kWgs + " 6378137 -0.0033 0 0 0 0 0 0 0"); }, "0"},
        {"shift: inverse flattening typed", [] { return TransformDatum("BLH", "41 29 0", kWgs + " 6378388 297 0 0 0 0 0 0 0"); }, "0"},
        {"geocentric: zero axis", [] { return GeodeticToGeocentric(41, 29, 0, 0, 0.0033); }, "0"},
        {"geodetic: negative flattening", [] { return GeocentricToGeodetic(4e6, 1e6, 4e6, 6378137, -0.0033); }, ""},
        {"tm: zero axis", [] { return TmGeodeticToGrid("41 27", kTm, "6378137 0.0033528106647474 0 0.0033"); }, "0"},
        {"tm: zero flattening", [] { return TmGeodeticToGrid("41 27", kTm, "6378137 0.0033528106647474 6378137 0"); }, "0"},
        {"tm inverse: negative axis", [] { return TmGridToGeodetic("500000 4500000", kTm, "-6378388 0.0033"); }, "0"},
        {"tm: zero scale", [] { return TmGeodeticToGrid("41 27", "27 0 0 500000 0", kPair); }, "0"},
        {"tm inverse: zero scale", [] { return TmGridToGeodetic("500000 4500000", "27 0 0 500000 0", kLocalFirst); }, "0"},
        {"helmert: scale -1e6 (k = 0) inverted", [] { return HelmertTransform("Local", "4e6 1e6 4e6 -1000000 0 0 0 0 0 0"); }, "0"},
        // Points far inside the earth: the iteration is bounded.
        {"geodetic: centre of the earth", [] { return GeocentricToGeodetic(0, 0, 0, 6378137, 0.0033528106647474); }, ""},
        {"geodetic: north polar axis", [] { return GeocentricToGeodetic(0, 0, 6356752.3, 6378137, 0.0033528106647474); }, ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

// The heights close in on the earth's centre, about 6357 to 6378 km down, and the last goes past
// it. No set answer is asked for there, only that the call returns and that its text has the right
// form.
TEST(GeodesyBadInput, FarBelowTheEllipsoidEndsWithAnAnswerOrTheFailureText) {
    for (double h : {-1e6, -5e6, -6e6, -6.3e6, -6.35e6, -6.37e6, -6.3781e6, -1e7}) {
        for (double lat : {0.0, 30.0, 41.0, 60.0, 89.0, -45.0}) {
            // to_string writes plain decimals without an exponent, so -1e6 goes in as
            // -1000000.000000.
            const std::string point = std::to_string(lat) + " 29 " + std::to_string(h);
            const std::string r = TransformDatum("BLH", point, kToEd50);
            // The input itself is valid here, so "0" is not accepted: it counts as one number and
            // fails. An iteration that does not settle gives the empty text instead.
            EXPECT_TRUE(r.empty() || CountNumbers(r) == 3) << point << " -> " << r;
            const std::string g = GeodeticToGrid(point, kToEd50, kTm, kPair);
            // The grid routine has only the one failure text, so a shift that fails inside it must
            // come out as "0" and not as an empty text.
            EXPECT_TRUE(g == "0" || CountNumbers(g) == 2) << point << " -> " << g;
        }
    }
    // Near the centre several latitudes fit or none settles: an answer or the empty text.
    for (double r : {1e-3, 1.0, 1e3, 2e4, 4e4, 1e5}) {
        // Points from a millimetre to 100 km off the axis, below, in and above the plane of the
        // equator.
        for (double z : {-r, 0.0, r / 3, r}) {
            const std::string g = GeocentricToGeodetic(r, r / 2, z, 6378137, 0.0033528106647474);
            EXPECT_TRUE(g.empty() || CountNumbers(g) == 3) << r << " " << z << " -> " << g;
        }
    }
    // Moderately deep points still convert and come back.
    const std::string r = TransformDatum("BLH", "41 29 -1000000", kBothWgs);
    // Compared as exact text: with the same datum on both sides, even 1000 km down the point comes
    // back to the last digit written, 8 decimals for the angles and 2 for the height, separated by
    // tabs.
    EXPECT_EQ(r, "41.00000000\t29.00000000\t-1000000.00");
}

// Each call spoils one argument of an otherwise good set. The point lies one degree east of the
// central meridian, where the true convergence is about 0.66 degrees; on the meridian itself it is
// 0, and the test could not tell an answer from a failure.
TEST(GeodesyBadInput, ConvergenceOfBadInputIsZero) {
    const double a = 6378137, f = 0.0033528106647474;
    EXPECT_EQ(TmPointFactor("GrdConv", a, f, NAN, 28, 27, 0, 1, 0, 0), 0);
    EXPECT_EQ(TmPointFactor("GrdConv", a, f, 41, INFINITY, 27, 0, 1, 0, 0), 0);
    EXPECT_EQ(TmPointFactor("GrdConv", a, f, 91, 28, 27, 0, 1, 0, 0), 0);
    EXPECT_EQ(TmPointFactor("GrdConv", 0, f, 41, 28, 27, 0, 1, 0, 0), 0);
    EXPECT_EQ(TmPointFactor("GrdConv", a, 0, 41, 28, 27, 0, 1, 0, 0), 0);
    EXPECT_EQ(TmPointFactor("GrdConv", a, -f, 41, 28, 27, 0, 1, 0, 0), 0);
    EXPECT_EQ(TmPointFactor("", a, f, 41, 28, 27, 0, 1, 0, 0), 0);
}

TEST(GeodesyBadInput, LambertNeverWritesOnFailure) {
    // The Lambert routines keep their parameters in one state shared by the whole module, so the
    // test starts from the defaults whatever ran before it.
    LambertModuleState() = LambertState{};
    // Marker values: the same two variables go through all the failing calls, and any write to
    // them shows in the checks for 5 further down.
    double e = 5, n = 5;
    // Angles are in radians, so 2.0 is beyond the pole at about 1.571. The result is a set of
    // flags, which is why the one expected is masked out and not compared as a whole.
    for (double lat : {double(NAN), double(INFINITY), -double(INFINITY), 2.0, -2.0})
        EXPECT_NE(LccGeodeticToGrid1SP(lat, 0, &e, &n) & LccLatitudeError, 0);
    // -4.0 lies below -pi and 7.0 above 2 pi, about 6.283.
    for (double lon : {double(NAN), double(INFINITY), -4.0, 7.0}) EXPECT_NE(LccGeodeticToGrid2SP(0.5, lon, &e, &n) & LccLongitudeError, 0);
    for (double v : {double(NAN), double(INFINITY), 1e300}) {
        // Only some error is asked for here, not a certain flag.
        EXPECT_NE(LccGridToGeodetic1SP(v, 0, &e, &n), 0);
        EXPECT_NE(LccGridToGeodetic2SP(0, v, &e, &n), 0);
    }
    EXPECT_EQ(e, 5);
    EXPECT_EQ(n, 5);
    // Rejected two-parallel parameters (not finite) leave the state alone.
    const double before = LambertModuleState().one.n;
    // A rejected call returns the n of the one-parallel state, unchanged from before.
    EXPECT_EQ(LccSetParameters2SP(6378137, 0.0033528106647474805, NAN, 0, 0.6, 0.8, 0, 0), before);
    EXPECT_EQ(LccSetParameters2SP(6378137, 0.0033528106647474805, 0.7, 0, 0.6, 0.8, INFINITY, 0), before);
    // This is 40 degrees in radians, the default. Had a rejected call stored its parameters, 0.6
    // would stand here.
    EXPECT_EQ(LambertModuleState().two.parallel1, 0.6981317007977318);
    // Puts the defaults back for the tests that run after this one in the same process.
    LambertModuleState() = LambertState{};
}
