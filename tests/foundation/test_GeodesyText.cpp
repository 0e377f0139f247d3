// The text interface of the datum shift and Transverse Mercator: number forms, the
// documented results, and that the fast numeric path gives the text chain's result.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/geodesy/Ellipsoid.h"
#include "foundation/geodesy/Geodesy.h"
#include "foundation/geodesy/NumberFormat.h"
#include "foundation/geodesy/NumberScanner.h"

using namespace nvs;
using nvs::geodesy::FormatFixed;
using nvs::geodesy::FormatGeneral;
using nvs::geodesy::NumberScanner;

namespace {

// A datum block is nine numbers: semi-major axis, flattening, then seven shift parameters with the
// scale first. A datum text is a source block followed by a target block, eighteen numbers in all,
// and most shift tests below build theirs by joining kWgs with a second block. Results come back
// as text, so the tests take them apart with Numbers when values matter and with Split when the
// exact spelling of a field matters.
const std::string kWgs(Wgs84DatumBlock);
const std::string kBothWgs = kWgs + " " + kWgs;

// Reading ends at the first token the scanner refuses, so a bad result text shows up as a short
// vector. That is why callers assert the size before they index.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> v;
    NumberScanner s(text);
    double x;
    while (s.Next(x)) v.push_back(x);
    return v;
}

// Keeps empty fields, so n separators give n + 1 parts and field positions stay true.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // The last field has no separator behind it and must be added here; an empty text therefore
    // gives one empty part.
    parts.push_back(cur);
    return parts;
}

}  // namespace

TEST(GeodesyNumbers, GeneralForm) {
    struct Row {
        const char* name;
        double value;
        const char* text;
    } rows[] = {
        {"integer", 6378137.0, "6378137"},
        {"fraction", 0.0033528106647474, "0.0033528106647474"},
        {"negative", -116.641, "-116.641"},
        {"fifteen digits", 4216183.902292576618, "4216183.90229258"},
        {"lower limit stays plain", 0.0001, "0.0001"},
        {"below 1e-4 uses exponent", 0.000015, "1.5E-5"},
        {"single digit exponent", 0.00001, "1E-5"},
        {"fifteen integer digits plain", 123456789012345.0, "123456789012345"},
        {"sixteen integer digits exponent", 1234567890123456.0, "1.23456789012346E15"},
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "0"},
        {"rounding carries", 9.9999999999999999, "10"},
    };
    for (const Row& r : rows) EXPECT_EQ(FormatGeneral(r.value), r.text) << r.name;
}

// The fixed form keeps its trailing zeros, loses the minus sign when a negative value rounds to
// zero, and for a value as large as 1e20 falls back to the exponent spelling whatever decimals
// were asked for.
TEST(GeodesyNumbers, FixedForm) {
    EXPECT_EQ(FormatFixed(41.0, 8), "41.00000000");
    EXPECT_EQ(FormatFixed(-70.6, 8), "-70.60000000");
    EXPECT_EQ(FormatFixed(100.0, 2), "100.00");
    EXPECT_EQ(FormatFixed(542135.78876, 4), "542135.7888");
    EXPECT_EQ(FormatFixed(-0.000000001, 8), "0.00000000");
    EXPECT_EQ(FormatFixed(1e20, 4), "1E20");
}

// A bad token ends the reading but leaves the numbers before it in place, and it is refused as a
// whole: "29,5" does not yield 29.
TEST(GeodesyNumbers, Reading) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<double> numbers;
    } rows[] = {
        {"blanks and tabs", " 41\t29  \r\n100 ", {41, 29, 100}},
        {"sign, fraction, exponent", "-1.5e3 +2 .5 7.", {-1500, 2, 0.5, 7}},
        {"decimal comma stops before the number", "41 29,5 100", {41}},
        {"trailing junk stops", "41 29x 100", {41}},
        {"nan is not a number", "41 nan 1", {41}},
        {"inf is not a number", "inf 1", {}},
        {"out of range", "1e999 1", {}},
        {"hex is not a number", "0x10 1", {}},
        {"double sign", "--1", {}},
        {"empty", "", {}},
    };
    for (const Row& r : rows) EXPECT_EQ(Numbers(r.text), r.numbers) << r.name;
}

