// The geodesy routines against PROJ (cct, proj) over grids of points made here. PROJ's
// Transverse Mercator is the exact (Poder/Engsager) algorithm, so it also measures how far
// our series drift from the meridian.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/geodesy/Ellipsoid.h"
#include "foundation/geodesy/Geodesy.h"
#include "foundation/geodesy/NumberFormat.h"
#include "foundation/geodesy/NumberScanner.h"
#include "foundation/GeodesyPeer.h"

using namespace nvs;
using nvs::geodesy::FormatFixed;
using nvs::geodesy::FormatGeneral;
using nvs::test::RunCct;
using nvs::test::RunPeer;

namespace {

// Runs PROJ's programs and the geodesy routines on the same points and compares the results row by
// row. A test builds a list of points, writes it as text in PROJ's column order, longitude first,
// and runs the peer once for the whole list; row i then belongs to point i, which is why row
// counts are asserted before the comparison. Datum and LccCase describe one setup and feed both
// sides from it, so that a difference comes from the arithmetic and not from the parameters.
// Routines that answer in text are read back through Numbers.
constexpr double kPi = 3.141592653589793;
// Kept as text because the routines take ellipsoids as text; the PROJ arguments of the Transverse
// Mercator tests repeat these same digits.
const std::string kWgsA = "6378137";
const std::string kWgsF = "0.0033528106647474";

// Collects numbers until the scanner finds no further one. An empty or unreadable answer therefore
// gives a short vector, so the tests assert the size before they index it.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> v;
    nvs::geodesy::NumberScanner s(text);
    double x;
    while (s.Next(x)) v.push_back(x);
    return v;
}

// Degrees, latitude first as the geodesy texts have it; CctLines swaps the two for PROJ.
struct LatLon {
    double lat, lon;
};

// Latitudes from -75 to 75 every 5 degrees, longitudes at the given offsets from `meridian`.
std::vector<LatLon> Grid(double meridian, const std::vector<double>& offsets, double maxLat = 75,
                         double step = 5) {
    std::vector<LatLon> points;
    // The slack of 1e-9 keeps the last latitude when repeated adding overshoots it by a rounding
    // error. The defaults give 31 latitudes, so 13 offsets make 403 points.
    for (double lat = -maxLat; lat <= maxLat + 1e-9; lat += step)
        for (double d : offsets) points.push_back({lat, meridian + d});
    return points;
}

// Includes both ends, with the same slack as Grid: -3 to 3 by 0.5 gives 13 values.
std::vector<double> Range(double from, double to, double step) {
    std::vector<double> v;
    for (double x = from; x <= to + 1e-9; x += step) v.push_back(x);
    return v;
}

// One published datum each: the ellipsoid (a, f as text, so both sides read the same
// digits), its seven parameters to WGS-84 in the coordinate-frame convention, and a
// Transverse Mercator grid used on it.
struct Datum {
    const char* name;
    std::string a, f;
    // Scale in parts per million, rotations in arc-seconds, shifts in metres, declared in the
    // order in which the datum block lists them.
    double ppm, rx, ry, rz, tx, ty, tz;
    std::string tm;  // central meridian, origin latitude, scale, false easting, false northing
    double lat0, lat1, lon0, lon1;  // area of use for the chain test (within 3 deg of the meridian)

