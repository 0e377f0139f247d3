#include "navigation/XyzReader.h"

#include <charconv>
#include <cmath>

namespace nvs {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Up to four numbers at the start of the line; stops at the first field that is not one.
int ReadNumbers(std::string_view line, double (&v)[4], bool& notFinite) {
    int count = 0;
    std::size_t i = 0;
    notFinite = false;
    while (count < 4) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        if (i >= line.size()) break;
        std::size_t end = i;
        while (end < line.size() && !IsSeparator(line[end])) ++end;
        std::string_view field = line.substr(i, end - i);
        if (field.front() == '+') field.remove_prefix(1);
        double value = 0;
        const auto [stop, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (field.empty() || ec != std::errc() || stop != field.data() + field.size()) break;
        if (!std::isfinite(value)) {
            notFinite = true;
            break;
        }
        v[count++] = value;
        i = end;
    }
    return count;
}

}  // namespace

XyzResult XyzReader::Parse(std::string_view text) {
    XyzResult out;
    out.points.reserve(text.size() / 24);
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    // A UTF-8 byte-order mark before the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        ++lineNumber;
        if (line.size() < 2) continue;
        const char first = line.front();
        if (first == '#' || first == '/') continue;
        if (!((first >= '0' && first <= '9') || first == '+' || first == '-')) continue;
        double v[4];
        bool notFinite = false;
        const int count = ReadNumbers(line, v, notFinite);
        if (notFinite || (count != 3 && count != 4)) {
            if (out.badLines++ == 0) out.firstBadLine = lineNumber;
            continue;
        }
        XyzPoint p = count == 3 ? XyzPoint{v[0], v[1], v[2]} : XyzPoint{v[1], v[2], v[3]};
        if (p.easting == 0 && p.northing == 0) continue;
        out.points.push_back(p);
    }
    return out;
}

}  // namespace nvs
