// The position road without a window: projection against PROJ, sentence handling, the sensor
// points' sentences, track decisions and sensor log names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "foundation/GeodesyPeer.h"
#include "foundation/geodesy/LambertConformalConic.h"
#include "navigation/GridProjector.h"
#include "navigation/PositionPipeline.h"
#include "navigation/TrackRecorder.h"
#include "gnss/NmeaSentence.h"
#include "support/PtyPort.h"
#include "support/LocalDatum.h"

namespace {

using nvs::GeodeticTexts;
using nvs::GridProjector;
using nvs::PositionPipeline;

// The shared local datum with the Lambert parameters filled in too.
GeodeticTexts LocalDatum() {
    // Lambert texts are filled in but not selected here. A test switches to Lambert with
    // useLambert, so the same values serve every projection and only one flag or field differs
    // between cases.
    nvs::GeodeticTexts t = nvs::test::LocalDatum();
    t.lccParallel1 = "40";
    t.lccParallel2 = "42";
    t.lccScale = "0.99987";
    t.lccOriginLatitude = "41";
    t.lccCentralMeridian = "28";
    t.lccFalseEasting = "1000000";
    t.lccFalseNorthing = "500000";
    return t;
}

// PROJ: WGS-84 to the local datum by the inverse of the datum's coordinate-frame shift to
// WGS-84, then the projection on the local ellipsoid.
QString PeerPipeline(const QString& projection) {
    // The projection argument carries no ellipsoid. The local one (a=6378388, rf=297) is appended
    // at the end and also stands in the last cart step, so both places must change together. The
    // shift figures must equal those of the shared local datum, or every comparison drifts by the
    // difference.
    return QStringLiteral(
               "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=WGS84 "
               "+step +inv +proj=helmert +x=-87 +y=-98 +z=-121 +rx=0.5 +ry=-0.3 +rz=0.8 +s=1.2 "
               "+convention=coordinate_frame +exact +step +inv +proj=cart +a=6378388 +rf=297 +step ") +
           projection + QStringLiteral(" +a=6378388 +rf=297");
}

struct Point {
    double lat, lon;
};
// The points lie on both sides of the central meridians in use, 27 for Transverse Mercator and 28
// for Lambert. The last one sits at longitude 27 itself, and 42.25 is north of the upper standard
// parallel.
const Point kPoints[] = {{41.0123456789, 28.9876543210}, {40.5, 26.2}, {42.25, 29.75}, {41.7, 27.0}};

// Runs the same points through the projector and through PROJ and compares them pair by pair. A
// failed ASSERT leaves only this helper, so the calling test still goes on to its next projection;
// the trace name tells which one failed.
void ExpectMatchesPeer(const char* name, const GeodeticTexts& t, const QString& projection) {
    SCOPED_TRACE(name);
    GridProjector p;
    // Setup returns the reason it refused the texts, and an empty string means it accepted them.
    ASSERT_EQ(p.Setup(t), "");
    std::string input;
    for (const Point& q : kPoints) {
        char line[96];
        // PROJ's pipeline wants longitude before latitude, the reverse of Forward, followed by
        // height and time, both zero. Ten decimals of a degree are about a hundredth of a
        // millimetre, well under the tolerance below.
        std::snprintf(line, sizeof line, "%.10f %.10f 0 0\n", q.lon, q.lat);
        input += line;
    }
    const nvs::test::PeerResult peer = nvs::test::RunCct(PeerPipeline(projection), input, 6);
    ASSERT_TRUE(peer.ok) << peer.error.toStdString();
    // The loop indexes the peer's rows by point number, so a missing row has to stop the helper
    // here.
    ASSERT_EQ(peer.rows.size(), std::size(kPoints));
    for (size_t i = 0; i < std::size(kPoints); ++i) {
        const auto g = p.Forward(kPoints[i].lat, kPoints[i].lon);
        ASSERT_TRUE(g.has_value());
        EXPECT_NEAR(g->easting, peer.rows[i][0], 0.001) << i;
        EXPECT_NEAR(g->northing, peer.rows[i][1], 0.001) << i;
        // And back through the local ellipsoid and the inverse shift.
        const auto back = p.Inverse(g->easting, g->northing);
        // Inverse gives latitude first and longitude second, so the pair is compared in that
        // order.
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->first, kPoints[i].lat, 5e-9);  // half a millimetre
        EXPECT_NEAR(back->second, kPoints[i].lon, 5e-9);
    }
}

