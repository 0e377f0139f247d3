// The datum shift's short road to a rounded latitude and longitude (no rounding between the
// stages, a well-started latitude) must write exactly the digits of the text chain, or
// decline. These tests hold it against the chain itself: over the range the surveys use,
// and where the chain's answer lies on the edge between two written values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "foundation/geodesy/DatumShift.h"
#include "foundation/geodesy/Geodesy.h"
#include "foundation/geodesy/GeodesyConstants.h"
#include "foundation/geodesy/NumberFormat.h"

using nvs::geodesy::DatumShift;
using nvs::geodesy::Degrees;
using nvs::geodesy::Ellipsoid;
using nvs::geodesy::RoundFixed;

namespace {

const std::string kWgs(nvs::Wgs84DatumBlock);

struct Datum {
    const char* name;
    std::string text;
};

// Sets as national agencies publish them: a, f, ppm, rx, ry, rz (arc-seconds), tx, ty, tz.
const Datum kDatums[] = {
    {"WGS-84 to WGS-84", kWgs + " " + kWgs},
    {"WGS-84 to ED50",
     kWgs + " 6378388 0.00336700336700337 -3.52 -0.893 -0.921 0.917 -116.641 -56.931 -110.559"},
    {"Pulkovo 1942 to WGS-84",
     "6378245 0.00335232986925913 -0.22 0 -0.35 -0.79 23.57 -140.95 -79.8 " + kWgs},
    {"WGS-84 to Tokyo, translation only",
     kWgs + " 6377397.155 0.00334277318217481 0 0 0 0 -146.414 507.337 680.507"},
    {"Bessel with large rotations to Clarke 1880",
     "6377397.155 0.00334277318217481 9.82 4.9 -4.31 -1.56 -485.014 -169.473 -407.717 "
     "6378249.145 0.00340756137869933 -3.42 2.1 -1.7 0.43 -165 -11 206"},
};

// The unrounded latitude and longitude (degrees) of the text chain: the roundings between
// the stages, the iteration from latitude 0.
bool Chain(const DatumShift& shift, double lat, double lon, double h, double& latOut,
           double& lonOut) {
    double x, y, z, phi, lambda;
    if (!shift.ToTargetGeocentric(lat, lon, h, x, y, z)) return false;
    if (shift.Target().ToGeodetic(x, y, z, phi, lambda) != Ellipsoid::GeodeticResult::Ok)
        return false;
    latOut = Degrees(phi);
    lonOut = Degrees(lambda);
    return true;
}

// What the short road must give wherever it answers: the chain's answer, each rounded to the
// 8 decimals written.
void ExpectSameOrDeclined(const DatumShift& shift, double lat, double lon, double h,
                          const char* datum) {
    double fastLat = 0, fastLon = 0;
    if (!shift.RoundedTargetLatLon(lat, lon, h, fastLat, fastLon)) return;
    double chainLat = 0, chainLon = 0;
    ASSERT_TRUE(Chain(shift, lat, lon, h, chainLat, chainLon))
        << datum << ": the short road answered where the chain fails, at " << lat << " " << lon;
    ASSERT_EQ(fastLat, RoundFixed(chainLat, 8))
        << datum << std::hexfloat << " latitude at " << lat << " " << lon << " " << h;
    ASSERT_EQ(fastLon, RoundFixed(chainLon, 8))
        << datum << std::hexfloat << " longitude at " << lat << " " << lon << " " << h;
}

double Uniform(std::mt19937_64& engine, double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(engine() >> 11) * 0x1p-53);
}

// The input latitude (or longitude) next to `start` at which the chain's written target
// latitude (or longitude) changes from one value to the next: the chain's answer there lies
// on half a unit of the 8th decimal.
double FlipNear(const DatumShift& shift, double lat, double lon, double h, bool moveLatitude) {
    auto written = [&](double v) {
        double a, b;
        const bool ok = moveLatitude ? Chain(shift, v, lon, h, a, b) : Chain(shift, lat, v, h, a, b);
        EXPECT_TRUE(ok);
        return RoundFixed(moveLatitude ? a : b, 8);
    };
    const double start = moveLatitude ? lat : lon;
    double lo = start, hi = start + 2e-8;
    const double first = written(lo);
    while (written(hi) == first) hi += 2e-8;
    for (int i = 0; i < 200 && std::nextafter(lo, hi) != hi; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (mid == lo || mid == hi) break;
        (written(mid) == first ? lo : hi) = mid;
    }
    return hi;
}

}  // namespace

