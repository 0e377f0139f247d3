// Freezes every text the geodesy routines write, digit for digit. Stored survey files and
// the grids already delivered were made with these texts, so a faster routine must write
// exactly the same ones. Points are made here from a fixed seed over the range the routines
// serve (and some texts they must refuse); the expected results are the golden file
// data/geodesy_golden.txt, one line per call, written by the disabled test
// GeodesyGolden.DISABLED_WriteGoldenFile (run it with --gtest_also_run_disabled_tests only
// when a change of output is intended).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/geodesy/Geodesy.h"
#include "foundation/geodesy/NumberFormat.h"

namespace {

const char* const kGoldenPath = NVS_SOURCE_DIR "/tests/foundation/data/geodesy_golden.txt";

const std::string kWgs(nvs::Wgs84DatumBlock);
const std::string kEd50 =
    "6378388 0.00336700336700337 -3.52 -0.893 -0.921 0.917 -116.641 -56.931 -110.559";
// Bessel 1841 with large rotations and scale, as some national sets have.
const std::string kBessel =
    "6377397.155 0.00334277318217481 9.82 4.9 -4.31 -1.56 -485.014 -169.473 -407.717";
const std::string kOsgb =
    "6377563.396 0.00334085064149708 -20.4894 0.1502 0.247 0.8421 446.448 -125.157 542.06";

// Returns doubles in [lo, hi) from the 53 high bits of a 64-bit Mersenne twister, whose
// sequence is fixed by the standard (unlike the distributions').
class Source {
public:
    explicit Source(std::uint64_t seed) : engine_(seed) {}
    double Uniform(double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(engine_() >> 11) * 0x1p-53);
    }
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }

private:
    std::mt19937_64 engine_;
};

std::string Printf(const char* format, double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, decimals, v);
    return buf;
}

// A number as a user or a stored file might type it: usually fixed with 10 decimals, at
// times fewer, more or in the exponent form.
std::string Typed(Source& src, double v) {
    switch (src.Below(8)) {
    case 0: return Printf("%.*f", v, src.Below(6));
    case 1: return Printf("%.*f", v, 11 + src.Below(6));
    case 2: return Printf("%.*e", v, 8 + src.Below(9));
    default: return Printf("%.*f", v, 10);
    }
}

std::string Separator(Source& src) {
    switch (src.Below(10)) {
    case 0: return "\t";
    case 1: return "  ";
    case 2: return " \r\n ";
    default: return " ";
    }
}

std::string G17(double v) { return Printf("%.*g", v, 17); }

// A local datum with a Transverse Mercator grid on it: the datum block, the projection text
// and the meridian its points lie around.
struct Local {
    const std::string& block;
    double meridian;
    std::string tm;
    std::string a, f;
};