// All three cases share one datum. A failure in all of them points to the shift, a failure in a
// single one to that projection or its parameters.
TEST(GridProjector, AgreesWithProjWithinAMillimetre) {
    GeodeticTexts tm = LocalDatum();
    ExpectMatchesPeer("Transverse Mercator", tm,
                      QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=27 +k=0.9996 +x_0=500000 +y_0=0"));
    // The PROJ string has no scale although lccScale is filled in: with two parallels the scale
    // must be ignored. If 0.99987 were applied, the point at longitude 26.2, some 150 km from the
    // origin, would be off by about 20 m.
    GeodeticTexts two = LocalDatum();
    two.useLambert = true;
    ExpectMatchesPeer("Lambert, two parallels", two,
                      QStringLiteral("+proj=lcc +lat_1=40 +lat_2=42 +lat_0=41 +lon_0=28 +x_0=1000000 +y_0=500000"));
    // Here the origin latitude 41 is the one standard parallel and the scale 0.99987 counts. The
    // texts 40 and 42 are still filled in and must have no effect.
    GeodeticTexts one = LocalDatum();
    one.useLambert = true;
    one.lambertOneParallel = true;
    ExpectMatchesPeer("Lambert, one parallel", one,
                      QStringLiteral("+proj=lcc +lat_1=41 +lat_0=41 +lon_0=28 +k_0=0.99987 +x_0=1000000 +y_0=500000"));
}

TEST(GridProjector, LambertParametersAreSetBeforeConvertingEvenWhenSomeoneElseChangedThem) {
    GeodeticTexts t = LocalDatum();
    t.useLambert = true;
    GridProjector p;
    ASSERT_EQ(p.Setup(t), "");
    // This result is the reference, taken before the shared parameters are disturbed.
    const auto first = p.Forward(41.2, 28.3);
    ASSERT_TRUE(first);
    // Another user of the module-wide Lambert state (the tile painter, an export) moves it.
    nvs::LccSetParameters2SP(6378137.0, 0.0033528106647474, 0.5, 0.1, 0.6, 0.7, 0, 0);
    // There is no new Setup in between, so Forward itself has to put this projector's parameters
    // back before it converts. With the foreign ones still loaded, the result would belong to
    // another cone and origin.
    const auto again = p.Forward(41.2, 28.3);
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->easting, first->easting);
    EXPECT_DOUBLE_EQ(again->northing, first->northing);
}

