// Lambert conformal conic: the module state, the setting limits and the error bits.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/geodesy/LambertConformalConic.h"

using namespace nvs;

namespace {

// Drives the Lambert setters and conversions through one module-wide state, which the setters fill
// and the conversions read. The fixture puts back the default state around each test, so a test
// that sets nothing works on the built-in projections, and the literal numbers expected there
// belong to those defaults. Setters return the cone constant n, or the n already held when they
// refuse their input. Conversions return 0 or a sum of error bits. Angles are in radians
// throughout.
constexpr double kPi = 3.141592653589793;
constexpr double kA = 6378137.0;
constexpr double kF = 0.0033528106647474805;
double Rad(double d) { return d * kPi / 180; }

// The state outlives a single test, so it is reset both before and after: settings neither reach a
// test from outside nor leak out to other suites in the same process.
class GeodesyLambert : public ::testing::Test {
protected:
    void SetUp() override { LambertModuleState() = LambertState{}; }
    void TearDown() override { LambertModuleState() = LambertState{}; }
};

}  // namespace

// The default origin is 45 degrees north on meridian 0 with no false offsets. Starting e and n at
// 1 makes a conversion that writes nothing fail.
TEST_F(GeodesyLambert, InitialStateProjectsTheOriginToZero) {
    double e = 1, n = 1;
    EXPECT_EQ(LccGeodeticToGrid1SP(kPi / 4, 0, &e, &n), 0);
    EXPECT_NEAR(e, 0, 1e-6);
    EXPECT_NEAR(n, 0, 1e-6);
}

// With one parallel, n is the sine of the origin latitude. The point lies 2 degrees north and 1
// degree east, so about 84 km and 223 km are rough plausibility figures; the precise check is the
// inverse, to 1e-9 degree.
TEST_F(GeodesyLambert, OneParallelExampleAndInverse) {
    const double n = LccSetParameters1SP(kA, kF, Rad(39), Rad(35), 500000, 0, 1);
    EXPECT_NEAR(n, std::sin(Rad(39)), 1e-15);
    double e = 0, north = 0;
    ASSERT_EQ(LccGeodeticToGrid1SP(Rad(41), Rad(36), &e, &north), 0);
    EXPECT_NEAR(e - 500000, 84000, 1500);
    EXPECT_NEAR(north, 223000, 1500);
    double lat = 0, lon = 0;
    ASSERT_EQ(LccGridToGeodetic1SP(e, north, &lat, &lon), 0);
    EXPECT_NEAR(lat * 180 / kPi, 41, 1e-9);
    EXPECT_NEAR(lon * 180 / kPi, 36, 1e-9);
}