    // Writes the nine numbers of a datum block: a, f, scale, three rotations, three shifts. Two
    // such blocks joined by a space, source first, describe a datum change.
    std::string Block() const {
        std::ostringstream s;
        s << a << ' ' << f;
        for (double v : {ppm, rx, ry, rz, tx, ty, tz}) s << ' ' << FormatGeneral(v);
        return s.str();
    }
    // The coordinate-frame convention fixes the sign of the rotations; the other convention would
    // turn them the opposite way. The exact option makes PROJ use the full rotation matrix instead
    // of the small-angle form. Seventeen significant digits carry a double over without loss.
    QString HelmertArgs() const {
        return QStringLiteral("+proj=helmert +convention=coordinate_frame +exact +x=%1 +y=%2 +z=%3 "
                              "+rx=%4 +ry=%5 +rz=%6 +s=%7")
            .arg(tx, 0, 'g', 17).arg(ty, 0, 'g', 17).arg(tz, 0, 'g', 17)
            .arg(rx, 0, 'g', 17).arg(ry, 0, 'g', 17).arg(rz, 0, 'g', 17).arg(ppm, 0, 'g', 17);
    }
    QString Ellipsoid() const {
        return QStringLiteral("+a=%1 +f=%2").arg(QString::fromStdString(a), QString::fromStdString(f));
    }
    // Takes the grid text apart by position, so tm must hold its five numbers in the order given
    // at the field.
    QString TmArgs() const {
        const auto t = Numbers(tm);
        return QStringLiteral("+proj=tmerc +lon_0=%1 +lat_0=%2 +k=%3 +x_0=%4 +y_0=%5 ")
                   .arg(t[0], 0, 'g', 17).arg(t[1], 0, 'g', 17).arg(t[2], 0, 'g', 17)
                   .arg(t[3], 0, 'g', 17).arg(t[4], 0, 'g', 17) +
               Ellipsoid();
    }
};

// The initialisers are positional: after the grid text come the latitude and longitude limits of
// the chain test. They stay within 3 degrees of the central meridian: ED50 reaches 2.5 degrees
// from 27 E, OSGB36 2.9 degrees from 2 W.
std::vector<Datum> Datums() {
    // ED50 (International 1924) with a North Sea seven-parameter set, on UTM zone 35.
    Datum ed50{"ED50", "6378388", FormatGeneral(1 / 297.0), -3.52, -0.893, -0.921, 0.917,
               -116.641, -56.931, -110.559, "27 0 0.9996 500000 0", 36, 42, 24.5, 29.5};
    // OSGB36 (Airy 1830) with the published OSGB36 -> WGS-84 set, on the British National Grid.
    Datum osgb{"OSGB36", "6377563.396", FormatGeneral(1 / 299.3249646), -20.489, -0.15, -0.247,
               -0.842, 446.448, -125.157, 542.06, "-2 49 0.9996012717 400000 -100000", 50, 58,
               -4.9, 0.9};
    return {ed50, osgb};
}

// One line per point with the four columns cct reads: longitude, latitude, height and time, the
// last fixed at 0.
std::string CctLines(const std::vector<LatLon>& points, double h = 0) {
    std::string input;
    for (const auto& p : points)
        input += FormatGeneral(p.lon) + " " + FormatGeneral(p.lat) + " " + FormatGeneral(h) + " 0\n";
    return input;
}

}  // namespace