// The number forms are written without text conversion where possible; they must agree
// with the library's correctly rounded decimal conversion for every value.
TEST(GeodesyNumbers, FastRoundingMatchesDecimalConversion) {
    // A fixed seed makes every run draw the same values, so a failure can be repeated. The state
    // must not be zero, because shifts and exclusive-ors would keep it zero for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // The reference for FormatFixed: the library's conversion, with the sign removed when nothing
    // but zeros is left, so "-0.00" becomes "0.00". The values drawn below stay under 1e11, so
    // with ten decimals the text fits the buffer easily.
    auto slowFixed = [](double v, int d) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
        std::string s(buf, r.ptr);
        if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
        return s;
    };
    // Fourteen digits after the point in scientific form are fifteen significant digits, the
    // precision of the general form. Reading the text back gives the number that RoundGeneral has
    // to return.
    auto slowGeneral = [](double v) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
        double x = 0;
        std::from_chars(buf, r.ptr, x);
        return x;
    };
    // Hand-picked values on or near a rounding tie. 0.125 is exact in binary, so at two decimals
    // it is a true tie, while 41.123456785 at eight decimals only looks like one, as its double
    // lies slightly to one side.
    std::vector<double> values = {0.125, 0.375, 2.5, 3.5, -2.5, 0.5, 1.5, 41.123456785, 1e-5, 123456.78905};
    for (int i = 0; i < 200000; ++i) {
        // The top 53 bits divided by 2 to the 53rd give an exact double from 0 up to but not
        // including 1.
        const double mantissa = static_cast<double>(next() >> 11) / 9007199254740992.0;
        // Powers of ten from -4 to 11, which cover small angles as well as large coordinates.
        const int scale = static_cast<int>(next() % 16) - 4;
        values.push_back((next() & 1 ? -1 : 1) * mantissa * std::pow(10.0, scale));
        // Values with few decimals sit on or near ties.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(next() % 100000000)) / 1000.0 + 0.0005);
    }
    for (double v : values) {
        for (int d : {2, 4, 8, 10}) {
            ASSERT_EQ(FormatFixed(v, d), slowFixed(v, d)) << v << " " << d;
            // The numeric path rounds without writing text, so RoundFixed must return exactly the
            // double that reading the fixed text would give; a difference in the last bit would
            // already count.
            const double fast = nvs::geodesy::RoundFixed(v, d);
            double slow = 0;
            const std::string text = slowFixed(v, d);
            std::from_chars(text.data(), text.data() + text.size(), slow);
            ASSERT_EQ(fast, slow) << v << " " << d;
        }
        ASSERT_EQ(nvs::geodesy::RoundGeneral(v), slowGeneral(v)) << v;
    }
}