// A refused call returns the old n, sin 39 = 0.629. Most rows use latitude 30, which would give
// 0.5 if accepted, so the return value alone reveals a wrongly accepted row.
TEST_F(GeodesyLambert, RejectedSettingsKeepTheState) {
    const double n = LccSetParameters1SP(kA, kF, Rad(39), Rad(35), 500000, 0, 1);
    struct Row {
        const char* name;
        double a, f, lat0, lon0, k0;
    } rows[] = {
        {"1/f = 200", kA, 1.0 / 200, Rad(30), 0, 1},
        {"origin latitude 0", kA, kF, 0, 0, 1},
        {"scale 0.2", kA, kF, Rad(30), 0, 0.2},
        {"scale 3.1", kA, kF, Rad(30), 0, 3.1},
        {"axis 0", 0, kF, Rad(30), 0, 1},
        {"axis negative", -1, kF, Rad(30), 0, 1},
        {"flattening 0", kA, 0, Rad(30), 0, 1},
        {"flattening negative", kA, -kF, Rad(30), 0, 1},
        {"latitude beyond 89 59 59", kA, kF, Rad(89.9999), 0, 1},
        {"central meridian below -pi", kA, kF, Rad(30), -3.2, 1},
        {"central meridian above 2 pi", kA, kF, Rad(30), 6.3, 1},
        {"NaN origin", kA, kF, std::nan(""), 0, 1},
        {"NaN scale", kA, kF, Rad(30), 0, std::nan("")},
        {"infinite axis", INFINITY, kF, Rad(30), 0, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(LccSetParameters1SP(r.a, r.f, r.lat0, r.lon0, 0, 0, r.k0), n) << r.name;
        // Reading the set back shows that no field was stored before the check failed.
        double a, f, lat0, lon0, fe, fn, k0;
        LccGetParameters1SP(a, f, lat0, lon0, fe, fn, k0);
        EXPECT_EQ(lat0, Rad(39)) << r.name;
        EXPECT_EQ(fe, 500000) << r.name;
    }
    // Row has no false easting, so a NaN there is tried separately.
    EXPECT_EQ(LccSetParameters1SP(kA, kF, Rad(30), 0, NAN, 0, 1), n);
}

// Input up to 2 pi is accepted but stored within pi of zero: 4.0 becomes 4.0 - 6.2832 = -2.2832.
TEST_F(GeodesyLambert, CentralMeridianAbovePiIsReduced) {
    LccSetParameters1SP(kA, kF, Rad(39), 4.0, 0, 0, 1);
    double a, f, lat0, lon0, fe, fn, k0;
    LccGetParameters1SP(a, f, lat0, lon0, fe, fn, k0);
    EXPECT_DOUBLE_EQ(lon0, 4.0 - 2 * kPi);
}

// Parallels at 40 and 50 degrees with the origin at 45. The equivalent one-parallel cone touches
// at asin(n) = 0.78669 rad, slightly north of 45 degrees.
TEST_F(GeodesyLambert, TwoParallelInitialParameters) {
    const double n = LccSetParameters2SP(kA, kF, 0.7853981633974483, 0, 0.6981317007977318,
                                         0.8726646259971648, 0, 0);
    EXPECT_NEAR(n, 0.7080207451636462, 1e-13);
    const LambertState::TwoParallel& s = LambertModuleState().two;
    EXPECT_NEAR(s.equivalentLatitude, 0.78669154042193, 1e-13);
    EXPECT_NEAR(s.equivalentScale, 0.99620424745181, 1e-13);
    // The equivalent origin lies 0.001293 rad north of the given one, about 8235 m along the
    // meridian; times the scale 0.9962 that gives 8204 m.
    EXPECT_NEAR(s.equivalentFalseNorthing, 8204.2214438468, 1e-7);
    // The one-parallel set now holds the equivalent projection.
    EXPECT_NEAR(LambertModuleState().one.originLatitude, s.equivalentLatitude, 0);
}

// Equal parallels turn the usual quotient of logarithms for n into 0/0, so n has to come from the
// sine of the parallel: sin 40 = 0.6428, not sin 45 of the origin.
TEST_F(GeodesyLambert, CoincidentParallels) {
    const double n = LccSetParameters2SP(kA, kF, Rad(45), 0, Rad(40), Rad(40), 0, 1000);
    EXPECT_NEAR(n, 0.6428, 1e-4);
    EXPECT_DOUBLE_EQ(n, std::sin(Rad(40)));
    EXPECT_EQ(LambertModuleState().two.equivalentScale, 1);
    EXPECT_EQ(LambertModuleState().two.equivalentFalseNorthing, 1000);
}

// Parallels symmetric about the equator, or both on it, give n = 0, which is a cylinder and no
// cone. The call returns the n of the one-parallel set, and parallel1 keeps its default of 40
// degrees.
TEST_F(GeodesyLambert, OppositeParallelsRejected) {
    const double before = LambertModuleState().one.n;
    EXPECT_EQ(LccSetParameters2SP(kA, kF, Rad(10), 0, Rad(30), Rad(-30), 0, 0), before);
    EXPECT_EQ(LambertModuleState().two.parallel1, 0.6981317007977318);
    EXPECT_EQ(LccSetParameters2SP(kA, kF, Rad(10), 0, 0, 0, 0, 0), before);
}

// Bit 1 stands for latitude, 2 for longitude, 4 for easting and 8 for northing, and they add up:
// 1.6 is beyond pi/2 and 7 beyond 2 pi, hence 3. NaN counts as out of range. The 7s in e and n
// must survive each failed call.
TEST_F(GeodesyLambert, InputErrorBits) {
    double e = 7, n = 7;
    EXPECT_EQ(LccGeodeticToGrid1SP(1.6, 0, &e, &n), 1);
    EXPECT_EQ(LccGeodeticToGrid1SP(0.5, 7, &e, &n), 2);
    EXPECT_EQ(LccGeodeticToGrid1SP(1.6, 7, &e, &n), 3);
    EXPECT_EQ(LccGeodeticToGrid1SP(NAN, 0, &e, &n), 1);
    EXPECT_EQ(LccGeodeticToGrid1SP(0.5, NAN, &e, &n), 2);
    EXPECT_EQ(LccGeodeticToGrid2SP(1.6, 7, &e, &n), 3);
    EXPECT_EQ(e, 7);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(LccGridToGeodetic1SP(4e7 + 1, 0, &e, &n), 4);
    EXPECT_EQ(LccGridToGeodetic1SP(4e7 + 1, -4e7 - 1, &e, &n), 12);
    EXPECT_EQ(LccGridToGeodetic1SP(NAN, NAN, &e, &n), 12);
    // The northing limit is measured from the equivalent false northing, so this value is 1 m too
    // far.
    EXPECT_EQ(LccGridToGeodetic2SP(0, 4e7 + 8204.2214438468 + 1, &e, &n), 8);
    EXPECT_EQ(e, 7);
    EXPECT_EQ(n, 7);
}

// The north pole is the apex of the cone, where the radius is 0 and the longitude 0.3 has no
// effect; the south pole would lie at infinity and is refused. Going back, the apex has no
// longitude of its own, so the central meridian is returned.
TEST_F(GeodesyLambert, PolesAndApex) {
    const LambertState::OneParallel& s = LambertModuleState().one;
    double e = 0, n = 0;
    ASSERT_EQ(LccGeodeticToGrid1SP(kPi / 2, 0.3, &e, &n), 0);
    EXPECT_EQ(e, s.falseEasting);
    EXPECT_EQ(n, s.rho0 + s.falseNorthing);
    EXPECT_EQ(LccGeodeticToGrid1SP(-kPi / 2, 0.3, &e, &n), 1);
    double lat = 0, lon = 0;
    ASSERT_EQ(LccGridToGeodetic1SP(s.falseEasting, s.rho0, &lat, &lon), 0);
    EXPECT_EQ(lat, kPi / 2);
    EXPECT_EQ(lon, s.centralMeridian);
}

// The extra 0.01 m east pushes the longitude about 2e-9 rad past pi. It must come back as exactly
// pi and not wrap to the negative side.
TEST_F(GeodesyLambert, LongitudeJustAbovePiIsReturnedAsPi) {
    LccSetParameters1SP(kA, kF, Rad(45), Rad(170), 0, 0, 1);
    double e = 0, n = 0;
    // A point 10 degrees east of the meridian at 170 E: longitude 180 exactly.
    ASSERT_EQ(LccGeodeticToGrid1SP(Rad(45), kPi, &e, &n), 0);
    double lat = 0, lon = 0;
    ASSERT_EQ(LccGridToGeodetic1SP(e + 0.01, n, &lat, &lon), 0);
    EXPECT_EQ(lon, kPi);
}

// Both variants share the one-parallel set, so code that mixes them must call the one-parallel
// setter again before it converts with one parallel. The exact equality below holds because both
// calls compute from the same loaded values.
TEST_F(GeodesyLambert, TwoParallelConversionLoadsItsEquivalent) {
    LccSetParameters1SP(kA, kF, Rad(39), Rad(35), 500000, 0, 1);
    LccSetParameters2SP(kA, kF, Rad(38), Rad(35), Rad(36), Rad(42), 500000, 0);
    double e2 = 0, n2 = 0;
    ASSERT_EQ(LccGeodeticToGrid2SP(Rad(41), Rad(36), &e2, &n2), 0);
    // A one-parallel conversion after it projects with the two-parallel equivalent.
    double e1 = 0, n1 = 0;
    ASSERT_EQ(LccGeodeticToGrid1SP(Rad(41), Rad(36), &e1, &n1), 0);
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(n1, n2);
    // On the central meridian at the origin latitude the grid is the false origin.
    ASSERT_EQ(LccGeodeticToGrid2SP(Rad(38), Rad(35), &e2, &n2), 0);
    EXPECT_NEAR(e2, 500000, 1e-6);
    EXPECT_NEAR(n2, 0, 1e-6);
}