TEST(GeodesyPeer, GeodeticToGeocentricAndBack) {
    for (const Datum& d : Datums()) {
        const double a = std::stod(d.a), f = std::stod(d.f);
        // The step of 7.5 lands on both poles, and longitudes stop at 170 so that the meridian at
        // 180 is not taken twice: 25 latitudes by 36 longitudes, 900 points.
        const auto points = Grid(0, Range(-180, 170, 10), 90, 7.5);
        for (double h : {-1500.0, 0.0, 25000.0}) {
            const auto peer = RunCct(QStringLiteral("+proj=cart ") + d.Ellipsoid(), CctLines(points, h));
            ASSERT_TRUE(peer.ok) << peer.error.toStdString();
            ASSERT_EQ(peer.rows.size(), points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                const auto ours = Numbers(GeodeticToGeocentric(points[i].lat, points[i].lon, h, a, f));
                ASSERT_EQ(ours.size(), 3u);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], peer.rows[i][k], 1e-4) << d.name << " " << i;
            }
            // Back: PROJ's inverse of our geocentric point against our numeric core (1e-9 deg)
            // and the text (its last decimal).
            std::string xyzInput;
            // The way back starts from PROJ's own forward rows on both sides, so an error in our
            // forward result cannot hide or cause one in the inverse.
            for (const auto& row : peer.rows)
                xyzInput += FormatGeneral(row[0]) + " " + FormatGeneral(row[1]) + " " + FormatGeneral(row[2]) + " 0\n";
            const auto back = RunCct(QStringLiteral("+proj=cart ") + d.Ellipsoid(), xyzInput, 12, true);
            ASSERT_TRUE(back.ok) << back.error.toStdString();
            const nvs::geodesy::Ellipsoid ellipsoid(a, f);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const auto& row = peer.rows[i];
                double lat, lon, hh;
                const auto r = ellipsoid.ToGeodetic(row[0], row[1], row[2], lat, lon, hh);
                // Polar is accepted only at the north pole, where PROJ must say 90 and the text
                // routine answers with an empty string. The south pole has to return Ok and passes
                // through the checks below.
                if (r == nvs::geodesy::Ellipsoid::GeodeticResult::Polar) {
                    EXPECT_NEAR(back.rows[i][1], 90, 1e-9);
                    EXPECT_EQ(GeocentricToGeodetic(row[0], row[1], row[2], a, f), "");
                    continue;
                }
                ASSERT_EQ(r, nvs::geodesy::Ellipsoid::GeodeticResult::Ok) << i;
                EXPECT_NEAR(lat * 180 / kPi, back.rows[i][1], 1e-9) << d.name << " " << i;
                // Longitude means nothing at a pole, so it is skipped there. Elsewhere the
                // remainder by 360 makes -180 and 180 count as equal.
                if (std::fabs(points[i].lat) < 90)
                    EXPECT_NEAR(std::remainder(lon * 180 / kPi - back.rows[i][0], 360), 0, 1e-9) << i;
                EXPECT_NEAR(hh, back.rows[i][2], 1e-4) << d.name << " " << i;
                const auto text = Numbers(GeocentricToGeodetic(row[0], row[1], row[2], a, f));
                ASSERT_EQ(text.size(), 3u);
                // The text has 8 decimals for the latitude and 2 for the height, so half a unit of
                // the last decimal is added to the numeric tolerance.
                EXPECT_NEAR(text[0], back.rows[i][1], 0.5e-8 + 1e-9);
                EXPECT_NEAR(text[2], back.rows[i][2], 0.005 + 1e-4);
            }
        }
    }
}

// Checks the seven-parameter shift alone, on 108 geocentric points at a height of 123.456 m. The
// points come from the WGS-84 ellipsoid for both datums and both directions, since the shift works
// on plain coordinates and needs only points of realistic size.
TEST(GeodesyPeer, HelmertBothDirections) {
    for (const Datum& d : Datums()) {
        const auto points = Grid(0, Range(-180, 150, 30), 80, 20);
        std::string input;
        std::vector<std::string> xyz;
        for (const auto& p : points) {
            const std::string g = GeodeticToGeocentric(p.lat, p.lon, 123.456, 6378137, 0.0033528106647474);
            const auto v = Numbers(g);
            // Written once and handed to both sides, so they start from identical digits.
            xyz.push_back(FormatGeneral(v[0]) + " " + FormatGeneral(v[1]) + " " + FormatGeneral(v[2]));
            input += xyz.back() + " 0\n";
        }
        // Starts with a space so that it can be appended directly to a point.
        const std::string params = [&] {
            std::string s;
            for (double v : {d.ppm, d.rx, d.ry, d.rz, d.tx, d.ty, d.tz}) s += " " + FormatGeneral(v);
            return s;
        }();
        // The parameters lead from the local datum to WGS-84: "WGS" applies them as PROJ does
        // forward, "Local" undoes them as PROJ does with the inverse flag.
        for (bool inverse : {false, true}) {
            const auto peer = RunCct(d.HelmertArgs(), input, 9, inverse);
            ASSERT_TRUE(peer.ok) << peer.error.toStdString();
            ASSERT_EQ(peer.rows.size(), points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                const auto ours = Numbers(HelmertTransform(inverse ? "Local" : "WGS", xyz[i] + params));
                ASSERT_EQ(ours.size(), 3u);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(ours[k], peer.rows[i][k], 1e-4) << d.name << (inverse ? " inverse " : " forward ") << i;
            }
        }
    }
}