// Common literals are read without the library's conversion; every literal must still read
// as the library reads it, to the bit, and be refused where the library's reading would be.
TEST(GeodesyNumbers, FastReadingMatchesDecimalConversion) {
    std::uint64_t state = 0xD1B54A32D192ED03ull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Leading zeros can occur, and a count of zero gives an empty string. The random literals can
    // thus lack their integer part, their decimals or their exponent digits.
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + next() % 10));
        return s;
    };
    // Edge cases of form and size. 9007199254740993 is 2 to the 53rd plus one and has no exact
    // double, 18446744073709551616 is one more than 64 bits hold, and 1e22 is the last power of
    // ten that a double holds exactly, so 1e23 needs correct rounding.
    std::vector<std::string> literals = {
        "5.", ".5", "5.e3", ".e3", "5e", "5e+", "5E-0", "00000.000001", "0.0000000000000000000000001",
        "9007199254740993", "9007199254740992", "18446744073709551616", "1e22", "1e23", "123e-22",
        "123e-23", "0e999", "1e0000000000000000000001", "4.9e-324", "1.7976931348623157e308",
        "12345678901234567890", "1234567890123456789", "0.1234567890123456789", "5..5", "5.5.",
    };
    // Up to eleven integer digits, a point with up to thirteen decimals in three of four cases,
    // and an exponent of up to two digits in one of five.
    for (int i = 0; i < 200000; ++i) {
        std::string s = digits(static_cast<int>(next() % 12));
        if (next() % 4 != 0) s += "." + digits(static_cast<int>(next() % 14));
        if (next() % 5 == 0) {
            s += next() % 2 ? "e" : "E";
            const int sign = static_cast<int>(next() % 3);
            if (sign == 1) s += "+";
            if (sign == 2) s += "-";
            s += digits(static_cast<int>(next() % 3));
        }
        literals.push_back(s);
    }
    for (const std::string& literal : literals) {
        // With nothing in front, the variant with " 7" appended would read 7 and contradict the
        // expected refusal.
        if (literal.empty()) continue;
        double expected = 0;
        const char* end = literal.data() + literal.size();
        const auto [ptr, ec] = std::from_chars(literal.data(), end, expected);
        // The library stops quietly at what it cannot use: for "5e" it reads 5 and leaves the "e".
        // Only a literal consumed to its end counts as readable, because the scanner refuses such
        // a token as a whole.
        const bool readable = literal[0] != '+' && literal[0] != '-' &&
                              ec == std::errc() && ptr == end && std::isfinite(expected);
        // Each literal is tried alone, with another number behind it so that the end of the token
        // is not the end of the text, and negated.
        for (const std::string& text : {literal, literal + " 7", "-" + literal}) {
            NumberScanner scanner(text);
            double value = 0;
            const bool read = scanner.Next(value);
            ASSERT_EQ(read, readable) << "\"" << text << "\"";
            if (!read) continue;
            const double want = text[0] == '-' ? -expected : expected;
            // Comparing bytes tells -0 from 0, which == would treat as equal, so "-0" has to read
            // as negative zero.
            ASSERT_EQ(std::memcmp(&value, &want, sizeof value), 0) << "\"" << text << "\"";
        }
    }
}

// The shift to a grid asks for latitude and longitude only; leaving the height out must not
// change them nor which points fail.
TEST(GeodesyNumbers, GeodeticWithoutHeightGivesTheSameAnswer) {
    const nvs::geodesy::Ellipsoid wgs(6378137.0, 0.0033528106647474);
    struct Row {
        const char* name;
        double x, y, z;
    } rows[] = {
        {"on the surface", 4027893.924, 307041.993, 4919474.91},
        {"southern hemisphere", -2691542.52, -4307066.45, -3850016.8},
        {"high above", 4.2e7, 1.1e6, -3.0e6},
        {"deep inside", 1000.0, 2000.0, 3000.0},
        {"south polar axis", 0.0, 0.0, -6356752.3},
        {"north polar axis", 0.0, 0.0, 6356752.3},
        {"centre", 0.0, 0.0, 0.0},
        {"far beyond", 1e150, 1e150, 1e150},
        {"near overflow", 1e307, 1e307, 1e308},
    };
    // Both overloads must agree on the result code for every row, including the centre and the
    // near-overflow points. The angles are compared exactly, and only after Ok, since they count
    // as an answer only then.
    for (const Row& r : rows) {
        double lat = 0, lon = 0, h = 0, lat2 = 0, lon2 = 0;
        const auto full = wgs.ToGeodetic(r.x, r.y, r.z, lat, lon, h);
        const auto bare = wgs.ToGeodetic(r.x, r.y, r.z, lat2, lon2);
        EXPECT_EQ(full, bare) << r.name;
        if (full != nvs::geodesy::Ellipsoid::GeodeticResult::Ok) continue;
        EXPECT_EQ(lat, lat2) << r.name;
        EXPECT_EQ(lon, lon2) << r.name;
    }
}