TEST(GridProjector, HalfTypedTextsMakeItUnusableWithAReason) {
    struct Case {
        const char* name;
        // A pointer to member lets each row spoil exactly one text of an otherwise valid datum, so
        // the reason can only come from that field.
        std::string GeodeticTexts::*field;
        const char* text;
        const char* reasonStart;
    };
    // The three rows fail in different ways: "2-" is not a whole number text, the empty text must
    // not count as zero, and 297 is a proper number but impossible as a flattening, which is about
    // 0.00337 for this ellipsoid.
    const Case cases[] = {
        {"central meridian half typed", &GeodeticTexts::centralMeridian, "2-", "Central meridian"},
        {"empty shift", &GeodeticTexts::shiftX, "", "X shift"},
        {"inverse flattening typed as flattening", &GeodeticTexts::flattening, "297", "The local ellipsoid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeodeticTexts t = LocalDatum();
        t.*c.field = c.text;
        GridProjector p;
        // Searching with rfind from position 0 is a starts-with test: the reason must open with
        // the field's name, while the rest of its wording is free.
        EXPECT_EQ(p.Setup(t).rfind(c.reasonStart, 0), 0u) << p.Reason();
        EXPECT_FALSE(p.Usable());
        EXPECT_FALSE(p.Forward(41, 28).has_value());
        // Corrected: usable again.
        EXPECT_EQ(p.Setup(LocalDatum()), "");
        // The same projector is used again on purpose: an earlier refusal must not stick once the
        // texts are right.
        EXPECT_TRUE(p.Forward(41, 28).has_value());
    }
    // Each parallel is valid by itself; only the pair is impossible. The cone constant for 41 and
    // -41 is zero, and the Lambert formulas divide by it, so Setup has to refuse the combination.
    GeodeticTexts lambert = LocalDatum();
    lambert.useLambert = true;
    lambert.lccParallel1 = "41";
    lambert.lccParallel2 = "-41";  // each other's negative: no cone
    GridProjector p;
    EXPECT_FALSE(p.Setup(lambert).empty());
}

std::string Gga(const std::string& time, const std::string& lat, const std::string& ns, const std::string& lon,
                const std::string& ew, const std::string& q, const std::string& alt = "12.5",
                const std::string& sep = "36.1") {
    // The checksum is computed over whatever fields were passed, however wrong. A sentence with
    // latitude 95 therefore arrives with a valid checksum and has to be rejected for its content.
    return nvs::test::WithChecksum("GPGGA," + time + "," + lat + "," + ns + "," + lon + "," + ew + "," + q + ",12,0.8," +
                                   alt + ",M," + sep + ",M,,");
}

// The rows are one conversation with a single pipeline, so their order matters and each expects
// what earlier rows left behind. The speed of 5.5 from the first RMC, for example, must survive
// the row with -3. Inserting or moving a row changes the expectations after it.
TEST(PositionPipeline, SentencesTable) {
    struct Case {
        const char* name;
        std::string line;
        nvs::LineResult::Kind kind;
        bool fixValid;
        double speed, heading;
        const char* time;
    };
    // The time follows GGA sentences only: the RMC of 12:35:20 leaves 12:35:19 in place. A GGA
    // with a readable time moves it even when the position is refused, as latitude 95 does with
    // 12:35:22, while an impossible or empty time keeps the previous one.
    const Case cases[] = {
        {"valid RTK fix", Gga("123519.00", "4100.000", "N", "02900.000", "E", "4"), nvs::LineResult::Kind::Fix, true, 0, 1e-9,
         "12:35:19"},
        {"heading", nvs::test::WithChecksum("HEHDT,123.4,T"), nvs::LineResult::Kind::Heading, true, 0, 123.4, "12:35:19"},
        {"empty heading keeps it", nvs::test::WithChecksum("HEHDT,,T"), nvs::LineResult::Kind::Other, true, 0, 123.4,
         "12:35:19"},
        {"RMC speed", nvs::test::WithChecksum("GPRMC,123520.00,A,4100.000,N,02900.000,E,5.5,45.0,121226,,,A"),
         nvs::LineResult::Kind::Speed, true, 5.5, 123.4, "12:35:19"},
        {"RMC speed -3 is impossible and kept out",
         nvs::test::WithChecksum("GPRMC,123520.00,A,4100.000,N,02900.000,E,-3,45.0,121226,,,A"),
         nvs::LineResult::Kind::Speed, true, 5.5, 123.4, "12:35:19"},
        {"VTG speed", nvs::test::WithChecksum("GPVTG,45.0,T,,M,4.2,N,7.8,K,A"), nvs::LineResult::Kind::Speed, true, 4.2,
         123.4, "12:35:19"},
        {"RMC with empty speed means standing", nvs::test::WithChecksum("GPRMC,123521.00,A,4100.000,N,02900.000,E,,,121226,,,A"),
         nvs::LineResult::Kind::Speed, true, 0, 123.4, "12:35:19"},
        {"bad checksum ignored", "$GPHDT,200.0,T*00", nvs::LineResult::Kind::Other, true, 0, 123.4, "12:35:19"},
        {"latitude 95", Gga("123522.00", "9500.000", "N", "02900.000", "E", "1"), nvs::LineResult::Kind::NoFix, false, 0,
         123.4, "12:35:22"},
        {"time 25:61", Gga("256100.00", "4100.000", "N", "02900.000", "E", "1"), nvs::LineResult::Kind::NoFix, false, 0,
         123.4, "12:35:22"},
        {"back to a fix", Gga("123523.00", "4100.000", "N", "02900.000", "E", "1"), nvs::LineResult::Kind::Fix, true, 0,
         123.4, "12:35:23"},
        {"empty time", Gga("", "4100.000", "N", "02900.000", "E", "1"), nvs::LineResult::Kind::NoFix, false, 0, 123.4,
         "12:35:23"},
        {"empty latitude", Gga("123524.00", "", "", "02900.000", "E", "1"), nvs::LineResult::Kind::NoFix, false, 0, 123.4,
         "12:35:24"},
        {"fix quality 0", Gga("123525.00", "4100.000", "N", "02900.000", "E", "0"), nvs::LineResult::Kind::NoFix, false, 0,
         123.4, "12:35:25"},
        {"minutes of 61", Gga("123526.00", "4161.000", "N", "02900.000", "E", "1"), nvs::LineResult::Kind::NoFix, false, 0,
         123.4, "12:35:26"},
        {"garbage", "$$$,,,**", nvs::LineResult::Kind::Other, false, 0, 123.4, "12:35:26"},
    };
    PositionPipeline p;
    p.Projector().Setup(LocalDatum());
    nvs::PipelineSettings s;
    // One result object serves all rows, so HandleLine must set the kind anew for every line, also
    // for one it ignores.
    nvs::LineResult out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.HandleLine(c.line, s, out);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(p.State().fixValid, c.fixValid);
        EXPECT_DOUBLE_EQ(p.State().speedKnots, c.speed);
        EXPECT_DOUBLE_EQ(p.State().heading, c.heading);
        EXPECT_EQ(p.State().ggaTimeText, c.time);
        // A grid position must exist exactly while the fix is valid; after a refused GGA the last
        // good position may not be handed out.
        EXPECT_EQ(p.CurrentGrid().has_value(), c.fixValid);
    }
}