// Holds the projection to 1 mm per axis against PROJ, and to 1 mm for the way there and back, up
// to 3 degrees from the meridian.
TEST(GeodesyPeer, TransverseMercatorNearTheMeridian) {
    const std::string tm = "27 0 0.9996 500000 0";
    // The same ellipsoid stands in both halves of the pair, so the projection is measured without
    // a change of ellipsoid.
    const std::string pair = kWgsA + " " + kWgsF + " " + kWgsA + " " + kWgsF;
    const QString projArgs = QStringLiteral("+proj=tmerc +lon_0=27 +lat_0=0 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 +f=0.0033528106647474");
    const auto points = Grid(27, Range(-3, 3, 0.5));
    const auto peer = RunCct(projArgs, CctLines(points), 6);
    ASSERT_TRUE(peer.ok) << peer.error.toStdString();
    ASSERT_EQ(peer.rows.size(), points.size());
    double worst = 0, worstRoundTrip = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Ten decimals of a degree are about 0.01 mm on the ground, far below the tolerance.
        const std::string pointText = FormatFixed(points[i].lat, 10) + " " + FormatFixed(points[i].lon, 10);
        const std::string grid = TmGeodeticToGrid(pointText, tm, pair);
        const auto g = Numbers(grid);
        ASSERT_EQ(g.size(), 2u) << grid;
        const double de = g[0] - peer.rows[i][0], dn = g[1] - peer.rows[i][1];
        worst = std::max(worst, std::hypot(de, dn));
        EXPECT_NEAR(g[0], peer.rows[i][0], 1e-3) << pointText;
        EXPECT_NEAR(g[1], peer.rows[i][1], 1e-3) << pointText;

        // The inverse reads the grid text as it was written, so the round trip includes the
        // rounding of that text.
        const auto back = Numbers(TmGridToGeodetic(grid, tm, pair));
        ASSERT_EQ(back.size(), 2u);
        // Turns degrees into metres on a sphere of the equatorial radius, with longitude shortened
        // by the cosine of the latitude. A difference of 1e-8 degree is about 1.1 mm.
        const double dLat = (back[0] - points[i].lat) * kPi / 180 * 6378137;
        const double dLon = (back[1] - points[i].lon) * kPi / 180 * 6378137 * std::cos(points[i].lat * kPi / 180);
        worstRoundTrip = std::max(worstRoundTrip, std::hypot(dLat, dLon));
        EXPECT_LT(std::hypot(dLat, dLon), 1e-3) << pointText;
    }
    // Puts the figure into the test report as well, so the margin below the limit can be followed
    // when the test passes.
    RecordProperty("worst_mm_within_3deg", std::to_string(worst * 1000));
    std::cout << "TM within 3 deg: worst difference to PROJ " << worst * 1000 << " mm, round trip "
              << worstRoundTrip * 1000 << " mm\n";
}

// Measures without a limit: the series lose accuracy away from the meridian, and the size of that
// loss is recorded, not judged. The test fails only when the peer fails, row counts differ or an
// answer is not two numbers.
TEST(GeodesyPeer, TransverseMercatorDriftAtSixDegreesIsReported) {
    const std::string tm = "27 0 0.9996 500000 0";
    const std::string pair = kWgsA + " " + kWgsF + " " + kWgsA + " " + kWgsF;
    const QString projArgs = QStringLiteral("+proj=tmerc +lon_0=27 +lat_0=0 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 +f=0.0033528106647474");
    const auto points = Grid(27, {-6, 6});
    const auto peer = RunCct(projArgs, CctLines(points), 6);
    ASSERT_TRUE(peer.ok) << peer.error.toStdString();
    ASSERT_EQ(peer.rows.size(), points.size());
    double worst = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto g = Numbers(TmGeodeticToGrid(FormatFixed(points[i].lat, 10) + " " + FormatFixed(points[i].lon, 10), tm, pair));
        ASSERT_EQ(g.size(), 2u);
        worst = std::max(worst, std::hypot(g[0] - peer.rows[i][0], g[1] - peer.rows[i][1]));
    }
    RecordProperty("worst_mm_at_6deg", std::to_string(worst * 1000));
    std::cout << "TM at 6 deg from the meridian: worst difference to PROJ " << worst * 1000 << " mm\n";
}