// The letter names the target unit: "r" takes degrees to radians and "d" radians to degrees, in
// either case. An unknown or empty unit gives 0, which a caller can't tell from a converted zero
// angle.
TEST(GeodesyText, ConvertAngleUnits) {
    EXPECT_DOUBLE_EQ(ConvertAngle(180, "r"), 3.141592653589793);
    EXPECT_DOUBLE_EQ(ConvertAngle(180, "R"), 3.141592653589793);
    EXPECT_DOUBLE_EQ(ConvertAngle(3.141592653589793, "d"), 180);
    EXPECT_DOUBLE_EQ(ConvertAngle(3.141592653589793, "D"), 180);
    EXPECT_EQ(ConvertAngle(1, "x"), 0);
    EXPECT_EQ(ConvertAngle(1, ""), 0);
}

// With the same block on both sides the shift cancels, leaving only the output form to see: tabs
// between fields, eight decimals for the angles, two for the height.
TEST(GeodesyText, IdentityShiftKeepsThePoint) {
    struct Row {
        const char* point;
        const char* expected;
    } rows[] = {
        {"41 29 100", "41.00000000\t29.00000000\t100.00"},
        {"41 120 0", "41.00000000\t120.00000000\t0.00"},
        {"-33.9 -70.6 500", "-33.90000000\t-70.60000000\t500.00"},
        {"-90 0 0", "-90.00000000\t0.00000000\t0.00"},
    };
    for (const Row& r : rows) EXPECT_EQ(TransformDatum("BLH", r.point, kBothWgs), r.expected) << r.point;
}

TEST(GeodesyText, GeocentricKind) {
    // Latitude 41 and longitude 29 lie where all three geocentric axes are positive, so a swapped
    // sign would show.
    const std::string xyz = TransformDatum("XYZ", "41 29 100", kBothWgs);
    const auto parts = Split(xyz, '\t');
    ASSERT_EQ(parts.size(), 3u) << xyz;
    for (const auto& p : parts) {
        EXPECT_EQ(p.find('E'), std::string::npos) << p;
        EXPECT_GT(std::stod(p), 0) << p;
    }
}

// There are two different failure texts. Missing numbers give "0", here for a point without
// height, nine of the ten Helmert numbers, or a latitude without longitude. Latitude 90 gives an
// empty text instead, although -90 is converted in the identity test above.
TEST(GeodesyText, FailureTexts) {
    EXPECT_EQ(TransformDatum("BLH", "41 29", kBothWgs), "0");
    EXPECT_EQ(TransformDatum("BLH", "90 0 0", kBothWgs), "");
    EXPECT_EQ(HelmertTransform("WGS", "1 2 3 4 5 6 7 8 9"), "0");
    EXPECT_EQ(TmGeodeticToGrid("41", "30 0 1 500000 0", kBothWgs), "0");
    EXPECT_EQ(GeodeticToGrid("41", kBothWgs, "30 0 1 500000 0", "6378137 0.0033528106647474 6378137 0.0033528106647474"), "0");
}

TEST(GeodesyText, RoundTripThroughLocalDatum) {
    // ED50 (International 1924) with a published seven-parameter set to WGS-84.
    const std::string ed50 = "6378388 0.00336700336700337 -3.52 0.893 0.921 -0.917 -116.641 -56.931 -110.559";
    const struct {
        const char* point;
    } rows[] = {{"41.0123456 29.0123456 35.5"}, {"-33.9 151.2 10"}, {"60.5 5.25 -20"}};
    for (const auto& r : rows) {
        // Source block first, target block second; the way back below swaps them.
        const std::string local = TransformDatum("BLH", r.point, kWgs + " " + ed50);
        const auto there = Numbers(local);
        ASSERT_EQ(there.size(), 3u) << local;
        const std::string back =
            TransformDatum("BLH", FormatFixed(there[0], 8) + " " + FormatFixed(there[1], 8) + " " +
                                      FormatFixed(there[2], 2),
                           ed50 + " " + kWgs);
        const auto start = Numbers(r.point);
        const auto end = Numbers(back);
        ASSERT_EQ(end.size(), 3u) << back;
        // The angles went through text with eight decimals, so one unit of the last decimal is the
        // tightest sensible tolerance; the height has two decimals and gets 0.01.
        EXPECT_NEAR(end[0], start[0], 1e-8) << r.point;
        EXPECT_NEAR(end[1], start[1], 1e-8) << r.point;
        EXPECT_NEAR(end[2], start[2], 0.01) << r.point;
    }
}