TEST(DatumShiftRounded, WritesTheChainsDigitsWhereverItAnswers) {
    std::mt19937_64 engine(20261214);
    for (const Datum& d : kDatums) {
        const auto shift = DatumShift::FromText(d.text);
        ASSERT_TRUE(shift) << d.name;
        for (int i = 0; i < 20000; ++i) {
            const double lat = Uniform(engine, -89.5, 89.5);
            const double lon = Uniform(engine, -180, 180);
            const double h = i % 4 == 0 ? Uniform(engine, -12000, 9000) : Uniform(engine, -60, 120);
            ExpectSameOrDeclined(*shift, lat, lon, h, d.name);
            if (HasFatalFailure()) return;
        }
    }
}

// On the edge between two written values the short road may not guess: at the input where
// the chain's written value turns over, and at steps from a few units in the last place to
// a thousandth of the written unit on either side, it gives the chain's value or declines.
TEST(DatumShiftRounded, DeclinesOrAgreesWhereTheWrittenValueTurnsOver) {
    struct Row {
        double lat, lon, h;
    } rows[] = {
        {41.0123456789, 29.0123456789, 35.5}, {51.5, -0.12, 45.25}, {-33.9, 151.2, 10},
        {0.00000001, 0.00000001, 0},          {88.7, 179.99999, 2000}, {-62.25, -179.5, -30},
    };
    for (const Datum& d : kDatums) {
        const auto shift = DatumShift::FromText(d.text);
        ASSERT_TRUE(shift) << d.name;
        for (const Row& r : rows) {
            for (bool moveLatitude : {true, false}) {
                const double flip = FlipNear(*shift, r.lat, r.lon, r.h, moveLatitude);
                for (double step = 0; step < 2e-11; step = step == 0 ? 1e-15 : step * 1.6) {
                    for (double v : {flip + step, flip - step, std::nextafter(flip - step, -1e9)}) {
                        ExpectSameOrDeclined(*shift, moveLatitude ? v : r.lat,
                                             moveLatitude ? r.lon : v, r.h, d.name);
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

// The short road is the road taken for an ordinary fix; declining there would only cost
// time, but it would also leave the tests above proving nothing.
TEST(DatumShiftRounded, AnswersForAnOrdinaryFix) {
    for (const Datum& d : kDatums) {
        const auto shift = DatumShift::FromText(d.text);
        ASSERT_TRUE(shift) << d.name;
        double lat = 0, lon = 0;
        EXPECT_TRUE(shift->RoundedTargetLatLon(41.0123456789, 29.0123456789, 35.5, lat, lon))
            << d.name;
        EXPECT_TRUE(shift->RoundedTargetLatLon(-33.9, 151.2, 10, lat, lon)) << d.name;
    }
}

// Where the bounds of the short road do not hold it declines, and the grid texts still come
// from the chain.
TEST(DatumShiftRounded, DeclinesOutsideItsRange) {
    const auto shift = DatumShift::FromText(kDatums[1].text);
    ASSERT_TRUE(shift);
    struct Row {
        const char* name;
        double lat, lon, h;
    } rows[] = {
        {"next to the pole", 89.9999, 10, 0},
        {"deep inside the earth", 40, 20, -4.5e6},
        {"far above", 40, 20, 8e6},
        {"not a number", std::nan(""), 20, 0},
    };
    for (const Row& r : rows) {
        double lat = 0, lon = 0;
        EXPECT_FALSE(shift->RoundedTargetLatLon(r.lat, r.lon, r.h, lat, lon)) << r.name;
    }
    const auto scaled = DatumShift::FromText(
        kWgs + " 6378388 0.00336700336700337 20000 0 0 0 0 0 0");
    ASSERT_TRUE(scaled);
    double lat = 0, lon = 0;
    EXPECT_FALSE(scaled->RoundedTargetLatLon(41, 29, 0, lat, lon)) << "a scale 2 % from 1";
}
