#include "canvas/DxfReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <optional>

#include "canvas/CodePage.h"

namespace nvs {

namespace {

constexpr double kPi = 3.141592653589793;

struct Pair {
    int code;
    std::string_view value;
};

// atof: the leading number of the value, 0 when none (and 0 for infinities and NaN, which
// no drawing holds and which would poison every extent computed from them).
double RealSlow(std::string_view v) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec != std::errc() || !std::isfinite(d)) return 0.0;
    return d;
}

constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Almost every number in a drawing is a plain decimal ("-4512345.678") of at most 15 or 16
// digits. When its digits form an integer a double holds exactly and at most 22 of them
// follow the point, one division by an exact power of ten gives the correctly rounded value,
// the same double from_chars gives; everything else takes the general path.
inline double Real(std::string_view v) {
    const char* p = v.data();
    const char* const end = p + v.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    std::uint64_t m = 0;
    int digits = 0, fraction = 0;
    const char* const intStart = p;
    while (p != end && static_cast<unsigned>(*p - '0') < 10) {
        m = m * 10 + static_cast<unsigned>(*p++ - '0');
        ++digits;
    }
    if (p == intStart || digits > 19) return RealSlow(v);
    if (p != end && *p == '.') {
        const char* const fracStart = ++p;
        while (p != end && static_cast<unsigned>(*p - '0') < 10) {
            m = m * 10 + static_cast<unsigned>(*p++ - '0');
            if (++digits > 19) return RealSlow(v);
        }
        fraction = static_cast<int>(p - fracStart);
        if (fraction == 0) return RealSlow(v);
    }
    if (p != end || fraction > 22 || m > (std::uint64_t{1} << 53)) return RealSlow(v);
    const double d = static_cast<double>(m) / kPow10[fraction];
    return negative ? -d : d;
}

// atoi: the leading integer, 0 when none or out of range.
int IntegerSlow(std::string_view v) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    int n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec != std::errc()) return 0;
    return n;
}

// Group codes and flags are short runs of digits.
inline int Integer(std::string_view v) {
    if (v.empty() || v.size() > 9) return IntegerSlow(v);
    int n = 0;
    for (const char c : v) {
        const unsigned d = static_cast<unsigned>(c - '0');
        if (d >= 10) return IntegerSlow(v);
        n = n * 10 + static_cast<int>(d);
    }
    return n;
}

inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && Blank(s[b])) ++b;
    while (e > b && Blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

class PairReader {
public:
    explicit PairReader(std::string_view text) {
        if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
        p_ = text.data();
        end_ = text.data() + text.size();
    }

    bool Next(Pair& pair) {
        if (p_ == end_) return false;
        int code = 0;
        if (end_ - p_ >= 4 && p_[3] == '\n' && Code3(p_, code)) {
            // Most writers put codes right-aligned in three columns: "  0", " 10", "330".
            p_ += 4;
            if (p_ == end_) return false;
            pair.code = code;
            pair.value = Trim(Line());
            ++pairs_;
            return true;
        }
        // Otherwise: blanks, digits, blanks, a line end; read in one sweep.
        const char* q = p_;
        while (q != end_ && (*q == ' ' || *q == '\t')) ++q;
        const char* const digits = q;
        while (q != end_ && static_cast<unsigned>(*q - '0') < 10 && q - digits < 9)
            code = code * 10 + (*q++ - '0');
        const char* const after = q;
        while (q != end_ && Blank(*q)) ++q;
        if (after != digits && q != end_ && *q == '\n') {
            p_ = q + 1;
        } else {
            code = Integer(Trim(Line()));
        }
        if (p_ == end_) return false;
        pair.code = code;
        pair.value = Trim(Line());
        ++pairs_;
        return true;
    }

    // The line of the file the last pair read begins at: every pair is two lines, its code's
    // and its value's.
    long long LastLine() const { return 2 * pairs_ - 1; }

private:
    static bool Digit(char c) { return static_cast<unsigned>(c - '0') < 10; }

    // Three columns of blanks then digits, at least one digit.
    static bool Code3(const char* c, int& code) {
        if (!Digit(c[2])) return false;
        if (Digit(c[1])) {
            if (Digit(c[0])) {
                code = (c[0] - '0') * 100 + (c[1] - '0') * 10 + (c[2] - '0');
                return true;
            }
            if (c[0] != ' ') return false;
            code = (c[1] - '0') * 10 + (c[2] - '0');
            return true;
        }
        if (c[1] != ' ' || c[0] != ' ') return false;
        code = c[2] - '0';
        return true;
    }

    // The line at p_ without its line feed; p_ moves past it.
    std::string_view Line() {
        const char* const start = p_;
        const char* q = p_;
        // Eight bytes at a time: a byte equal to '\n' becomes zero, and the lowest flagged
        // zero byte is the first one in the file (x86 is little-endian).
        while (end_ - q >= 8) {
            std::uint64_t w;
            std::memcpy(&w, q, 8);
            const std::uint64_t x = w ^ 0x0A0A0A0A0A0A0A0Aull;
            const std::uint64_t t = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            if (t) {
                q += __builtin_ctzll(t) >> 3;
                p_ = q + 1;
                return {start, static_cast<size_t>(q - start)};
            }
            q += 8;
        }
        while (q != end_ && *q != '\n') ++q;
        p_ = q == end_ ? q : q + 1;
        return {start, static_cast<size_t>(q - start)};
    }

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    long long pairs_ = 0;
};

// Groups records: the pair with code 0 and the pairs up to the next code 0.
class RecordReader {
public:
    explicit RecordReader(std::string_view text) : pairs_(text) { have_ = pairs_.Next(next_); }

    // The line of the file the record last read begins at.
    long long Line() const { return line_; }

    bool Next(std::string_view& type, std::vector<Pair>& body) {
        body.clear();
        // Pairs before the first code 0 belong to no record.
        while (have_ && next_.code != 0) have_ = pairs_.Next(next_);
        if (!have_) return false;
        type = next_.value;
        line_ = pairs_.LastLine();
        while ((have_ = pairs_.Next(next_)) && next_.code != 0) body.push_back(next_);
        return true;
    }

private:
    PairReader pairs_;
    Pair next_{};
    bool have_ = false;
    long long line_ = 0;
};

std::string_view Find(const std::vector<Pair>& body, int code, std::string_view fallback = {}) {
    for (const Pair& p : body)
        if (p.code == code) return p.value;
    return fallback;
}

double RealOf(const std::vector<Pair>& body, int code, double fallback) {
    for (const Pair& p : body)
        if (p.code == code) return Real(p.value);
    return fallback;
}

int IntOf(const std::vector<Pair>& body, int code, int fallback) {
    for (const Pair& p : body)
        if (p.code == code) return Integer(p.value);
    return fallback;
}

int ColourOf(const std::vector<Pair>& body) {
    for (const Pair& p : body)
        if (p.code == 62) return AciToColor(Integer(p.value));
    return -1;
}

DxfEntity Base(DxfEntityKind kind, const std::vector<Pair>& body) {
    DxfEntity e;
    e.kind = kind;
    e.layer = std::string(Find(body, 8, "0"));
    e.colour = ColourOf(body);
    return e;
}

// Records that belong to another (a polyline's vertices and its end, a block's end) or that
// are no drawing (a paper-space viewport): never counted as left out.
bool Structural(std::string_view type) {
    return type == "VERTEX" || type == "SEQEND" || type == "ENDBLK" || type == "BLOCK" || type == "VIEWPORT";
}

void ReadEntity(std::string_view type, const std::vector<Pair>& body, std::deque<DxfEntity>& out,
                DxfLeftOut& leftOut) {
    if (type == "LINE") {
        DxfEntity e = Base(DxfEntityKind::Line, body);
        e.g[0] = RealOf(body, 10, 0);
        e.g[1] = RealOf(body, 20, 0);
        e.g[2] = RealOf(body, 11, 0);
        e.g[3] = RealOf(body, 21, 0);
        out.push_back(std::move(e));
    } else if (type == "CIRCLE") {
        DxfEntity e = Base(DxfEntityKind::Circle, body);
        e.g[0] = RealOf(body, 10, 0);
        e.g[1] = RealOf(body, 20, 0);
        e.g[2] = RealOf(body, 40, 0);
        out.push_back(std::move(e));
    } else if (type == "ARC") {
        DxfEntity e = Base(DxfEntityKind::Polyline, body);
        const double cx = RealOf(body, 10, 0), cy = RealOf(body, 20, 0), r = RealOf(body, 40, 0);
        const double start = RealOf(body, 50, 0), end = RealOf(body, 51, 360);
        double sweep = end - start;
        if (sweep < 0) sweep += 360;
        e.vertices.reserve(21);
        for (int i = 0; i <= 20; ++i) {
            const double a = (start + sweep * i / 20) * kPi / 180;
            e.vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        out.push_back(std::move(e));
    } else if (type == "ELLIPSE") {
        DxfEntity e = Base(DxfEntityKind::Polyline, body);
        const double cx = RealOf(body, 10, 0), cy = RealOf(body, 20, 0);
        const double mx = RealOf(body, 11, 0), my = RealOf(body, 21, 0);
        const double ratio = RealOf(body, 40, 1.0);
        const double start = RealOf(body, 41, 0), end = RealOf(body, 42, 6.283185307179586);
        const double a = std::hypot(mx, my), b = ratio * a, theta = std::atan2(my, mx);
        const double d = end - start;
        const double ct = std::cos(theta), st = std::sin(theta);
        e.vertices.reserve(37);
        for (int i = 0; i <= 36; ++i) {
            const double t = start + d * i / 36;
            e.vertices.push_back({cx + a * std::cos(t) * ct - b * std::sin(t) * st,
                                  cy + a * std::cos(t) * st + b * std::sin(t) * ct});
        }
        e.closed = std::fabs(d) >= 6.2731853071795864;
        out.push_back(std::move(e));
    } else if (type == "SOLID" || type == "TRACE") {
        DxfEntity e = Base(DxfEntityKind::Polyline, body);
        const DxfPoint c1{RealOf(body, 10, 0), RealOf(body, 20, 0)}, c2{RealOf(body, 11, 0), RealOf(body, 21, 0)};
        const DxfPoint c3{RealOf(body, 12, 0), RealOf(body, 22, 0)}, c4{RealOf(body, 13, 0), RealOf(body, 23, 0)};
        e.vertices = {c1, c2, c4};
        if (!(c3.x == c4.x && c3.y == c4.y)) e.vertices.push_back(c3);
        e.closed = true;
        out.push_back(std::move(e));
    } else if (type == "POINT") {
        DxfEntity e = Base(DxfEntityKind::Point, body);
        e.g[0] = RealOf(body, 10, 0);
        e.g[1] = RealOf(body, 20, 0);
        out.push_back(std::move(e));
    } else if (type == "SPLINE") {
        DxfEntity e = Base(DxfEntityKind::Polyline, body);
        std::vector<double> xs, ys;
        for (const Pair& p : body) {
            if (p.code == 10) xs.push_back(Real(p.value));
            else if (p.code == 20) ys.push_back(Real(p.value));
        }
        if (xs.size() < 2 || xs.size() != ys.size()) {
            // Given by fit points alone (groups 11 and 21), or with broken control points:
            // nothing is drawn, and the user hears of it with the rest left out.
            ++leftOut.splines;
            return;
        }
        for (size_t i = 0; i < xs.size(); ++i) e.vertices.push_back({xs[i], ys[i]});
        e.closed = (IntOf(body, 70, 0) & 1) != 0;
        out.push_back(std::move(e));
    } else if (type == "LWPOLYLINE") {
        DxfEntity e = Base(DxfEntityKind::Polyline, body);
        size_t xs = 0;
        for (const Pair& p : body) xs += p.code == 10;
        e.vertices.reserve(xs);
        bool haveX = false;
        double x = 0;
        for (const Pair& p : body) {
            if (p.code == 10) {
                x = Real(p.value);
                haveX = true;
            } else if (p.code == 20 && haveX) {
                e.vertices.push_back({x, Real(p.value)});
                haveX = false;
            }
        }
        if (e.vertices.size() < 2) return;
        e.closed = (IntOf(body, 70, 0) & 1) != 0;
        for (const Pair& p : body) leftOut.bulges += p.code == 42 && Real(p.value) != 0.0;
        out.push_back(std::move(e));
    } else if (type == "TEXT" || type == "MTEXT") {
        const bool mtext = type == "MTEXT";
        // An MTEXT longer than 250 characters comes in pieces: the first ones as groups 3,
        // in order, the last as group 1. A TEXT is group 1 alone, and its backslashes are
        // its own characters (a path, a note): the inline codes belong to MTEXT.
        std::string raw;
        if (mtext)
            for (const Pair& p : body)
                if (p.code == 3) raw += p.value;
        raw += Find(body, 1);
        if (raw.empty()) return;
        DxfEntity e = Base(DxfEntityKind::Text, body);
        e.text = mtext ? StripMTextCodes(raw) : std::move(raw);
        e.mtext = mtext;
        e.g[0] = RealOf(body, 10, 0);
        e.g[1] = RealOf(body, 20, 0);
        e.height = RealOf(body, 40, 2.5);
        e.angle = RealOf(body, 50, 0);
        out.push_back(std::move(e));
    } else if (type == "INSERT") {
        DxfEntity e = Base(DxfEntityKind::Insert, body);
        e.text = std::string(Find(body, 2));
        e.g[0] = RealOf(body, 10, 0);
        e.g[1] = RealOf(body, 20, 0);
        e.scaleX = RealOf(body, 41, 1.0);
        e.scaleY = RealOf(body, 42, 1.0);
        e.angle = RealOf(body, 50, 0);
        out.push_back(std::move(e));
    } else if (!Structural(type)) {
        leftOut.kinds.Add(type);
    }
}

enum class Section { None, Tables, Blocks, Entities, Other };

}  // namespace

void DxfKindCount::Add(std::string_view kind, long long n) {
    if (n <= 0) return;
    std::string name(kind.substr(0, kLongestName));
    if (counts.size() >= kMostKinds && counts.find(name) == counts.end()) name = "other";
    counts[name] += n;
}

void DxfKindCount::Add(const DxfKindCount& other, long long times) {
    for (const auto& [kind, n] : other.counts) Add(kind, n * times);
}

long long DxfKindCount::Total() const {
    long long total = 0;
    for (const auto& entry : counts) total += entry.second;
    return total;
}

std::string_view TrimDxfLine(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

int AciToColor(int index) {
    switch (index) {
        case 1: return 0x0000FF;
        case 2: return 0x00FFFF;
        case 3: return 0x00FF00;
        case 4: return 0xFFFF00;
        case 5: return 0xFF0000;
        case 6: return 0xFF00FF;
        case 7: return 0xFFFFFF;
        case 8: return 0x808080;
        case 9: return 0xC0C0C0;
        default: break;
    }
    if (index >= 10 && index <= 255) {
        const int r = (17 * index) % 256, g = (37 * index) % 256, b = (53 * index) % 256;
        return r | (g << 8) | (b << 16);
    }
    return -1;
}

namespace {

// The number an MTEXT code takes as its argument ("\H2.5;", "\Q-15;"): digits with an
// optional sign, fraction and exponent; relative (for height, width and tracking), a
// trailing "x" that makes it a factor. Returns where the argument ends, i when there is none.
size_t NumberArgumentEnd(std::string_view t, size_t i, bool relative) {
    const auto digit = [&](size_t k) { return k < t.size() && static_cast<unsigned>(t[k] - '0') < 10; };
    size_t k = i;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    if (!digit(k)) return i;
    while (digit(k)) ++k;
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (digit(k)) ++k;
    }
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        size_t m = k + 1;
        if (m < t.size() && (t[m] == '+' || t[m] == '-')) ++m;
        if (digit(m)) {
            while (digit(m)) ++m;
            k = m;
        }
    }
    if (relative && k < t.size() && t[k] == 'x') ++k;
    return k;
}

}  // namespace