TEST(GeodesyText, HelmertRotationSenseAndScale) {
    const double a = 6378137;
    {
        // The ten numbers are x, y, z, the scale, three rotations and three translations. One arc
        // second about z is 4.848e-6 radians, and times 6378137 that moves y by 30.92, to the
        // negative side for "WGS".
        const auto v = Numbers(HelmertTransform("WGS", "6378137 0 0 0 0 0 1 0 0 0"));
        ASSERT_EQ(v.size(), 3u);
        EXPECT_NEAR(v[1], -30.92, 0.01);
        EXPECT_LT(v[0], a);
        // x shrinks by half the angle squared times the radius, about 0.000075. A matrix
        // linearised for small angles would leave x unchanged and fail the check above.
        EXPECT_GT(v[0], a - 1e-4);
        EXPECT_EQ(Split(HelmertTransform("WGS", "6378137 0 0 0 0 0 1 0 0 0"), '\t')[2], "0");
        // "Local" applies the inverse, so the same parameters turn the point the other way.
        const auto w = Numbers(HelmertTransform("Local", "6378137 0 0 0 0 0 1 0 0 0"));
        EXPECT_NEAR(w[1], -v[1], 1e-9);
    }
    {
        const std::string s = HelmertTransform("WGS", "6378137 0 0 1 0 0 0 0 0 0");
        const auto v = Numbers(s);
        ASSERT_EQ(v.size(), 3u);
        // The scale is in parts per million: 1 lengthens x by 6.378137, and the zero coordinates
        // must stay a plain "0".
        EXPECT_NEAR(v[0] - a, a * 1e-6, 1e-9);
        EXPECT_EQ(Split(s, '\t')[1], "0");
        EXPECT_EQ(Split(s, '\t')[2], "0");
    }
}

TEST(GeodesyText, InverseHelmertUndoesForward) {
    const std::string params = " 20.4894 -0.1502 -0.247 -0.8421 446.448 -125.157 542.06";
    const std::string there = HelmertTransform("WGS", "3980000.123 -100000.456 4960000.789" + params);
    const auto t = Numbers(there);
    ASSERT_EQ(t.size(), 3u);
    // The same parameters go in unchanged, as "Local" does the inverting itself. Fifteen
    // significant digits leave eight decimals on a seven-digit coordinate, so the text between the
    // two calls costs far less than the 1e-6 allowed.
    const auto back = Numbers(HelmertTransform(
        "Local", FormatGeneral(t[0]) + " " + FormatGeneral(t[1]) + " " + FormatGeneral(t[2]) + params));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_NEAR(back[0], 3980000.123, 1e-6);
    EXPECT_NEAR(back[1], -100000.456, 1e-6);
    EXPECT_NEAR(back[2], 4960000.789, 1e-6);
}

