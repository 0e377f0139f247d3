/*
 * Parses the text in one pass, gathering the accepted triples, their z range and the count of
 * those beyond the limit, then tests the triples for a lattice. The test compares points that
 * stand close together in the text, so the order of the lines matters to its result.
 */
#include "canvas/GridTextLoader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "canvas/CoordinateLimit.h"

namespace nvs {

namespace {

// The carriage return counts as a separator, so lines ending in CR LF parse like the others.
bool IsSep(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '\v' || c == '\f'; }

// Leaves pos just behind the number, so successive calls read successive columns. A run of
// separators counts as one: "1,,2" gives 1 and 2.
bool ReadReal(std::string_view line, size_t& pos, double& v) {
    while (pos < line.size() && IsSep(line[pos])) ++pos;
    size_t start = pos;
    // std::from_chars does not accept a leading plus sign, so it is stepped over.
    if (start < line.size() && line[start] == '+') ++start;
    const auto r = std::from_chars(line.data() + start, line.data() + line.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    pos = static_cast<size_t>(r.ptr - line.data());
    // A number runs to a separator: "12abc" is not a number.
    return pos == line.size() || IsSep(line[pos]);
}

}  // namespace

GridText GridTextLoader::Parse(std::string_view text) {
    GridText g;
    size_t pos = 0;
    long long number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before any line is skipped, so comments and blank lines keep the numbers in step
        // with the file.
        ++number;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        size_t p = 0;
        GridTriple t;
        if (!ReadReal(line, p, t.x) || !ReadReal(line, p, t.y) || !ReadReal(line, p, t.z)) continue;
        t.line = number;
        if (!CoordinateLimit::Within(t.x, t.y) || !CoordinateLimit::Within(t.z)) {
            if (g.beyondMap++ == 0) g.firstBeyondLine = number;
            continue;
        }
        g.triples.push_back(t);
        g.zMin = std::min(g.zMin, t.z);
        g.zMax = std::max(g.zMax, t.z);
    }
    g.grid = DetectGrid(g.triples, g.dx, g.dy);
    return g;
}

bool GridTextLoader::DetectGrid(const std::vector<GridTriple>& t, double& dx, double& dy) {
    const size_t n = t.size();
    if (n < 11) return false;
    const size_t sample = std::min<size_t>(n, 1000);
    dx = 1e30;
    dy = 1e30;
    for (size_t s = 0; s < sample; ++s) {
        // Each point is compared with at most the 49 that follow it, which bounds the work.
        const size_t last = std::min({n, s + 50, size_t{1000}});
        for (size_t k = s + 1; k < last; ++k) {
            const double ax = std::fabs(t[k].x - t[s].x), ay = std::fabs(t[k].y - t[s].y);
            // Differences up to 1e-9 count as the same column or row and give no spacing.
            if (ax > 1e-9 && ax < dx) dx = ax;
            if (ay > 1e-9 && ay < dy) dy = ay;
        }
    }
    // A spacing still at 1e30 means that no two compared points differed on that axis: a single
    // row or column is no lattice.
    if (!(dx > 0 && dx < 1e20 && dy > 0 && dy < 1e20)) return false;
    long checks = 0, hits = 0;
    // Within a tenth of a whole number: a ratio of 2.95 passes, 2.8 does not.
    auto whole = [](double r) { return std::fabs(r - std::floor(r + 0.5)) < 0.1; };
    for (size_t p = 0; p < sample && checks < 100; ++p) {
        const size_t last = std::min({n, p + 10, size_t{1000}});
        for (size_t k = p + 1; k < last; ++k) {
            const double ax = std::fabs(t[k].x - t[p].x), ay = std::fabs(t[k].y - t[p].y);
            if (ax > 1e-9) {
                ++checks;
                if (whole(ax / dx)) ++hits;
            }
            if (ay > 1e-9) {
                ++checks;
                if (whole(ay / dy)) ++hits;
            }
        }
    }
    // The division drops the remainder: 79 hits of 99 give 79 and fail, 80 of 100 pass.
    return checks > 0 && hits * 100 / checks >= 80;
}

}  // namespace nvs