TEST(PositionPipeline, RtkHeightsComeFromFixedGgaOnly) {
    struct Case {
        const char* name;
        std::string line;
        double elevation, tide;
    };
    // Elevation is altitude plus separation, 545.4 + 46.9 = 592.3, and the tide is that less the
    // antenna height of 2.0, so 590.3. An empty separation adds nothing. The quality 5 row would
    // give 601.0 if it were used, but must leave the second row's values.
    const Case cases[] = {
        {"quality 4 with separation", Gga("123519.00", "4100.000", "N", "02900.000", "E", "4", "545.4", "46.9"), 592.3, 590.3},
        {"quality 4 without separation", Gga("123520.00", "4100.000", "N", "02900.000", "E", "4", "545.4", ""), 545.4, 543.4},
        {"quality 5 keeps them", Gga("123521.00", "4100.000", "N", "02900.000", "E", "5", "600.0", "1.0"), 545.4, 543.4},
    };
    PositionPipeline p;
    p.Projector().Setup(LocalDatum());
    nvs::PipelineSettings s;
    s.antennaHeight = 2.0;
    nvs::LineResult out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.HandleLine(c.line, s, out);
        EXPECT_NEAR(p.State().rtkAntennaElevation, c.elevation, 1e-9);
        EXPECT_NEAR(p.State().rtkTide, c.tide, 1e-9);
    }
}

