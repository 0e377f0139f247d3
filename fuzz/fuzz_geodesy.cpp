// Feeds arbitrary bytes to the geodesy text readers: the input is cut at NUL bytes into the
// texts of one call (point, parameters, ellipsoid), so the fuzzer can vary each of them. No
// input may crash, hang or read out of bounds; results are checked for their form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/geodesy/Geodesy.h"
#include "foundation/geodesy/NumberScanner.h"

namespace {

void CheckForm(const std::string& result) {
    // Results are "0", empty, or numbers separated by one blank or TAB.
    for (char c : result) {
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'E' || c == ' ' || c == '\t';
        if (!ok) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\0') {
            parts.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    while (parts.size() < 4) parts.push_back(std::string_view());
    const std::string_view point = parts[0], datum = parts[1], tm = parts[2], ellipsoid = parts[3];

    nvs::geodesy::NumberScanner scanner(point);
    double v;
    while (scanner.Next(v)) {
    }
    nvs::geodesy::NumberScanner words(ellipsoid);
    words.SkipWord(20);
    words.SkipWord(20);
    (void)words.Next(v);

    CheckForm(nvs::TransformDatum("BLH", point, datum));
    CheckForm(nvs::TransformDatum("XYZ", point, datum));
    CheckForm(nvs::HelmertTransform("WGS", point));
    CheckForm(nvs::HelmertTransform("Local", point));
    CheckForm(nvs::TmGeodeticToGrid(point, tm, ellipsoid));
    CheckForm(nvs::TmGridToGeodetic(point, tm, ellipsoid));
    CheckForm(nvs::GeodeticToGrid(point, datum, tm, ellipsoid));
    CheckForm(nvs::GridToLatLonText(point, datum, tm, ellipsoid));

    // Numbers read from the input also drive the numeric entry points.
    double n[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    nvs::geodesy::NumberScanner numbers(datum);
    numbers.Read(n, 8);
    CheckForm(nvs::GeodeticToGeocentric(n[0], n[1], n[2], n[3], n[4]));
    CheckForm(nvs::GeocentricToGeodetic(n[0], n[1], n[2], n[3], n[4]));
    (void)nvs::TmPointFactor("GrdConv", n[3], n[4], n[0], n[1], n[2], 0, 1, 0, 0);
    double e = 0, north = 0;
    nvs::LccSetParameters1SP(n[3], n[4], n[0], n[1], n[5], n[6], n[7]);
    nvs::LccGeodeticToGrid1SP(n[0], n[1], &e, &north);
    nvs::LccGridToGeodetic1SP(n[5], n[6], &e, &north);
    nvs::LccSetParameters2SP(n[3], n[4], n[0], n[1], n[2], n[5], n[6], n[7]);
    nvs::LccGeodeticToGrid2SP(n[0], n[1], &e, &north);
    nvs::LccGridToGeodetic2SP(n[5], n[6], &e, &north);
    return 0;
}
