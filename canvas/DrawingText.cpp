/*
 * Turns drawing text into records and records back into text. Reading starts with decoding to
 * UTF-8; DrawingReader then splits the text into lines, matches the first word against the
 * keywords and parses the fields, passing over lines it cannot use. Writing sends a record through
 * one field walk with a writer as its sink, and the size estimate sends it through the same walk
 * with a counter, so the two stay in step. The field order in that walk and in the parser must
 * agree, or saved drawings will not read back.
 */
#include "canvas/DrawingText.h"

#include <cstdint>
#include <cstring>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "canvas/CodePage.h"

namespace nvs {

namespace {

// CR counts as a blank because lines are split at LF alone: in a CRLF file the CR is still on the
// line and would otherwise stick to its last number.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Walks one line word by word; Rest() is what follows the last word read.
class Fields {
public:
    explicit Fields(std::string_view line) : line_(line) {}

    // Gives an empty view at the end of the line, which the number readers take as a missing
    // field. The blank after the word is not consumed, so Rest() starts with it.
    std::string_view Word() {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
        const size_t start = pos_;
        while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
        return line_.substr(start, pos_ - start);
    }
    std::string_view Rest() const { return line_.substr(pos_); }

    // The whole word must be a number: "12,5" stops at the comma and fails. On failure v keeps its
    // old value, but the word is used up, so a caller cannot try it again as another type.
    bool Real(double& v) {
        const std::string_view w = Word();
        if (w.empty()) return false;
        double d = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), d);
        // from_chars also accepts words such as "inf" and "nan", hence the separate test for
        // finite values.
        if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(d)) return false;
        v = d;
        return true;
    }
    bool Int64(long long& v) {
        const std::string_view w = Word();
        if (w.empty()) return false;
        long long n = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), n);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
        v = n;
        return true;
    }
    bool Int(int& v) {
        long long n;
        // The range is checked in 64 bits before narrowing, so a number too large for int fails
        // instead of wrapping.
        if (!Int64(n) || n < INT32_MIN || n > INT32_MAX) return false;
        v = static_cast<int>(n);
        return true;
    }
    // Colours were written as signed 32-bit numbers; unsigned spellings are taken too.
    bool Colour(std::int32_t& v) {
        long long n;
        if (!Int64(n) || n < INT32_MIN || n > static_cast<long long>(UINT32_MAX)) return false;
        // Keeps the 32 bits and changes only the spelling: 4294967295 becomes -1, the form in
        // which it is written back.
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
        return true;
    }

private:
    std::string_view line_;
    size_t pos_ = 0;
};

// The match is exact and case-sensitive, so "line" is no keyword. k is left alone when nothing
// matches.
bool KeywordOf(std::string_view w, DrawingKeyword& k) {
    static const struct {
        std::string_view name;
        DrawingKeyword keyword;
    } table[] = {{"WORLD", DrawingKeyword::World},         {"LAYER", DrawingKeyword::Layer},
                 {"LINE", DrawingKeyword::Line},           {"RECTANGLE", DrawingKeyword::Rectangle},
                 {"ELLIPSE", DrawingKeyword::Ellipse},     {"CIRCLE", DrawingKeyword::Circle},
                 {"POINT", DrawingKeyword::Point},         {"ARC", DrawingKeyword::Arc},
                 {"TEXT", DrawingKeyword::Text},           {"POLYLINE", DrawingKeyword::Polyline},
                 {"POLYGON", DrawingKeyword::Polygon},     {"SPLINE", DrawingKeyword::Spline},
                 {"ARC3P", DrawingKeyword::Arc3P}};
    for (const auto& e : table)
        if (e.name == w) {
            k = e.keyword;
            return true;
        }
    return false;
}

