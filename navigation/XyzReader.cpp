#include "navigation/XyzReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/ParallelFor.h"
#include "platform/SystemPages.h"

namespace nvs {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The line without the blanks and tabs before its first column: fixed-width lists write
// their numbers right-aligned.
std::string_view Content(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.substr(i);
}

bool StartsLikeANumber(std::string_view content) {
    if (content.empty()) return false;
    const char first = content.front();
    return (first >= '0' && first <= '9') || first == '+' || first == '-';
}

// A line that Parse reads as a point or counts as bad: one that starts like a number.
bool MayHoldAPoint(std::string_view line) { return StartsLikeANumber(Content(line)); }

// Lines that say nothing: empty, blank, or a comment ('#' or '/').
bool SaysNothing(std::string_view content) { return content.empty() || content.front() == '#' || content.front() == '/'; }

// A point number: digits alone, after an optional '+' (no decimal point, no exponent).
bool IsWholeNumber(std::string_view field) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return false;
    for (const char c : field)
        if (c < '0' || c > '9') return false;
    return true;
}

// The numbers at the start of the line, up to five (a fifth says the line fits neither form);
// stops at the first field that is not one, such as a point code after the numbers.
// firstWhole tells whether the first field is written as a whole number.
constexpr int kMostNumbers = 5;
int ReadNumbers(std::string_view line, double (&v)[kMostNumbers], bool& notFinite, bool& firstWhole) {
    int count = 0;
    std::size_t i = 0;
    notFinite = false;
    firstWhole = false;
    while (count < kMostNumbers) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        if (i >= line.size()) break;
        std::size_t end = i;
        while (end < line.size() && !IsSeparator(line[end])) ++end;
        std::string_view field = line.substr(i, end - i);
        if (count == 0) firstWhole = IsWholeNumber(field);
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

// Calls line(text of the line, its 1-based number) for every line of the text; a line ends
// at LF, CR or CR LF, and a text's last line needs no end.
template <typename Line>
std::size_t ForEachLine(std::string_view text, Line&& line) {
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view content = text.substr(pos, end - pos);
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        line(content, ++lineNumber);
    }
    return lineNumber;
}

struct Piece {
    std::size_t points = 0;
    std::size_t lines = 0;
    std::size_t badLines = 0;
    std::size_t firstBadLine = 0;  // 1-based within the piece, 0 when none
    std::size_t zeroPoints = 0;
    std::size_t beyondMap = 0;
    std::size_t firstBeyondLine = 0;  // 1-based within the piece, 0 when none
};

// The lines of the text that may hold a point: no more points than that come from it.
std::size_t LinesThatMayHoldAPoint(std::string_view text) {
    std::size_t count = 0;
    ForEachLine(text, [&count](std::string_view line, std::size_t) { count += MayHoldAPoint(line); });
    return count;
}