std::string StripMTextCodes(std::string_view t) {
    // Switches without an argument: under-, over- and strike-through lines on and off.
    static constexpr std::string_view switches = "LlOoKk";
    std::string out;
    out.reserve(t.size());
    // A paragraph break, "\P", separates words: a text shape holds one line, so it becomes
    // one blank between them (none at either end, and never two in a row).
    bool pendingBreak = false;
    const auto put = [&](char c) {
        if (pendingBreak && !out.empty() && out.back() != ' ' && c != ' ') out += ' ';
        pendingBreak = false;
        out += c;
    };
    // Past an optional ";" that ends a code's argument.
    const auto terminator = [&](size_t k) { return k < t.size() && t[k] == ';' ? k + 1 : k; };
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '{' || c == '}') {
            // A group of formatting: what a code inside it sets ends with it.
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 == t.size()) {
            put(c);
            ++i;
            continue;
        }
        const char n = t[i + 1];
        const size_t arg = i + 2;
        if (n == '\\' || n == '{' || n == '}') {
            // Escaped: the character itself, not a group.
            put(n);
            i = arg;
        } else if (n == '~') {
            put(' ');  // a non-breaking space
            i = arg;
        } else if (n == 'P') {
            pendingBreak = true;
            i = arg;
        } else if (switches.find(n) != std::string_view::npos) {
            i = arg;
        } else if (n == 'f' || n == 'F' || n == 'p') {
            // A font ("\fTimes New Roman|b0|i0;") or paragraph settings: the argument may hold
            // blanks and runs up to its ";" (to the end when there is none).
            const size_t end = t.find(';', arg);
            i = end == std::string_view::npos ? t.size() : end + 1;
        } else if (n == 'S') {
            // A stacked fraction, "\S1/2;": its two parts with the sign between them, as the
            // text says them on one line; "\;" is a semicolon inside it.
            size_t k = arg;
            while (k < t.size() && t[k] != ';') {
                if (t[k] == '\\' && k + 1 < t.size()) ++k;
                put(t[k++]);
            }
            i = terminator(k);
        } else if (n == 'H' || n == 'W' || n == 'T') {
            i = terminator(NumberArgumentEnd(t, arg, true));  // height, width, tracking
        } else if (n == 'Q') {
            i = terminator(NumberArgumentEnd(t, arg, false));  // obliquing angle
        } else if (n == 'C' || n == 'c') {
            // A colour: an index or a true colour, in digits.
            size_t k = arg;
            while (k < t.size() && static_cast<unsigned>(t[k] - '0') < 10) ++k;
            i = terminator(k);
        } else if (n == 'A') {
            // An alignment: one character, always taken (all bytes of it).
            size_t k = std::min(arg + 1, t.size());
            while (k < t.size() && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80) ++k;
            i = terminator(k);
        } else {
            // No code: both characters are text.
            put(c);
            put(n);
            i = arg;
        }
    }
    return out;
}