// The spellings must equal those in KeywordOf's table; a record written under another name would
// be skipped as an unknown line on reading.
const char* NameOf(DrawingKeyword k) {
    switch (k) {
        case DrawingKeyword::World: return "WORLD";
        case DrawingKeyword::Layer: return "LAYER";
        case DrawingKeyword::Line: return "LINE";
        case DrawingKeyword::Rectangle: return "RECTANGLE";
        case DrawingKeyword::Ellipse: return "ELLIPSE";
        case DrawingKeyword::Circle: return "CIRCLE";
        case DrawingKeyword::Point: return "POINT";
        case DrawingKeyword::Arc: return "ARC";
        case DrawingKeyword::Text: return "TEXT";
        case DrawingKeyword::Polyline: return "POLYLINE";
        case DrawingKeyword::Polygon: return "POLYGON";
        case DrawingKeyword::Spline: return "SPLINE";
        case DrawingKeyword::Arc3P: return "ARC3P";
    }
    return "";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The writer escapes blanks, control characters and '%'; a hand-made or damaged word can hold
// any %XX. A name whose escapes would decode into bytes that are not UTF-8 is kept as it was
// written: the program's texts are UTF-8, and a raw byte written back would make the next
// open read the whole file as the old code page. Kept, it is written back as "%25XX" and
// reads back the same.
std::string DecodeFontName(std::string_view w) {
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        // A '%' without two hex digits after it is kept as a plain character. In "Arial%20Black"
        // the digits 2 and 0 give 2 * 16 + 0 = 32, a blank.
        if (w[i] == '%' && i + 2 < w.size() && HexDigit(w[i + 1]) >= 0 && HexDigit(w[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(w[i + 1]) * 16 + HexDigit(w[i + 2]));
            // Steps over the two digits, so decoded output is not scanned again: "%2541" gives
            // "%41", not "A".
            i += 2;
        } else {
            out += w[i];
        }
    }
    if (!CodePage::IsValidUtf8(out)) return std::string(w);
    return out;
}

// The name is one word of its line: blanks, '%' and every control character (NUL included, a
// raw one would cut the text for readers that stop at it) are written as %XX, which
// DecodeFontName reads back.
bool FontNameByteEscaped(char c) {
    // Where char is signed, the bytes of a non-ASCII UTF-8 letter are negative and would pass as
    // below 0x20; the cast keeps them unescaped.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == ' ' || c == '%';
}

void AppendFontName(std::string& out, const std::string& name) {
    // An empty name would leave no word on the line, and the reader would take the first word of
    // the text for the font.
    if (name.empty()) {
        out += '0';
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : name) {
        if (FontNameByteEscaped(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

// A raw LF would end the record early. One blank replaces one break character, so the length stays
// text.size(), which FieldCounter::LineText relies on.
void AppendLineText(std::string& out, const std::string& text) {
    for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
}

void AppendInt(std::string& out, long long v) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room. It writes no terminating zero, hence the append up to r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::size_t IntLength(long long v) {
    std::size_t n = v < 0 ? 2 : 1;
    // Negating in unsigned arithmetic also works for the smallest long long, which has no positive
    // counterpart. For -120, n starts at 2 for the sign and one digit, and two divisions bring it
    // to 4.
    unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    while (u >= 10) {
        u /= 10;
        ++n;
    }
    return n;
}

// AppendReal's length: a sign, the digits before the point and ".dddddd". Half a unit of the
// last decimal added rounds past an integer whenever the written value would, so the digits
// counted are never too few.
std::size_t RealLengthBound(double v) {
    // AppendReal writes a value that is not finite as "0.000000", eight characters.
    if (!std::isfinite(v)) return 8;
    // signbit rather than v < 0, because negative zero is written with its minus sign too.
    const std::size_t sign = std::signbit(v) ? 1 : 0;
    // For example 9.9999996 is written as "10.000000": r becomes 10.0000001, two digits are
    // counted, and 2 + 7 gives the 9 characters.
    const double r = std::fabs(v) + 0.5e-6;
    std::size_t digits = 1;
    // Below this limit the value fits an unsigned 64-bit integer; converting a larger double could
    // be undefined.
    if (r < 1e18) {
        for (auto u = static_cast<unsigned long long>(r); u >= 10; u /= 10) ++digits;
    } else {
        digits = static_cast<std::size_t>(std::floor(std::log10(r))) + 2;  // one spare against log10's rounding
    }
    return sign + digits + 7;
}

// Must follow AppendFontName: an empty name is the single "0", and an escaped byte takes three
// characters instead of one.
std::size_t FontNameLength(const std::string& name) {
    if (name.empty()) return 1;
    std::size_t n = name.size();
    for (char c : name)
        if (FontNameByteEscaped(c)) n += 2;
    return n;
}

// Splits at LF; the last piece counts only when it is not empty.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line) {
        // Text ending in LF gives no extra empty line, while empty lines in between are returned:
        // "a\n\nb\n" yields "a", "" and "b".
        if (pos_ >= text_.size()) return false;
        const size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        return true;
    }
    size_t Position() const { return pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Geometry and layer are required, and without them the record is refused. The look fields after
// them are optional: reading stops at the first one missing or malformed, and the rest keep the
// defaults set by DrawingReader::Next. Kinds with vertices also take the following lines from the
// caller's cursor.
bool ParseShape(DrawingRecord& r, Fields& f, Lines& lines) {
    auto reals = [&](int n) {
        for (int i = 0; i < n; ++i)
            if (!f.Real(r.g[i])) return false;
        return true;
    };
    auto look = [&]() {
        // The width is tried only after a good colour, since a failed word is already consumed and
        // the following fields could no longer be told apart.
        if (f.Colour(r.colour)) f.Int(r.width);
    };
    switch (r.keyword) {
        case DrawingKeyword::Line:
        case DrawingKeyword::Ellipse:
            if (!reals(4) || !f.Int(r.id)) return false;
            look();
            return true;
        case DrawingKeyword::Rectangle:
            if (!reals(4) || !f.Int(r.id)) return false;
            if (f.Colour(r.colour) && f.Int(r.width) && f.Colour(r.brushColour) && f.Int(r.brushStyle)) f.Real(r.value);
            return true;
        case DrawingKeyword::Circle:
            if (!reals(3) || !f.Int(r.id)) return false;
            look();
            return true;
        case DrawingKeyword::Point:
            if (!reals(2) || !f.Int(r.id)) return false;
            if (f.Colour(r.colour) && f.Int(r.width)) f.Real(r.value);
            return true;
        case DrawingKeyword::Arc:
            if (!reals(6) || !f.Int(r.id)) return false;
            look();
            return true;
        case DrawingKeyword::Text: {
            if (!reals(2) || !f.Int(r.id)) return false;
            int bold = 0, italic = 0;
            // Font and text are read only when the fields before them were all good; otherwise the
            // record is still accepted, with its text empty.
            if (f.Int(r.styleIndex) && f.Colour(r.colour) && f.Real(r.fontSize) && f.Real(r.angle) && f.Int(bold) &&
                f.Int(italic)) {
                const std::string_view font = f.Word();
                if (!font.empty() && font != "0") r.fontName = DecodeFontName(font);
                std::string_view rest = f.Rest();
                // Removes just the separator the writer puts before the text, so a text that
                // itself begins with blanks keeps them.
                if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
                r.text.assign(rest);
            }
            r.bold = bold != 0;
            r.italic = italic != 0;
            return true;
        }
        case DrawingKeyword::Polyline:
        case DrawingKeyword::Polygon:
        case DrawingKeyword::Spline:
        case DrawingKeyword::Arc3P: {
            long long count = 0;
            // A refusal here leaves the vertex lines unread; the caller then meets them as
            // ordinary lines and skips them, as a number is no keyword.
            if (!f.Int(r.id) || !f.Int64(count)) return false;
            look();
            // Exactly count further lines, whatever they hold; never trust the count for
            // memory: the vertices grow as lines are really there.
            std::string_view line;
            // The count is tested first, so the line after the last vertex is not swallowed. A
            // malformed line uses up its place without adding a vertex: a count of 3 with one bad
            // line gives two vertices. A zero or negative count reads nothing.
            for (long long i = 0; i < count && lines.Next(line); ++i) {
                Fields v(line);
                DrawingVertex p;
                if (v.Real(p.x) && v.Real(p.y)) r.vertices.push_back(p);
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

std::string DrawingText::Decode(std::string_view raw) {
    // A byte-order mark left in place would stick to the first word, and a record on the first
    // line would not be recognised.
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.remove_prefix(3);
    return CodePage::ToUtf8(raw, TextCodePage::Utf8);
}

namespace {

// Whether every byte is below 0x80, eight at a time: a day's drawing is a hundred megabytes.
bool AllAscii(std::string_view s) {
    std::size_t i = 0;
    std::uint64_t any = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        // memcpy because the text need not be aligned for 8-byte reads.
        std::memcpy(&w, s.data() + i, 8);
        any |= w;
    }
    for (; i < s.size(); ++i) any |= static_cast<unsigned char>(s[i]);
    // OR keeps a high bit once it is set, so one test at the end covers the whole text. The tail
    // bytes were merged into the lowest byte, which the mask covers as well.
    return (any & 0x8080808080808080ull) == 0;
}

}  // namespace

// The result points into raw or into converted, so both must outlive the view and a DrawingReader
// built on it. converted is filled only when raw is not valid UTF-8.
std::string_view DrawingText::DecodedView(std::string_view raw, std::string& converted) {
    std::string_view text = raw;
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    if (AllAscii(text) || CodePage::IsValidUtf8(text)) return text;
    converted = Decode(raw);
    return converted;
}

// Skips lines until one gives a complete record. The line cursor starts afresh at pos_ on each
// call, so its offsets are relative and pos_ is added to them.
bool DrawingReader::Next(DrawingRecord& r) {
    Lines lines(text_.substr(pos_));
    std::string_view line;
    bool found = false;
    // at is taken before the line is read and so marks its start. found is tested first, so that
    // no line beyond the finished record is consumed.
    for (std::size_t at = 0; !found && (at = lines.Position(), lines.Next(line));) {
        start_ = pos_ + at;
        if (line.empty() || line.front() == '#') continue;
        Fields f(line);
        DrawingKeyword k;
        if (!KeywordOf(f.Word(), k)) continue;
        r.keyword = k;
        // The caller may pass the same record again, and a refused line may have filled part of
        // it, so everything is reset here. These values must match the initialisers of
        // DrawingRecord, as they stand in for optional fields a line leaves out.
        for (double& g : r.g) g = 0;
        r.id = 0;
        r.colour = 0;
        r.width = 1;
        r.brushColour = 0;
        r.brushStyle = 0;
        r.value = 0.0;
        r.styleIndex = 0;
        r.fontSize = 10.0;
        r.angle = 0.0;
        r.bold = r.italic = false;
        r.fontName.clear();
        r.text.clear();
        r.vertices.clear();
        if (k == DrawingKeyword::World) {
            found = f.Real(r.g[0]) && f.Real(r.g[1]) && f.Real(r.g[2]) && f.Real(r.g[3]);
        } else if (k == DrawingKeyword::Layer) {
            // The id is required, but the name may be empty. Unlike a TEXT's text, the name loses
            // all its leading blanks and tabs.
            if (!f.Int(r.id)) continue;
            std::string_view rest = f.Rest();
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            r.text.assign(rest);
            found = true;
        } else {
            found = ParseShape(r, f, lines);
        }
    }
    // Also covers the vertex lines ParseShape consumed. At the end of the text pos_ equals its
    // size, so further calls keep returning false.
    pos_ += lines.Position();
    return found;
}

DrawingDocument DrawingText::Parse(std::string_view raw) {
    // The reader holds only a view, so the decoded string has to live until the loop is done.
    const std::string decoded = Decode(raw);
    DrawingDocument doc;
    DrawingReader reader(decoded);
    DrawingRecord r;
    while (reader.Next(r)) doc.records.push_back(r);
    return doc;
}

void DrawingText::AppendReal(std::string& out, double v) {
    // The reader refuses "nan" and "inf", and in a required field that would lose the whole
    // record; zero keeps it readable.
    if (!std::isfinite(v)) v = 0.0;
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so the buffer suffices.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    out.append(buf, r.ptr);
}

// Each line starts with '#', which the reader skips, so createdOn must not contain a line break.
// The fixed parts take 91 bytes; with a 60-byte stamp that makes 151, within kHeaderLengthBound.
// Longer wording here must be checked against that constant.
void DrawingText::AppendHeader(std::string& out, const std::string& createdOn) {
    out += "# Norvik Seaway Desk - NVP\n# Map drawing: world window, layers and shapes\n# Created on: ";
    out += createdOn;
    out += "\n#\n";
}

std::string DrawingText::Format(const DrawingDocument& doc, const std::string& createdOn) {
    std::string out;
    out.reserve(64 + doc.records.size() * 64);
    AppendHeader(out, createdOn);
    for (const DrawingRecord& r : doc.records) AppendRecord(out, r);
    return out;
}

namespace {

// Walks a record's fields in the order a drawing file holds them, so that writing a record and
// counting what it will take can never disagree on a field.
template <class Sink>
void EachField(const DrawingRecord& r, Sink& sink) {
    // A new keyword needs a case here and in ParseShape, with its fields in the same order,
    // besides its name in KeywordOf and NameOf.
    switch (r.keyword) {
        case DrawingKeyword::World:
            for (int i = 0; i < 4; ++i) sink.Real(r.g[i]);
            break;
        case DrawingKeyword::Layer:
            sink.Integer(r.id);
            sink.LineText(r.text);
            break;
        case DrawingKeyword::Line:
        case DrawingKeyword::Ellipse:
        case DrawingKeyword::Circle:
        case DrawingKeyword::Arc: {
            const int n = r.keyword == DrawingKeyword::Circle ? 3 : r.keyword == DrawingKeyword::Arc ? 6 : 4;
            for (int i = 0; i < n; ++i) sink.Real(r.g[i]);
            sink.Integer(r.id);
            sink.Integer(r.colour);
            sink.Integer(r.width);
            break;
        }
        case DrawingKeyword::Rectangle:
            for (int i = 0; i < 4; ++i) sink.Real(r.g[i]);
            sink.Integer(r.id);
            sink.Integer(r.colour);
            sink.Integer(r.width);
            sink.Integer(r.brushColour);
            sink.Integer(r.brushStyle);
            sink.Real(r.value);
            break;
        case DrawingKeyword::Point:
            sink.Real(r.g[0]);
            sink.Real(r.g[1]);
            sink.Integer(r.id);
            sink.Integer(r.colour);
            sink.Integer(r.width);
            sink.Real(r.value);
            break;
        case DrawingKeyword::Text:
            sink.Real(r.g[0]);
            sink.Real(r.g[1]);
            sink.Integer(r.id);
            sink.Integer(r.styleIndex);
            sink.Integer(r.colour);
            sink.Real(r.fontSize);
            sink.Real(r.angle);
            sink.Integer(r.bold ? 1 : 0);
            sink.Integer(r.italic ? 1 : 0);
            sink.FontName(r.fontName);
            sink.LineText(r.text);
            break;
        case DrawingKeyword::Polyline:
        case DrawingKeyword::Polygon:
        case DrawingKeyword::Spline:
        case DrawingKeyword::Arc3P:
            sink.Integer(r.id);
            // The count stands before the colour, where ParseShape expects it, and equals the
            // number of vertex lines below, so the reader resumes exactly at the next record.
            sink.Integer(static_cast<long long>(r.vertices.size()));
            sink.Integer(r.colour);
            sink.Integer(r.width);
            for (const DrawingVertex& v : r.vertices) sink.Vertex(v);
            break;
    }
}

struct FieldWriter {
    std::string& out;
    void Real(double v) {
        out += ' ';
        DrawingText::AppendReal(out, v);
    }
    void Integer(long long v) {
        out += ' ';
        AppendInt(out, v);
    }
    void LineText(const std::string& text) {
        out += ' ';
        AppendLineText(out, text);
    }
    void FontName(const std::string& name) {
        out += ' ';
        AppendFontName(out, name);
    }
    void Vertex(const DrawingVertex& v) {
        // The break comes before the vertex, not after it, because AppendRecord ends the record
        // with its own LF.
        out += '\n';
        DrawingText::AppendReal(out, v.x);
        out += ' ';
        DrawingText::AppendReal(out, v.y);
    }
};

// Mirrors FieldWriter method by method: the 1 is the blank before a field, and the 2 of a vertex
// is its LF and the blank between x and y. A change to one struct must be made in the other.
struct FieldCounter {
    std::size_t n = 0;
    void Real(double v) { n += 1 + RealLengthBound(v); }
    void Integer(long long v) { n += 1 + IntLength(v); }
    void LineText(const std::string& text) { n += 1 + text.size(); }
    void FontName(const std::string& name) { n += 1 + FontNameLength(name); }
    void Vertex(const DrawingVertex& v) { n += 2 + RealLengthBound(v.x) + RealLengthBound(v.y); }
};

}  // namespace

// A POINT at 1, 2 with layer 0, colour 0, width 1 and value 0 counts 5 for the keyword, 9 for each
// of three reals, 2 for each of three integers and 1 for the LF: 39 bytes.
std::size_t DrawingText::RecordLengthBound(const DrawingRecord& r) {
    FieldCounter counter;
    EachField(r, counter);
    return std::strlen(NameOf(r.keyword)) + counter.n + 1;  // and the line's end
}

void DrawingText::AppendRecord(std::string& out, const DrawingRecord& r) {
    out += NameOf(r.keyword);
    FieldWriter writer{out};
    EachField(r, writer);
    out += '\n';
}

std::string DrawingText::Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // Fills the local tm, so threads saving at the same time do not share localtime's static
    // buffer.
    localtime_r(&t, &tm);
    char buf[64];
    // tm_year counts from 1900 and tm_mon from 0. The milliseconds are cut to hundredths, not
    // rounded: 996 gives 99, so the field never needs a third digit.
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms / 10));
    return buf;
}

}  // namespace nvs
