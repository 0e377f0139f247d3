/*
 * Holds the table of sounder formats and the code that reads lines by it. Find and LoggedDepth
 * look an entry up by name; Read runs a compiled pattern over a line and sorts the numbers into
 * depths and battery by the entry's values list. Fits compiles a candidate pattern and puts the
 * entry's own sample line through Read, so a pattern is judged by the same path that reads real
 * lines.
 */
#include "gnss/SounderFormat.h"

#include <algorithm>

namespace nvs {

const std::vector<SounderFormat>& SounderFormat::All() {
    using V = SounderValue;
    // The XDR sounder sends both frequencies in one line; its three formats pick from it.
    constexpr std::string_view kXdrLine = "$PNXDHI_,5.5,$PNXDLO_,6.25";
    // Each pattern must read its own sample. For ODC, %*42s skips the 42 characters up to and
    // including the B, then the comma, and %lf takes 12.75. The string_views point at literals, so
    // they stay valid after kXdrLine goes out of scope.
    static const std::vector<SounderFormat> formats = {
        {"Norvik SMT", {"SMT"}, {V::HighDepth, V::Battery}, 2, "%*8s,%lf,%lf", false, "$SMT0001,12.34,87.5",
         {12.34, 87.5}},
        {"NMEA DPT", {"DPT"}, {V::HighDepth}, 1, "%*6s,%lf", false, "$SDDPT,7.25,0.5*62", {7.25}},
        {"NMEA DBT", {"DBT"}, {V::HighDepth}, 1, "%*6s,%*lf,%*1s,%lf", false, "$SDDBT,27.4,f,8.35,M,4.5,F*08",
         {8.35}},
        {"Norvik XDR HI", {"XDHI"}, {V::HighDepth}, 1, "%*8s,%lf", false, kXdrLine, {5.5}},
        {"Norvik XDR LO", {"XDHI", "XDLO"}, {V::LowDepth}, 1, "%*8s,%*lf,%*8s,%lf", true, kXdrLine, {6.25}},
        {"Norvik XDR H/L", {"XDHI", "XDLO"}, {V::HighDepth, V::LowDepth}, 2, "%*8s,%lf,%*8s,%lf", true, kXdrLine,
         {5.5, 6.25}},
        {"ODC HI", {",B,"}, {V::HighDepth}, 1, "%*42s,%lf", false, "$ODC,0001,2024-05-17,10:00:00.00,A,00000,B,12.75",
         {12.75}},
        {"OTHER", {}, {V::HighDepth}, 1, "", false, "", {}},
    };
    return formats;
}

const SounderFormat* SounderFormat::Find(std::string_view name) {
    for (const SounderFormat& f : All())
        if (f.name == name) return &f;
    // Null for an unknown name, so callers must test the result before using it.
    return nullptr;
}

SounderValue SounderFormat::LoggedDepth(std::string_view name) {
    const SounderFormat* f = Find(name);
    if (f == nullptr) return SounderValue::HighDepth;
    // The high depth wins where both are read, as in XDR H/L.
    const bool readsHigh = std::find(f->values.begin(), f->values.end(), SounderValue::HighDepth) != f->values.end();
    return readsHigh ? SounderValue::HighDepth : SounderValue::LowDepth;
}

SounderFormat::Reading SounderFormat::Read(const ScanPattern& pattern, std::string_view line) const {
    Reading r;
    double numbers[2] = {0.0, 0.0};
    const int slots = std::min(static_cast<int>(values.size()), 2);
    r.count = pattern.Scan(line, numbers, slots);
    // A line that ends early gives a zero or negative count, and then nothing is stored. After one
    // number of two, the second keeps its 0.0, so callers must compare count with required.
    const int stored = r.count > 0 ? std::min(r.count, slots) : 0;
    for (int i = 0; i < stored; ++i) {
        switch (values[size_t(i)]) {
            case SounderValue::HighDepth: r.high = numbers[i]; break;
            case SounderValue::LowDepth: r.low = numbers[i]; break;
            case SounderValue::Battery: r.battery = numbers[i]; break;
        }
    }
    return r;
}

bool SounderFormat::Fits(std::string_view pattern) const {
    const ScanPattern compiled(pattern);
    // For SMT, "%*8s,%lf" assigns one number where two are required, and is refused before the
    // sample is read.
    if (!compiled.Valid() || compiled.Assignments() != required) return false;
    if (sampleLine.empty()) return true;
    const Reading r = Read(compiled, sampleLine);
    if (r.count != required) return false;
    for (size_t i = 0; i < values.size(); ++i) {
        const double got = values[i] == SounderValue::HighDepth  ? r.high
                           : values[i] == SounderValue::LowDepth ? r.low
                                                                 : r.battery;
        if (got != sampleValues[i]) return false;
    }
    return true;
}

}  // namespace nvs