// TransformDatum works on numbers but rounds where the texts would; the chain of the three
// text routines must give the same text, digit for digit.
TEST(GeodesyText, NumericPathEqualsTextChain) {
    const std::string blocks[] = {
        kWgs + " 6378388 0.00336700336700337 -3.52 0.893 0.921 -0.917 -116.641 -56.931 -110.559",
        "6377563.396 0.00334085064149708 -20.4894 -0.1502 -0.247 -0.8421 446.448 -125.157 542.06 " + kWgs,
    };
    const char* points[] = {"41.0123456789 29.0123456789 35.5", "51.5 -0.12 45.25", "-33.9 151.2 10",
                            "0 0 0", "89.99 45 1000"};
    for (const auto& datum : blocks) {
        // Indexes 0 and 1 hold the source ellipsoid, 2 to 8 its shift parameters, 9 and 10 the
        // target ellipsoid, and 11 to 17 the target's parameters.
        const auto d = Numbers(datum);
        for (const char* point : points) {
            const auto p = Numbers(point);
            // The chain goes from the source datum to WGS and from there to the target, each step
            // reading the text of the one before, so every intermediate rounding takes part in the
            // result.
            std::string chain = GeodeticToGeocentric(p[0], p[1], p[2], d[0], d[1]);
            for (int i = 2; i < 9; ++i) chain += " " + FormatGeneral(d[i]);
            std::string w = HelmertTransform("WGS", chain);
            for (int i = 11; i < 18; ++i) w += " " + FormatGeneral(d[i]);
            const std::string l = HelmertTransform("Local", w);
            EXPECT_EQ(TransformDatum("XYZ", point, datum), l) << point;
            // The geodetic result starts from the coordinates as written, not from unrounded ones;
            // otherwise the last digits could differ from what TransformDatum gives.
            const auto x = Numbers(l);
            EXPECT_EQ(TransformDatum("BLH", point, datum), GeocentricToGeodetic(x[0], x[1], x[2], d[9], d[10]))
                << point;
        }
    }
}

TEST(GeodesyText, TransverseMercatorExamples) {
    // The projection text holds the central meridian, the latitude of origin, the scale on the
    // meridian, the false easting and the false northing.
    const std::string tm = "30 0 1 500000 0";
    const std::string pair = "6378137 0.0033528106647474 6378137 0.0033528106647474";
    const auto g = Numbers(TmGeodeticToGrid("41 30.5", tm, pair));
    ASSERT_EQ(g.size(), 2u);
    // Half a degree of longitude at latitude 41 is roughly 42 km east of the central meridian, and
    // the northing is the distance from the equator.
    EXPECT_GT(g[0] - 500000, 42000);
    EXPECT_LT(g[0] - 500000, 43000);
    EXPECT_GT(g[1], 4540000);
    EXPECT_LT(g[1], 4550000);
    const auto back = Numbers(TmGridToGeodetic(FormatFixed(g[0], 4) + " " + FormatFixed(g[1], 4), tm, pair));
    ASSERT_EQ(back.size(), 2u);
    // Four decimals of a metre are about 1e-9 degrees, so the round trip can't be held to less.
    EXPECT_NEAR(back[0], 41, 1e-9);
    EXPECT_NEAR(back[1], 30.5, 1e-9);

    EXPECT_EQ(TmGeodeticToGrid("0 30", tm, pair), "500000.0000 0.0000");
    // A point at the origin of the projection lands exactly on the false easting and northing,
    // whatever the scale.
    EXPECT_EQ(TmGeodeticToGrid("40 30", "30 40 0.9996 500000 100000", pair), "500000.0000 100000.0000");
}

// Of the two ellipsoids in the pair, the forward projection uses the second and the inverse uses
// the first. Each equality replaces the ellipsoid that should be ignored and expects the same
// text.
TEST(GeodesyText, ForwardAndInverseReadDifferentEllipsoids) {
    const std::string tm = "30 0 1 500000 0";
    const std::string pair = "6378388 0.00336700336700337 6378137 0.0033528106647474";
    const std::string wgsOnly = "6378137 0.0033528106647474 6378137 0.0033528106647474";
    const std::string intlOnly = "6378388 0.00336700336700337 6378388 0.00336700336700337";
    EXPECT_EQ(TmGeodeticToGrid("41 31", tm, pair), TmGeodeticToGrid("41 31", tm, wgsOnly));
    EXPECT_EQ(TmGridToGeodetic("584000 4541000", tm, pair), TmGridToGeodetic("584000 4541000", tm, intlOnly));
    // Shows that the choice of ellipsoid does change the result here; without this the equalities
    // above could hold by accident.
    EXPECT_NE(TmGridToGeodetic("584000 4541000", tm, pair), TmGridToGeodetic("584000 4541000", tm, wgsOnly));
}