std::vector<std::string> GoldenLines() {
    const std::vector<Local> locals = {
        {kEd50, 27, "27 0 0.9996 500000 0", "6378388", "0.00336700336700337"},
        {kBessel, 15, "15 0 1 0 -5000000", "6377397.155", "0.00334277318217481"},
        {kOsgb, -2, "-2 49 0.9996012717 400000 -100000", "6377563.396", "0.00334085064149708"},
        {kWgs, -93, "-93 0 0.9996 500000 10000000", "6378137.0", "0.0033528106647474"},
    };
    const std::string wgsA = "6378137.0", wgsF = "0.0033528106647474";
    Source src(20261212);
    std::vector<std::string> out;
    auto add = [&out](const std::string& tag, const std::string& text) {
        out.push_back(tag + "\t" + text);
    };

    for (int i = 0; i < 3000; ++i) {
        const Local& local = locals[static_cast<std::size_t>(i) % locals.size()];
        // Mostly within 3 degrees of the meridian, where the grid is used; some out to 8.
        const double reach = src.Below(5) == 0 ? 8.0 : 3.0;
        const double lat = src.Uniform(-84, 84);
        const double lon = local.meridian + src.Uniform(-reach, reach);
        const double h = src.Uniform(-120, 4000);
        const std::string point = Typed(src, lat) + Separator(src) + Typed(src, lon);
        const std::string wgsPair = wgsA + " " + wgsF + " " + wgsA + " " + wgsF;
        const std::string localPair = wgsA + " " + wgsF + " " + local.a + " " + local.f;
        const std::string localFirst = local.a + " " + local.f + " " + wgsA + " " + wgsF;
        const std::string toLocal = kWgs + " " + local.block;
        const std::string toWgs = local.block + " " + kWgs;

        const std::string grid = nvs::TmGeodeticToGrid(point, local.tm, wgsPair);
        add("tm", grid);
        add("tmi", nvs::TmGridToGeodetic(grid, local.tm, wgsPair));
        const std::string localGrid = nvs::GeodeticToGrid(point, toLocal, local.tm, localPair);
        add("chain", localGrid);
        add("chaini", nvs::GridToLatLonText(localGrid, toWgs, local.tm, localFirst));
        const std::string point3 = point + Separator(src) + Typed(src, h);
        add("xyz", nvs::TransformDatum("XYZ", point3, toLocal));
        add("blh", nvs::TransformDatum("BLH", point3, toWgs));
        add("conv", G17(nvs::TmPointFactor("GrdConv", std::stod(local.a), std::stod(local.f), lat,
                                           lon, local.meridian, 0, 1, 0, 0)));
        if (i % 3 == 0) {
            const std::string xyz =
                nvs::GeodeticToGeocentric(lat, lon, h, std::stod(local.a), std::stod(local.f));
            add("geoc", xyz);
            double x = 0, y = 0, z = 0;
            std::istringstream(xyz) >> x >> y >> z;
            add("geod", nvs::GeocentricToGeodetic(x, y, z, std::stod(local.a),
                                                  std::stod(local.f)));
            const std::string seven = local.block.substr(local.block.find(' ', local.a.size() + 1));
            add("helm", nvs::HelmertTransform("WGS", xyz + seven));
            add("helmi", nvs::HelmertTransform("LOCAL", xyz + seven));
        }
    }

    // The two number forms over the magnitudes they meet, including ties and exponents.
    for (int i = 0; i < 1500; ++i) {
        const double magnitude = std::pow(10.0, src.Uniform(-9, 21));
        const double v = (src.Below(2) ? -1 : 1) * magnitude * src.Uniform(1, 10);
        add("gen", nvs::geodesy::FormatGeneral(v));
        const int decimals = src.Below(4) == 0 ? src.Below(16) : (i % 4 == 0 ? 2 : 4 * (i % 4));
        add("fix", nvs::geodesy::FormatFixed(v, decimals));
        // Halves of the last decimal: the rounding rule decides the digit.
        const double half = (std::floor(src.Uniform(0, 1e6)) + 0.5) / std::pow(10.0, decimals);
        add("half", nvs::geodesy::FormatFixed(half, decimals));
    }

    // Texts the readers must refuse or read in part, with the points around them.
    const std::vector<std::string> odd = {
        "", " ", "45", "45,5 27", "nan 27", "inf 27", "0x1p3 27", "45 27,", "--45 27",
        "+45 +27", "91 27", "-90 27", "90 27", "45e0 27E+0", ".5 27.", "45 27 junk",
        "1e400 27", "45\t\t27\n",
    };
    const Local& ed50 = locals[0];
    for (const std::string& text : odd) {
        add("odd.tm", nvs::TmGeodeticToGrid(text, ed50.tm, wgsA + " " + wgsF + " " + wgsA + " " + wgsF));
        add("odd.tmi", nvs::TmGridToGeodetic(text, ed50.tm, wgsA + " " + wgsF));
        add("odd.chain", nvs::GeodeticToGrid(text, kWgs + " " + kEd50, ed50.tm,
                                             wgsA + " " + wgsF + " 6378388 0.00336700336700337"));
        add("odd.xyz", nvs::TransformDatum("XYZ", text + " 10", kWgs + " " + kEd50));
    }
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += line + "\n";
    return s;
}

TEST(GeodesyGolden, EveryTextMatchesTheGoldenFile) {
    std::ifstream in(kGoldenPath, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << kGoldenPath;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) expected.push_back(line);
    const std::vector<std::string> actual = GoldenLines();
    ASSERT_EQ(actual.size(), expected.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == expected[i]) continue;
        if (++mismatches <= 20)
            ADD_FAILURE() << "line " << i + 1 << ": got \"" << actual[i] << "\", golden \""
                          << expected[i] << "\"";
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(GeodesyGolden, DISABLED_WriteGoldenFile) {
    std::ofstream out(kGoldenPath, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out) << "cannot write " << kGoldenPath;
    out << Joined(GoldenLines());
}

}  // namespace