// Uses proj with -V, which prints a block of factors for each point, because the cct rows hold
// coordinates only. The input needs just longitude and latitude.
TEST(GeodesyPeer, GridConvergenceAgainstProjMeridianConvergence) {
    const double a = 6378137, f = 0.0033528106647474;
    const auto points = Grid(27, Range(-3, 3, 1));
    std::string input;
    for (const auto& p : points) input += FormatGeneral(p.lon) + " " + FormatGeneral(p.lat) + "\n";
    const auto peer = RunPeer(QStringLiteral("proj"),
                              QStringList{QStringLiteral("-V"), QStringLiteral("+proj=tmerc"), QStringLiteral("+lon_0=27"),
                                          QStringLiteral("+k=0.9996"), QStringLiteral("+x_0=500000"),
                                          QStringLiteral("+a=6378137"), QStringLiteral("+f=0.0033528106647474")},
                              input);
    ASSERT_TRUE(peer.ok) << peer.error.toStdString();
    std::vector<double> convergence;
    // Takes the decimal degrees in square brackets on the Convergence line and passes over the
    // degrees-minutes form before them. One match is expected per point; the count check below
    // catches a lost line that would shift the pairs.
    const QRegularExpression re(QStringLiteral("^Convergence.*\\[\\s*(\\S+)\\s*\\]"));
    for (const QString& line : peer.lines) {
        const auto m = re.match(line);
        if (m.hasMatch()) convergence.push_back(m.captured(1).toDouble());
    }
    ASSERT_EQ(convergence.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double ours = TmPointFactor("GrdConv", a, f, points[i].lat, points[i].lon, 27, 0, 0.9996, 500000, 0);
        // Same size; ours is negative east of the meridian in the north, where PROJ's is positive.
        EXPECT_NEAR(ours, -convergence[i], 1e-5) << points[i].lat << " " << points[i].lon;
        // The convergence is zero on the central meridian and on the equator, so neither has a
        // sign to test. At 28 E and 45 N ours is about -0.707 degree; at 45 S it is +0.707.
        const double east = points[i].lon - 27;
        if (east != 0 && points[i].lat != 0) {
            EXPECT_EQ(ours < 0, (east > 0) == (points[i].lat > 0)) << points[i].lat << " " << points[i].lon;
        }
    }
}

namespace {

// One projection for both sides. With one parallel, lat0 is also the standard parallel and lat1
// and lat2 are ignored; with two, k0 is ignored.
struct LccCase {
    const char* name;
    bool twoParallels;
    double a, f;
    // Must name the same ellipsoid as a and f: PROJ gets this text, our setters get the numbers.
    const char* ellipsoidArgs;
    double lat0, lon0, lat1, lat2, k0, fe, fn;  // degrees
};

QString LccArgs(const LccCase& c) {
    QString s = QStringLiteral("+proj=lcc +lat_0=%1 +lon_0=%2 +x_0=%3 +y_0=%4 ")
                    .arg(c.lat0, 0, 'g', 17).arg(c.lon0, 0, 'g', 17).arg(c.fe, 0, 'g', 17).arg(c.fn, 0, 'g', 17);
    // PROJ takes the one-parallel form as lat_1 equal to the origin latitude plus a scale k_0; the
    // two-parallel form has no scale of its own.
    if (c.twoParallels)
        s += QStringLiteral("+lat_1=%1 +lat_2=%2 ").arg(c.lat1, 0, 'g', 17).arg(c.lat2, 0, 'g', 17);
    else
        s += QStringLiteral("+lat_1=%1 +k_0=%2 ").arg(c.lat0, 0, 'g', 17).arg(c.k0, 0, 'g', 17);
    return s + QString::fromLatin1(c.ellipsoidArgs);
}

// The Lambert functions work in radians, while the cases and PROJ's rows are in degrees.
double Rad(double d) { return d * kPi / 180; }

}  // namespace

