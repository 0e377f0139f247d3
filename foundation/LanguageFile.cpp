/*
 * Reads a JSON object into a flat map of names and texts, and writes such a map back as JSON. Read
 * decodes the bytes and hands the text to Parse, which runs one JsonReader over it. The reader's
 * methods share a single cursor: each goes on where the last one stopped, and after a failure
 * Parse turns the place it reached into a line and column. Values lose their JSON type on the way
 * in, so Format writes a number or a true back as a quoted string.
 */
#include "foundation/LanguageFile.h"

#include <algorithm>

#include "platform/TextDecode.h"

#include <cstdint>

namespace nvs {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative and
    // pass for ASCII.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t code = 0;
    // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2. A stray
    // continuation byte (80 to BF) matches no range and gives 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, so that a sequence cut off by the end of the text is not read past
    // it.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The lead byte alone does not rule out overlong forms (E0 80 80), surrogates (ED A0 80) or
    // values above the Unicode range (F4 90 80 80), so the decoded value is checked.
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    return length;
}

// Does not check code: the caller has to replace surrogates and stay within 0x10FFFF. For example
// 0xE7 becomes C3 A7.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Recursive-descent reader of one JSON text. Nesting deeper than kMaxDepth is refused so that
// a hostile file cannot exhaust the stack.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}
    // Where reading stopped: after a failure, the byte the reader could not take.
    size_t Position() const { return pos_; }

    // Gives all the entries or none: a failure at any point drops those already read. An empty
    // object is a success with no entries.
    std::optional<LanguageFile::Entries> ReadTopObject() {
        SkipWhite();
        if (!Consume('{')) return std::nullopt;
        LanguageFile::Entries entries;
        SkipWhite();
        if (!Consume('}')) {
            for (;;) {
                SkipWhite();
                std::string name;
                if (!ReadString(name)) return std::nullopt;
                SkipWhite();
                if (!Consume(':')) return std::nullopt;
                SkipWhite();
                std::string value;
                // The top object is level 1, so a container directly inside it is level 2.
                if (!ReadValue(value, 1)) return std::nullopt;
                // When a name is repeated, the later value replaces the earlier one.
                entries[std::move(name)] = std::move(value);
                SkipWhite();
                // After a comma the loop demands another name, so a comma before the closing brace
                // is a failure.
                if (Consume(',')) continue;
                if (Consume('}')) break;
                return std::nullopt;
            }
        }
        SkipWhite();
        // Only white space may follow the closing brace.
        if (pos_ != text_.size()) return std::nullopt;
        return entries;
    }