// Reads the position of a GGA we made: "ddmm.mmmmmm,N,dddmm.mmmmmm,E".
void ReadGga(const std::string& s, double& lat, double& lon, std::string& time, int& q) {
    std::vector<std::string> f;
    // Cutting at the asterisk keeps the checksum out of the last field.
    std::stringstream in(s.substr(0, s.find('*')));
    std::string part;
    while (std::getline(in, part, ',')) f.push_back(part);
    // Index 6, the fix quality, is the highest one read below. On failure only this helper
    // returns, leaving the caller's outputs not fully set.
    ASSERT_GE(f.size(), 7u);
    time = f[1];
    // Latitude has two digits of degrees and longitude three; the rest is minutes. "4112.345678"
    // gives 41 + 12.345678 / 60 = 41.2057613.
    lat = std::stoi(f[2].substr(0, 2)) + std::stod(f[2].substr(2)) / 60.0;
    if (f[3] == "S") lat = -lat;
    lon = std::stoi(f[4].substr(0, 3)) + std::stod(f[4].substr(3)) / 60.0;
    if (f[5] == "W") lon = -lon;
    q = std::stoi(f[6]);
}

TEST(PositionPipeline, SensorPointSentencesUseThisFixAndInvertThroughTheLocalDatum) {
    std::vector<nvs::VesselSensor> sensors(3);
    sensors[0].Name = "Transducer";  // at the antenna
    sensors[1].Name = "bow";
    // OffsetY counts ahead and OffsetX to starboard, as the expected values for heading zero below
    // show.
    sensors[1].OffsetY = 10;
    sensors[2].Name = "x";  // one letter: talker GP
    sensors[2].OffsetX = 5;
    PositionPipeline p;
    ASSERT_EQ(p.Projector().Setup(LocalDatum()), "");
    nvs::PipelineSettings s;
    s.sensors = &sensors;
    s.useGyro = true;
    s.headingCurrent = true;
    s.forwardEnabled = true;
    // The target counts sensors from 1, so 2 selects the one at index 1, the bow.
    s.forwardTarget = 2;
    nvs::LineResult out;
    // The heading has to come before the GGA, because the sensor sentences are built while the GGA
    // is handled. North is chosen so that only the grid's convergence turns the offsets.
    p.HandleLine(nvs::test::WithChecksum("HEHDT,0.0,T"), s, out);
    const std::string gga = Gga("101010.00", "4112.345678", "N", "02854.321098", "E", "5");
    p.HandleLine(gga, s, out);
    ASSERT_EQ(out.sensorCount, 3u);
    const double lat0 = 41 + 12.345678 / 60, lon0 = 28 + 54.321098 / 60;
    const auto grid = p.CurrentGrid();
    ASSERT_TRUE(grid);
    // About 1.9 degrees from the central meridian at latitude 41.2, the convergence is near 1.25
    // degrees. It moves the bow point some 0.22 m sideways, far beyond the 4 mm tolerance, so
    // leaving it out would be noticed.
    const double g = grid->convergence * M_PI / 180.0;
    const double expectE[] = {0, 10 * std::sin(g), 5 * std::cos(g)};
    const double expectN[] = {0, 10 * std::cos(g), -5 * std::sin(g)};
    const char* talkers[] = {"$TRGGA", "$BOGGA", "$GPGGA"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string& sentence = out.sensorSentences[i].sentence;
        EXPECT_EQ(sentence.rfind(talkers[i], 0), 0u) << sentence;
        EXPECT_EQ(nvs::NmeaSentence::CheckChecksum(sentence), nvs::NmeaChecksum::Valid);
        EXPECT_EQ(out.sensorSentences[i].forward, i == 1);
        double lat, lon;
        std::string time;
        int q;
        ReadGga(sentence, lat, lon, time, q);
        EXPECT_EQ(time, "101010.00");  // this GGA's time, not an older one
        EXPECT_EQ(q, 5);
        // Back on the grid: the antenna's position plus the offset, to the sentence's
        // resolution (1e-6 minute is under 2 mm).
        const auto back = p.Projector().Forward(lat, lon);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->easting - grid->easting, expectE[i], 0.004);
        EXPECT_NEAR(back->northing - grid->northing, expectN[i], 0.004);
    }
    // The point at the antenna gives the antenna's own latitude and longitude: no datum
    // shift is left in it.
    double lat, lon;
    std::string time;
    int q;
    ReadGga(out.sensorSentences[0].sentence, lat, lon, time, q);
    // The last printed digit, 1e-6 minute, is 1.7e-8 degree, so this tolerance allows for rounding
    // and little else.
    EXPECT_NEAR(lat, lat0, 2e-8);
    EXPECT_NEAR(lon, lon0, 2e-8);
    // The receiver's own GGA is forwarded only to "all" or "GPS".
    EXPECT_FALSE(out.forwardLine);
}

