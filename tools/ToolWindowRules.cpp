/*
 * Turns a field text, format name, path or timing into a value, with no state kept between calls.
 * MapTimerIntervalForText builds on WholeNumber, and DayFolderToOpen on FolderPart. A text that is
 * no whole number comes back as nullopt, which leaves the reaction to the caller.
 */
#include "tools/ToolWindowRules.h"

#include <charconv>
#include <limits>

namespace nvs {

std::optional<long> WholeNumber(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus, so the plus is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // The whole text has to be used up: "12a" stops at the a and fails, and so does a number too
    // large for long.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> MapTimerIntervalForText(std::string_view text) {
    constexpr int kEmpty = 500, kFloor = 50;
    if (text.empty()) return kEmpty;
    const auto value = WholeNumber(text);
    if (!value) return std::nullopt;
    if (*value <= kFloor) return kFloor;
    if (*value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(*value);
}

LowFrequencyRow LowFrequencyRowForFormat(std::string_view format) {
    if (format == "Norvik XDR LO" || format == "Norvik XDR H/L") return LowFrequencyRow::Shown;
    for (std::string_view hidden : {"Norvik SMT", "NMEA DPT", "NMEA DBT", "Norvik XDR HI", "ODC HI"})
        if (format == hidden) return LowFrequencyRow::Hidden;
    // "OTHER" (a pattern typed by the user) and unknown texts leave the row as it is.
    return LowFrequencyRow::Unchanged;
}

namespace {
std::string FolderPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

std::string DayFolderToOpen(const std::string& positionLogFile, const std::string& logFolder) {
    std::string folder = positionLogFile.empty() ? std::string() : FolderPart(positionLogFile);
    if (folder.empty()) folder = logFolder;
    std::string stripped = folder;
    while (stripped.size() > 1 && stripped.back() == '/') stripped.pop_back();
    // "/data/day1/LOG/pos.txt" gives the folder "/data/day1/LOG/", stripped to "/data/day1/LOG",
    // whose parent is "/data/day1/". Without the stripping, FolderPart would return the same
    // folder again.
    const std::string parent = FolderPart(stripped);
    return parent.empty() ? folder : parent;
}

unsigned LatencyColor(long currentMs, long toleranceMs) {
    // A time equal to the tolerance already counts as bad.
    return currentMs < toleranceMs ? kLatencyGood : kLatencyBad;
}

}  // namespace nvs