private:
    static constexpr int kMaxDepth = 256;

    bool AtEnd() const { return pos_ >= text_.size(); }
    // Has no bounds check of its own; callers test AtEnd first.
    char Peek() const { return text_[pos_]; }
    bool Consume(char c) {
        if (AtEnd() || Peek() != c) return false;
        ++pos_;
        return true;
    }
    void SkipWhite() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
    }
    // Moves the cursor only on a full match. Near the end substr returns a shorter piece, which
    // simply compares unequal.
    bool ConsumeWord(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // A value as text; nested containers are skipped and give the empty text.
    bool ReadValue(std::string& out, int depth) {
        if (AtEnd()) return false;
        const char c = Peek();
        if (c == '"') return ReadString(out);
        if (c == '{' || c == '[') {
            out.clear();
            return SkipContainer(depth + 1);
        }
        if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber(out);
        for (std::string_view word : {"true", "false", "null"}) {
            if (ConsumeWord(word)) {
                out = word;
                return true;
            }
        }
        return false;
    }

    // Calls ReadValue for the members, which calls back here one level deeper; level 256 is still
    // read and 257 is refused. Skipped content must be well formed too, since an error inside it
    // fails the whole text.
    bool SkipContainer(int depth) {
        if (depth > kMaxDepth) return false;
        std::string ignored;
        if (Consume('[')) {
            SkipWhite();
            if (Consume(']')) return true;
            for (;;) {
                SkipWhite();
                if (!ReadValue(ignored, depth)) return false;
                SkipWhite();
                if (Consume(',')) continue;
                return Consume(']');
            }
        }
        if (!Consume('{')) return false;
        SkipWhite();
        if (Consume('}')) return true;
        for (;;) {
            SkipWhite();
            if (!ReadString(ignored)) return false;
            SkipWhite();
            if (!Consume(':')) return false;
            SkipWhite();
            if (!ReadValue(ignored, depth)) return false;
            SkipWhite();
            if (Consume(',')) continue;
            return Consume('}');
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
    bool ReadNumber(std::string& out) {
        const size_t start = pos_;
        const auto digits = [&] {
            const size_t from = pos_;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++pos_;
            return pos_ - from;
        };
        Consume('-');
        // No digits are taken after a leading 0: in 012 the number ends at 0, and the caller then
        // fails on the 1 because it wants a comma or a closing bracket.
        if (Consume('0')) {
        } else if (digits() == 0) {
            return false;
        }
        if (Consume('.') && digits() == 0) return false;
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            ++pos_;
            if (!Consume('+')) Consume('-');
            if (digits() == 0) return false;
        }
        // The characters are copied rather than converted, so 1.50 stays 1.50 and no digits are
        // lost.
        out.assign(text_.substr(start, pos_ - start));
        return true;
    }

    bool ReadHex4(uint32_t& code) {
        if (pos_ + 4 > text_.size()) return false;
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[pos_++];
            code <<= 4;
            if (h >= '0' && h <= '9') code |= h - '0';
            else if (h >= 'a' && h <= 'f') code |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') code |= h - 'A' + 10;
            else return false;
        }
        return true;
    }

    // Clears out first, so callers can reuse one string; after a failure it may hold part of the
    // text.
    bool ReadString(std::string& out) {
        out.clear();
        if (!Consume('"')) return false;
        for (;;) {
            if (AtEnd()) return false;
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                // Copying byte by byte keeps multi-byte characters whole, since no byte of a UTF-8
                // sequence equals a quote or a backslash.
                out += c;
                continue;
            }
            if (AtEnd()) return false;
            const char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t code = 0;
                    if (!ReadHex4(code)) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        // A high surrogate pairs with an immediately following low one;
                        // an unpaired half becomes U+FFFD so the text stays valid UTF-8.
                        const size_t save = pos_;
                        uint32_t low = 0;
                        if (ConsumeWord("\\u") && ReadHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 +
                            // 0x200 = 0x1F600.
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            pos_ = save;
                            code = 0xFFFD;
                        }
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        code = 0xFFFD;
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default: return false;
            }
        }
    }

    // A view, not a copy: the text must outlive the reader.
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// The nvs:: is needed: the bare name would find this member first and call itself without end.
bool LanguageFile::IsValidUtf8(std::string_view text) { return nvs::IsValidUtf8(text); }

std::string LanguageFile::FromWindows1254(std::string_view bytes) { return Windows1254ToUtf8(bytes); }

std::string LanguageFile::DecodeText(std::string_view bytes) { return DecodeTextFile(bytes); }

// failure may be null and is written only when reading fails; after a success it keeps its old
// contents.
std::optional<LanguageFile::Entries> LanguageFile::Parse(std::string_view text, ParseFailure* failure) {
    JsonReader reader(text);
    std::optional<Entries> entries = reader.ReadTopObject();
    if (!entries && failure != nullptr) {
        // Line and column as an editor counts them: lines end at LF, CR LF or CR; columns are
        // characters (UTF-8 sequences), both from 1.
        const size_t at = std::min(reader.Position(), text.size());
        failure->offset = at;
        failure->line = 1;
        failure->column = 1;
        for (size_t i = 0; i < at; ++i) {
            const char c = text[i];
            if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) {
                ++failure->line;
                failure->column = 1;
            } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                ++failure->column;
            }
        }
    }
    return entries;
}

// The offset and column in failure refer to the decoded text, so the offset can differ from the
// one in bytes.
std::optional<LanguageFile::Entries> LanguageFile::Read(std::string_view bytes, ParseFailure* failure) {
    return Parse(DecodeText(bytes), failure);
}

// The result is valid UTF-8 whatever the input: characters above ASCII are kept as they are, and a
// byte that starts no valid sequence becomes U+FFFD.
std::string LanguageFile::QuoteJson(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = Utf8SequenceLength(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                // Steps over one byte only, so a valid character right after a broken one is kept.
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0x0F];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string LanguageFile::Format(const Entries& entries) {
    // Starts with the UTF-8 byte order mark. JsonReader does not skip it, so it has to be removed
    // before this text can go to Parse.
    std::string out = "\xEF\xBB\xBF{\r\n";
    size_t left = entries.size();
    for (const auto& [key, value] : entries) {
        out += "  ";
        out += QuoteJson(key);
        out += ": ";
        out += QuoteJson(value);
        // Counts down so that the last entry gets no comma, which ReadTopObject would refuse.
        if (--left > 0) out += ',';
        out += "\r\n";
    }
    out += "}\r\n";
    return out;
}

// Ends lines at LF, CR LF or CR, as Parse counts them. Blank lines are kept, but a line end at the
// very end adds no empty line: "a\r\n\r\nb\n" gives a, an empty line and b. Empty text gives no
// lines.
std::vector<std::string> LanguageFile::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF, which would otherwise add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace nvs