TEST(GeodesyPeer, LambertBothVariantsBothDirections) {
    const LccCase cases[] = {
        {"1SP WGS-84", false, 6378137, 1 / 298.257223563, "+ellps=WGS84", 39, 35, 0, 0, 1, 500000, 0},
        {"1SP scaled, International", false, 6378388, 1 / 297.0, "+a=6378388 +rf=297", 46.8, 2.337229166667, 0, 0,
         0.99987742, 600000, 2200000},
        {"2SP WGS-84", true, 6378137, 1 / 298.257223563, "+ellps=WGS84", 38, 35, 36, 42, 1, 500000, 0},
        {"2SP southern", true, 6378137, 1 / 298.257223563, "+ellps=WGS84", -32, 135, -28, -36, 1, 1000000, 2000000},
    };
    for (const LccCase& c : cases) {
        // Starts from the defaults so that a setter refusing its input cannot leave the previous
        // case in force and let its numbers pass for this one.
        LambertModuleState() = LambertState{};
        if (c.twoParallels)
            LccSetParameters2SP(c.a, c.f, Rad(c.lat0), Rad(c.lon0), Rad(c.lat1), Rad(c.lat2), c.fe, c.fn);
        else
            LccSetParameters1SP(c.a, c.f, Rad(c.lat0), Rad(c.lon0), c.fe, c.fn, c.k0);
        // 81 points, up to 8 degrees from the origin in both directions.
        std::vector<LatLon> points;
        for (double dLat = -8; dLat <= 8; dLat += 2)
            for (double dLon = -8; dLon <= 8; dLon += 2) points.push_back({c.lat0 + dLat, c.lon0 + dLon});
        const auto peer = RunCct(LccArgs(c), CctLines(points), 9);
        ASSERT_TRUE(peer.ok) << peer.error.toStdString();
        ASSERT_EQ(peer.rows.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            double e = 0, n = 0;
            const int bits = c.twoParallels ? LccGeodeticToGrid2SP(Rad(points[i].lat), Rad(points[i].lon), &e, &n)
                                            : LccGeodeticToGrid1SP(Rad(points[i].lat), Rad(points[i].lon), &e, &n);
            ASSERT_EQ(bits, 0) << c.name;
            EXPECT_NEAR(e, peer.rows[i][0], 1e-4) << c.name << " " << points[i].lat << " " << points[i].lon;
            EXPECT_NEAR(n, peer.rows[i][1], 1e-4) << c.name << " " << points[i].lat << " " << points[i].lon;
            // Inverse from PROJ's grid point.
            double lat = 0, lon = 0;
            // Starts from PROJ's easting and northing, which keeps the inverse check independent
            // of our forward result.
            const int back = c.twoParallels ? LccGridToGeodetic2SP(peer.rows[i][0], peer.rows[i][1], &lat, &lon)
                                            : LccGridToGeodetic1SP(peer.rows[i][0], peer.rows[i][1], &lat, &lon);
            ASSERT_EQ(back, 0) << c.name;
            // Radians times the semi-major axis give metres, so 1e-4 m allows about 1.6e-11 rad.
            EXPECT_NEAR((lat - Rad(points[i].lat)) * c.a, 0, 1e-4) << c.name;
            EXPECT_NEAR((lon - Rad(points[i].lon)) * c.a * std::cos(lat), 0, 1e-4) << c.name;
        }
        // And PROJ's inverse of grid points near the origin against ours.
        std::string gridInput;
        std::vector<std::pair<double, double>> grid;
        // 49 grid points up to 300 km from the false origin on each axis. Here the input is round
        // in the grid, and PROJ supplies the expected angles.
        for (double de = -300000; de <= 300000; de += 100000)
            for (double dn = -300000; dn <= 300000; dn += 100000) {
                grid.push_back({c.fe + de, c.fn + dn});
                gridInput += FormatGeneral(c.fe + de) + " " + FormatGeneral(c.fn + dn) + " 0 0\n";
            }
        const auto inv = RunCct(LccArgs(c), gridInput, 13, true);
        ASSERT_TRUE(inv.ok) << inv.error.toStdString();
        ASSERT_EQ(inv.rows.size(), grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            double lat = 0, lon = 0;
            const int back = c.twoParallels ? LccGridToGeodetic2SP(grid[i].first, grid[i].second, &lat, &lon)
                                            : LccGridToGeodetic1SP(grid[i].first, grid[i].second, &lat, &lon);
            ASSERT_EQ(back, 0);
            // PROJ's inverse rows hold longitude first, in degrees.
            EXPECT_NEAR((lat - Rad(inv.rows[i][1])) * c.a, 0, 1e-4) << c.name << " " << i;
            EXPECT_NEAR((lon - Rad(inv.rows[i][0])) * c.a * std::cos(lat), 0, 1e-4) << c.name << " " << i;
        }
    }
    // Leaves the defaults behind for tests in the same process that rely on the initial state.
    LambertModuleState() = LambertState{};
}