TEST(GeodesyText, ForwardSkipsTheFirstTwoFieldsAsWords) {
    const std::string tm = "30 0 1 500000 0";
    EXPECT_EQ(TmGeodeticToGrid("41 31", tm, "WGS84 ellipsoid 6378137 0.0033528106647474"),
              TmGeodeticToGrid("41 31", tm, "6378137.0 0.0033528106647474 6378137 0.0033528106647474"));
    // A first word longer than 20 characters is cut there; its remainder is the second field.
    EXPECT_EQ(TmGeodeticToGrid("41 31", tm, "123456789012345678901234 6378137 0.0033528106647474"),
              TmGeodeticToGrid("41 31", tm, "x y 6378137 0.0033528106647474"));
}

// The convergence is in degrees and close to the longitude difference times the sine of the
// latitude: 1 degree at latitude 41 gives 0.6561. It is negative east of the central meridian in
// the north, and the sign flips to the west or in the south. An unknown kind gives 0, the same as
// a point on the meridian.
TEST(GeodesyText, GridConvergenceExamples) {
    const double a = 6378137, f = 0.0033528106647474;
    EXPECT_EQ(TmPointFactor("GrdConv", a, f, 41, 30, 30, 0, 1, 500000, 0), 0);
    EXPECT_NEAR(TmPointFactor("GrdConv", a, f, 41, 31, 30, 0, 1, 500000, 0), -0.6561, 1e-4);
    EXPECT_NEAR(TmPointFactor("GrdConv", a, f, 41, 29, 30, 0, 1, 500000, 0), 0.6561, 1e-4);
    EXPECT_NEAR(TmPointFactor("GrdConv", a, f, -33, 31, 30, 0, 1, 500000, 0), 0.5447, 1e-4);
    EXPECT_EQ(TmPointFactor("Scale", a, f, 41, 31, 30, 0, 1, 500000, 0), 0);
}

TEST(GeodesyText, WrappersChainShiftAndProjection) {
    const std::string local = "6378388 0.00336700336700337 -3.52 0.893 0.921 -0.917 -116.641 -56.931 -110.559";
    const std::string toLocal = kWgs + " " + local;
    const std::string toWgs = local + " " + kWgs;
    const std::string tm = "27 0 0.9996 500000 0";
    // The local ellipsoid stands second here and first in the inverse pair, because each direction
    // reads a different position. Swapping the two would project on the WGS ellipsoid without any
    // error.
    const std::string pairForward = std::string(Wgs84EllipsoidText) + " 6378388 0.00336700336700337";
    const std::string pairInverse = "6378388 0.00336700336700337 " + std::string(Wgs84EllipsoidText);

    const std::string grid = GeodeticToGrid("41.0123456789 29.0123456789", toLocal, tm, pairForward);
    // The wrapper takes no height, so the comparison shifts the point at height 0. The shifted
    // angles carry eight decimals and are written with ten, which makes the last two zeros.
    const auto shifted = Numbers(TransformDatum("BLH", "41.0123456789 29.0123456789 0", toLocal));
    ASSERT_EQ(shifted.size(), 3u);
    EXPECT_EQ(grid, TmGeodeticToGrid(FormatFixed(shifted[0], 10) + " " + FormatFixed(shifted[1], 10), tm,
                                     pairForward));
    const std::string back = GridToLatLonText(grid, toWgs, tm, pairInverse);
    const auto b = Numbers(back);
    ASSERT_EQ(b.size(), 2u) << back;
    // Each of the two shifts rounds to eight decimals, so the tolerance is two units of that
    // decimal.
    EXPECT_NEAR(b[0], 41.0123456789, 2e-8);
    EXPECT_NEAR(b[1], 29.0123456789, 2e-8);
    // Ten decimals written, the last two from the shift's eight.
    EXPECT_EQ(back.size(), std::string("41.0123456800 29.0123456800").size());
}