std::string DecodeSpecialCharacters(std::string_view t, bool textEntity) {
    if (t.find("%%") == std::string_view::npos) return std::string(t);
    std::string out;
    out.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '%' && i + 2 < t.size() && t[i + 1] == '%') {
            const char code = t[i + 2];
            const char* sign = code == 'd' || code == 'D'   ? "\xC2\xB0"   // degree
                               : code == 'p' || code == 'P' ? "\xC2\xB1"   // plus-minus
                               : code == 'c' || code == 'C' ? "\xC3\x98"   // diameter
                                                            : nullptr;
            if (sign == nullptr && textEntity) {
                if (code == '%') sign = "%";
                // Under-, over- and strike-through lines on and off: the map draws a text
                // plain, so the switch leaves nothing.
                else if (code == 'u' || code == 'U' || code == 'o' || code == 'O' || code == 'k' || code == 'K') sign = "";
            }
            if (sign != nullptr) {
                out += sign;
                i += 3;
                continue;
            }
        }
        out += t[i++];
    }
    return out;
}

DxfDrawing DxfReader::Read(std::string_view bytes) {
    DxfDrawing d;
    RecordReader records(bytes);
    std::string_view type;
    std::vector<Pair> body;
    Section section = Section::None;
    bool seenTables = false, seenBlocks = false, seenEntities = false, sawEof = false;
    std::optional<DxfBlockDef> block;
    std::optional<DxfEntity> polyline;  // a POLYLINE collecting its VERTEX records

    long long polylineBulges = 0;  // of the polyline being collected
    auto endPolyline = [&] {
        if (polyline && polyline->vertices.size() >= 2) {
            d.entities.push_back(std::move(*polyline));
            d.leftOut.bulges += polylineBulges;
        }
        polyline.reset();
        polylineBulges = 0;
    };

    while (records.Next(type, body)) {
        if (type == "SECTION") {
            endPolyline();
            block.reset();
            const std::string_view name = Find(body, 2);
            section = Section::Other;
            if (name == "HEADER") {
                std::string_view variable;
                for (const Pair& p : body) {
                    if (p.code == 9) variable = p.value;
                    else if (variable == "$ACADVER" && p.code == 1) d.version = std::string(p.value);
                    else if (variable == "$DWGCODEPAGE" && p.code == 3) d.codePage = std::string(p.value);
                }
            } else if (name == "TABLES" && !seenTables) {
                seenTables = true;
                section = Section::Tables;
            } else if (name == "BLOCKS" && !seenBlocks) {
                seenBlocks = true;
                section = Section::Blocks;
            } else if (name == "ENTITIES") {
                d.hasEntities = true;
                if (!seenEntities) section = Section::Entities;
                seenEntities = true;
            }
            continue;
        }
        if (type == "ENDSEC") {
            endPolyline();
            block.reset();  // a block still open when its section ends is discarded
            section = Section::None;
            continue;
        }
        if (type == "EOF") {
            sawEof = true;
            break;
        }
        switch (section) {
            case Section::Tables:
                if (type == "LAYER") {
                    const int colour = AciToColor(IntOf(body, 62, 7));
                    if (!Find(body, 2).empty() && colour != -1) d.layerColour = colour;
                }
                break;
            case Section::Blocks:
                if (type == "BLOCK") {
                    block.emplace();
                    block->name = std::string(Find(body, 2));
                    block->baseX = RealOf(body, 10, 0);
                    block->baseY = RealOf(body, 20, 0);
                } else if (type == "LINE" && block) {
                    block->lines.push_back(
                        {RealOf(body, 10, 0), RealOf(body, 20, 0), RealOf(body, 11, 0), RealOf(body, 21, 0)});
                } else if (type == "ENDBLK" && block) {
                    d.blocks.push_back(std::move(*block));
                    block.reset();
                } else if (block && !Structural(type)) {
                    block->otherEntities.Add(type);
                }
                break;
            case Section::Entities:
                if (polyline && type == "VERTEX") {
                    // Face records of a polyface mesh carry no position.
                    const int flags = IntOf(body, 70, 0);
                    if ((flags & 128) && !(flags & 64)) break;
                    polyline->vertices.push_back({RealOf(body, 10, 0), RealOf(body, 20, 0)});
                    polylineBulges += RealOf(body, 42, 0) != 0.0;
                    break;
                }
                endPolyline();
                if (type == "POLYLINE") {
                    polyline = Base(DxfEntityKind::Polyline, body);
                    polyline->closed = (IntOf(body, 70, 0) & 1) != 0;
                    polyline->line = records.Line();
                } else {
                    const std::size_t before = d.entities.size();
                    ReadEntity(type, body, d.entities, d.leftOut);
                    for (std::size_t k = before; k < d.entities.size(); ++k) d.entities[k].line = records.Line();
                }
                break;
            default:
                break;
        }
    }
    d.truncated = section != Section::None && !sawEof;
    endPolyline();

    // Texts are decoded once the header has named the code page.
    TextCodePage page = TextCodePage::Utf8;
    if (d.version < "AC1021" && !d.codePage.empty()) page = CodePage::FromDxfName(d.codePage, TextCodePage::Windows1254);
    auto decode = [page](std::string& s) {
        // Plain ASCII without escapes reads the same in every code page.
        bool plain = true;
        for (const char c : s) plain &= static_cast<unsigned char>(c) < 0x80 && c != '\\';
        if (!plain) s = CodePage::DecodeDxfEscapes(CodePage::ToUtf8(s, page));
    };
    for (DxfBlockDef& b : d.blocks) decode(b.name);
    for (DxfEntity& e : d.entities) {
        decode(e.layer);
        if (e.kind == DxfEntityKind::Text || e.kind == DxfEntityKind::Insert) decode(e.text);
        if (e.kind == DxfEntityKind::Text) e.text = DecodeSpecialCharacters(e.text, !e.mtext);
    }
    std::erase_if(d.entities, [](const DxfEntity& e) { return e.kind == DxfEntityKind::Text && e.text.empty(); });
    return d;
}

}  // namespace nvs