TEST(PositionPipeline, DegreesAndMinutesRoundBeforeTheCarry) {
    struct Case {
        const char* name;
        double value;
        bool longitude;
        const char* text;
    };
    // In the first row the minutes are 59.9999999994, which print as 60.000000. Splitting off the
    // degrees before rounding would give "1260.000000", no valid latitude; rounding first carries
    // into the degrees and gives 13. The southern row passes a positive value, as the text holds
    // no sign.
    const Case cases[] = {
        {"just below a whole degree", 12.99999999999, false, "1300.000000"},
        {"south 12.5", 12.5, false, "1230.000000"},
        {"longitude zero", 0.0, true, "00000.000000"},
        {"longitude 151.25", 151.25, true, "15115.000000"},
        {"ordinary", 41.2057613, false, "4112.345678"},
    };
    for (const Case& c : cases) {
        std::string s;
        PositionPipeline::AppendDegreesMinutes(s, c.value, c.longitude);
        EXPECT_EQ(s, c.text) << c.name;
    }
    EXPECT_EQ(PositionPipeline::Talker("hydro"), "HY");
    // A name whose first two characters are not both letters, here too short or starting with a
    // slash, falls back to GP.
    EXPECT_EQ(PositionPipeline::Talker("P"), "GP");
    EXPECT_EQ(PositionPipeline::Talker("/x"), "GP");
}

TEST(TrackRecorder, StepsJumpsAndSwitches) {
    nvs::TrackRecorder r;
    using S = nvs::TrackRecorder::Step;
    struct Case {
        const char* name;
        double x, y;
        int sensor;
        double distance;
        S step;
    };
    // The anchor stays put while a step is too short, so 25 is measured from 0; measured from 15
    // it would be 10 m and a slow boat would never draw. A jump does move the anchor: 300 is 25 m
    // from 275, whereas from 25 it would be another jump.
    const Case cases[] = {
        {"first point anchors", 0, 0, -1, 20, S::Anchored},
        {"15 m: nothing yet", 15, 0, -1, 20, S::TooShort},
        {"25 m from the anchor: a segment", 25, 0, -1, 20, S::Segment},
        {"a jump of 250 m is not drawn", 275, 0, -1, 20, S::Jump},
        {"but the track goes on from there", 300, 0, -1, 20, S::Segment},
        {"another tracked point: re-anchored", 400, 0, 1, 20, S::Anchored},
        {"distance 0 never draws", 500, 0, 1, 0, S::TooShort},
    };
    for (const Case& c : cases) EXPECT_EQ(r.Next(c.x, c.y, c.sensor, c.distance), c.step) << c.name;
    // Only quality 4 and 5 have classes of their own. Quality 1 is a valid position for the
    // pipeline, yet the track classes it as NoFix.
    EXPECT_EQ(nvs::FixClassOf(4), nvs::TrackFixClass::Fix);
    EXPECT_EQ(nvs::FixClassOf(5), nvs::TrackFixClass::Float);
    EXPECT_EQ(nvs::FixClassOf(1), nvs::TrackFixClass::NoFix);
}

}  // namespace