// Reads whole lines into to[], which has room for every line that may hold a point. The
// first piece of a text may begin with a header line (its first line that says something,
// when that does not start like a number), which is no skipped point.
void ParsePiece(std::string_view text, bool mayBeginWithAHeader, double maxMagnitude, XyzPoint* to, Piece& out) {
    bool headerPossible = mayBeginWithAHeader;
    out.lines = ForEachLine(text, [&](std::string_view line, std::size_t lineNumber) {
        const std::string_view content = Content(line);
        if (SaysNothing(content)) return;
        const bool header = headerPossible;
        headerPossible = false;
        const auto bad = [&] {
            if (out.badLines++ == 0) out.firstBadLine = lineNumber;
        };
        if (!StartsLikeANumber(content)) {
            if (!header) bad();
            return;
        }
        double v[kMostNumbers];
        bool notFinite = false, firstWhole = false;
        const int count = ReadNumbers(content, v, notFinite, firstWhole);
        // Four numbers are a point number and E, N, Z only when the first is written as a
        // point number is; otherwise they are easting, northing, height and a further column
        // (quality) of a form this list does not have, and taking the first as a number would
        // shift every field. Five or more fit neither form: a whole first number there may
        // as well be an easting as a point number (a gridded export with a count column).
        if (notFinite || count < 3 || count > 4 || (count == 4 && !firstWhole)) {
            bad();
            return;
        }
        const XyzPoint p = count == 3 ? XyzPoint{v[0], v[1], v[2]} : XyzPoint{v[1], v[2], v[3]};
        if (!(std::fabs(p.easting) <= maxMagnitude && std::fabs(p.northing) <= maxMagnitude &&
              std::fabs(p.height) <= maxMagnitude)) {
            if (out.beyondMap++ == 0) out.firstBeyondLine = lineNumber;
            return;
        }
        if (p.easting == 0 && p.northing == 0) {
            ++out.zeroPoints;
            return;
        }
        to[out.points++] = p;
    });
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

// The text cut at line starts into pieces to read on a few threads: one piece when small.
std::vector<std::string_view> Cuts(std::string_view text) {
    std::vector<std::string_view> cuts;
    if (text.size() < 2 * kPieceBytes) {
        cuts.push_back(text);
        return cuts;
    }
    const std::size_t count = std::min(kMostPieces, text.size() / kPieceBytes);
    std::size_t begin = 0;
    for (std::size_t i = 1; i <= count && begin < text.size(); ++i) {
        const std::size_t end = i == count ? text.size() : std::max(begin, NextLineStart(text, i * text.size() / count));
        if (end > begin) cuts.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return cuts;
}

// Per piece, its lines that may hold a point.
std::vector<std::size_t> Room(const std::vector<std::string_view>& cuts) {
    std::vector<std::size_t> room(cuts.size());
    ParallelFor(cuts.size(), [&](std::size_t i) { room[i] = LinesThatMayHoldAPoint(cuts[i]); }, kMostThreads);
    return room;
}

}  // namespace

XyzResult XyzReader::Parse(std::string_view text, double maxMagnitude) {
    // A UTF-8 byte-order mark before the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    XyzResult out;
    // Pieces cut at line starts, read apart and joined in order; line numbers run on
    // across the pieces. Every piece reads straight into its own stretch of the result,
    // sized by its lines that may hold a point, and the stretches are closed up afterwards:
    // a million points are held once, not once in pieces and again joined.
    const std::vector<std::string_view> cuts = Cuts(text);
    const std::vector<std::size_t> room = Room(cuts);
    std::vector<std::size_t> at(cuts.size() + 1, 0);
    for (std::size_t i = 0; i < cuts.size(); ++i) at[i + 1] = at[i] + room[i];
    // Faulted in with one call, not a page at a time as the zeros are written.
    out.points.reserve(at.back());
    PrefaultForWrite(out.points.data(), at.back() * sizeof(XyzPoint));
    out.points.resize(at.back());
    std::vector<Piece> pieces(cuts.size());
    // Without any line that may hold a point there is no room; the pieces still count their
    // skipped lines.
    XyzPoint none;
    XyzPoint* const points = at.back() > 0 ? out.points.data() : &none;
    ParallelFor(cuts.size(), [&](std::size_t i) { ParsePiece(cuts[i], i == 0, maxMagnitude, points + at[i], pieces[i]); },
                kMostThreads);
    std::size_t kept = 0, lines = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (kept != at[i] && p.points > 0) std::copy(points + at[i], points + at[i] + p.points, points + kept);
        kept += p.points;
        if (p.badLines > 0 && out.badLines == 0) out.firstBadLine = lines + p.firstBadLine;
        out.badLines += p.badLines;
        out.zeroPoints += p.zeroPoints;
        if (p.beyondMap > 0 && out.beyondMap == 0) out.firstBeyondLine = lines + p.firstBeyondLine;
        out.beyondMap += p.beyondMap;
        lines += p.lines;
    }
    out.points.resize(kept);
    return out;
}

std::size_t XyzReader::MostPoints(std::string_view text) {
    // A byte-order mark before the first line is not part of it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t count = 0;
    for (const std::size_t n : Room(Cuts(text))) count += n;
    return count;
}

}  // namespace nvs