// WGS-84 -> local datum -> grid as the map timer runs it, and the way back, against the PROJ
// pipeline doing the same.
TEST(GeodesyPeer, FullChainOnNationalDatums) {
    for (const Datum& d : Datums()) {
        const std::string wgs(Wgs84DatumBlock);
        // Source block first, target second; the ellipsoid pairs below follow the same order and
        // must be swapped together with the blocks.
        const std::string toLocal = wgs + " " + d.Block();
        const std::string toWgs = d.Block() + " " + wgs;
        const std::string pairForward = std::string(Wgs84EllipsoidText) + " " + d.a + " " + d.f;
        const std::string pairInverse = d.a + " " + d.f + " " + std::string(Wgs84EllipsoidText);
        // Geodetic to geocentric on WGS-84, the shift undone because its parameters lead towards
        // WGS-84, back to geodetic on the local ellipsoid, then the grid. Running the whole
        // pipeline inverted gives the way back.
        const QString pipeline = QStringLiteral("+proj=pipeline +step +proj=cart +ellps=WGS84 +step +inv ") +
                                 d.HelmertArgs() + QStringLiteral(" +step +inv +proj=cart ") + d.Ellipsoid() +
                                 QStringLiteral(" +step ") + d.TmArgs();
        std::vector<LatLon> points;
        for (double lat = d.lat0; lat <= d.lat1 + 1e-9; lat += 0.75)
            for (double lon = d.lon0; lon <= d.lon1 + 1e-9; lon += 0.6) points.push_back({lat, lon});
        const auto peer = RunCct(pipeline, CctLines(points), 6);
        ASSERT_TRUE(peer.ok) << peer.error.toStdString();
        ASSERT_EQ(peer.rows.size(), points.size());
        double worst = 0;
        std::string gridInput;
        std::vector<std::string> grids;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The point text has no height; PROJ is given height 0 for the same point.
            const std::string point = FormatFixed(points[i].lat, 10) + " " + FormatFixed(points[i].lon, 10);
            const std::string grid = GeodeticToGrid(point, toLocal, d.tm, pairForward);
            const auto g = Numbers(grid);
            ASSERT_EQ(g.size(), 2u) << d.name << " " << point << " -> " << grid;
            worst = std::max(worst, std::hypot(g[0] - peer.rows[i][0], g[1] - peer.rows[i][1]));
            // The shift's result carries 8 decimals of a degree (up to 0.56 mm) before the projection.
            EXPECT_NEAR(g[0], peer.rows[i][0], 1.5e-3) << d.name << " " << point;
            EXPECT_NEAR(g[1], peer.rows[i][1], 1.5e-3) << d.name << " " << point;
            // Our own grid texts become the input of both inverses. With height 0 entered on the
            // local side, this compares two ways back from the same grid point and not a return to
            // the starting points.
            grids.push_back(grid);
            gridInput += grid + " 0 0\n";
        }
        std::cout << d.name << " chain: worst difference to PROJ " << worst * 1000 << " mm\n";
        const auto inv = RunCct(pipeline, gridInput, 12, true);
        ASSERT_TRUE(inv.ok) << inv.error.toStdString();
        ASSERT_EQ(inv.rows.size(), grids.size());
        for (std::size_t i = 0; i < grids.size(); ++i) {
            const auto ll = Numbers(GridToLatLonText(grids[i], toWgs, d.tm, pairInverse));
            ASSERT_EQ(ll.size(), 2u) << d.name << " " << grids[i];
            // Our text gives latitude first, PROJ's row longitude first. The differences become
            // metres, so one limit of 1.5 mm covers both axes together.
            const double dLat = (ll[0] - inv.rows[i][1]) * kPi / 180 * 6378137;
            const double dLon = (ll[1] - inv.rows[i][0]) * kPi / 180 * 6378137 * std::cos(ll[0] * kPi / 180);
            EXPECT_LT(std::hypot(dLat, dLon), 1.5e-3) << d.name << " " << grids[i];
        }
    }
}
