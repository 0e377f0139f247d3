#include "navigation/XyzReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/LargeHeapGrowth.h"
#include "platform/ParallelFor.h"

namespace nvs {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// A line that Parse reads as a point or counts as bad: one that starts like a number.
bool MayHoldAPoint(std::string_view line) {
    if (line.size() < 2) return false;
    const char first = line.front();
    return (first >= '0' && first <= '9') || first == '+' || first == '-';
}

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

struct Piece {
    std::vector<XyzPoint> points;
    std::size_t lines = 0;
    std::size_t badLines = 0;
    std::size_t firstBadLine = 0;  // 1-based within the piece, 0 when none
};

// Reads whole lines; the piece ends right after a line end or at the end of the text.
void ParsePiece(std::string_view text, Piece& out) {
    out.points.reserve(text.size() / 24);
    PrefaultForWrite(out.points.data(), out.points.capacity() * sizeof(XyzPoint));
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        ++lineNumber;
        if (!MayHoldAPoint(line)) continue;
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
    out.lines = lineNumber;
}

// The start of the line after the one that holds position at (the text's size when none
// follows). A CR LF pair is one line end, so a cut never falls between its two bytes.
std::size_t NextLineStart(std::string_view text, std::size_t at) {
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) return text.size();
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
    return end + 1;
}

// A text of two pieces or more is read in pieces of about this size on a few threads: a
// survey's point list of a million lines is some 30 MB.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kMostPieces = 64;
constexpr unsigned kMostThreads = 4;

}  // namespace

XyzResult XyzReader::Parse(std::string_view text) {
    // A UTF-8 byte-order mark before the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    XyzResult out;
    if (text.size() < 2 * kPieceBytes) {
        Piece whole;
        ParsePiece(text, whole);
        out.points = std::move(whole.points);
        out.badLines = whole.badLines;
        out.firstBadLine = whole.firstBadLine;
        return out;
    }
    // Pieces cut at line starts, read apart and joined in order; line numbers run on
    // across the pieces.
    const std::size_t count = std::min(kMostPieces, text.size() / kPieceBytes);
    std::vector<std::string_view> cuts;
    std::size_t begin = 0;
    for (std::size_t i = 1; i <= count && begin < text.size(); ++i) {
        const std::size_t end = i == count ? text.size() : std::max(begin, NextLineStart(text, i * text.size() / count));
        if (end > begin) cuts.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    std::vector<Piece> pieces(cuts.size());
    ParallelFor(cuts.size(), [&](std::size_t i) { ParsePiece(cuts[i], pieces[i]); }, kMostThreads);
    std::size_t total = 0;
    for (const Piece& p : pieces) total += p.points.size();
    out.points.reserve(total);
    PrefaultForWrite(out.points.data(), total * sizeof(XyzPoint));
    std::size_t lines = 0;
    for (const Piece& p : pieces) {
        out.points.insert(out.points.end(), p.points.begin(), p.points.end());
        if (p.badLines > 0 && out.badLines == 0) out.firstBadLine = lines + p.firstBadLine;
        out.badLines += p.badLines;
        lines += p.lines;
    }
    return out;
}

std::size_t XyzReader::MostPoints(std::string_view text) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        // A byte-order mark before the first line is not part of it.
        std::string_view line = text.substr(pos, end - pos);
        if (pos == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        count += MayHoldAPoint(line);
        pos = end + 1;
    }
    return count;
}

}  // namespace nvs
