/*
 * Converts map text between UTF-8 and two single-byte code pages, with Unicode code points as the
 * step between. Decode holds all that is known of the pages and Encode searches it backwards, so a
 * change to the table or to the Turkish cases alters reading and writing together. NextUtf8 is the
 * one UTF-8 parser, behind both the validity check and FromUtf8, and EscapeAt reads back the
 * escapes FromUtf8 writes. Nothing is kept between calls.
 */
#include "canvas/CodePage.h"

#include <cctype>

namespace nvs {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks a byte the code page leaves undefined.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// From 0xA0 up a byte equals its code point, as in Latin-1, except for the six letters
// Windows-1254 replaces.
char32_t Decode(unsigned char b, TextCodePage page) {
    if (b < 0x80) return b;
    if (b < 0xA0) {
        char32_t c = kHigh1252[b - 0x80];
        // Windows-1254 lacks the two Z-carons of Windows-1252.
        if (page == TextCodePage::Windows1254 && (b == 0x8E || b == 0x9E)) c = 0;
        return c ? c : b;
    }
    if (page == TextCodePage::Windows1254) {
        switch (b) {
            case 0xD0: return 0x011E;  // G breve
            case 0xDD: return 0x0130;  // I with dot above
            case 0xDE: return 0x015E;  // S cedilla
            case 0xF0: return 0x011F;
            case 0xFD: return 0x0131;  // dotless i
            case 0xFE: return 0x015F;
            default: break;
        }
    }
    return b;
}

// The byte for c in the code page, or -1.
int Encode(char32_t c, TextCodePage page) {
    if (c < 0x80) return static_cast<int>(c);
    // Searching through Decode keeps the two directions in step. With Windows-1254, U+00D0 finds
    // no byte because 0xD0 decodes to U+011E there, so the result is -1 and FromUtf8 escapes it.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char32_t d = Decode(static_cast<unsigned char>(b), page);
        // Undefined bytes decode to themselves (C1); they are not written for C1 input.
        if (d == c && !(b < 0xA0 && d == static_cast<char32_t>(b))) return b;
    }
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t NextUtf8(std::string_view s, size_t i, char32_t& out) {
    const unsigned char b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    size_t len;
    char32_t c, min;
    // min is the smallest code point that needs this length. C0 80 would give 0, below 0x80, and
    // is refused as overlong; E2 82 AC gives 0x20AC and passes.
    if ((b0 & 0xE0) == 0xC0) { len = 2; c = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; c = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; c = b0 & 0x07; min = 0x10000; }
    else return 0;
    // Must precede the loop, which reads up to s[i + len - 1]; a sequence cut off by the end of
    // the text is invalid.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return len;
}

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Reads "\U+XXXX" at s[i]; -1 when there is none.
long EscapeAt(std::string_view s, size_t i) {
    // The length test comes first, so i may equal s.size(), as it does when DecodeDxfEscapes looks
    // for a low surrogate after an escape that ends the text.
    if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return -1;
    long v = 0;
    for (size_t k = 3; k < 7; ++k) {
        const int h = HexValue(s[i + k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

}  // namespace

// Does not check c: the caller must pass no surrogate and nothing above U+10FFFF, or the output is
// not valid UTF-8. U+011E becomes C4 9E.
void CodePage::AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool CodePage::IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Fast path over ASCII runs.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        const size_t n = NextUtf8(text, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string CodePage::ToUtf8(std::string_view bytes, TextCodePage page) {
    bool ascii = true;
    for (char ch : bytes)
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return std::string(bytes);
    if (page == TextCodePage::Utf8) {
        if (IsValidUtf8(bytes)) return std::string(bytes);
        // One bad sequence switches the whole text to Windows-1254, so valid multi-byte sequences
        // elsewhere in it are read byte by byte too.
        page = TextCodePage::Windows1254;
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) AppendUtf8(out, Decode(static_cast<unsigned char>(ch), page));
    return out;
}

std::string CodePage::FromUtf8(std::string_view utf8, TextCodePage page) {
    if (page == TextCodePage::Utf8) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c;
        const size_t n = NextUtf8(utf8, i, c);
        if (n == 0) {
            out += '?';
            // Steps a single byte, so good text right after a bad byte is kept; a cut-off E2 82
            // gives two question marks.
            ++i;
            continue;
        }
        i += n;
        const int b = Encode(c, page);
        if (b >= 0) {
            out += static_cast<char>(b);
            continue;
        }
        static const char* hex = "0123456789ABCDEF";
        auto escape = [&](unsigned v) {
            out += "\\U+";
            for (int shift = 12; shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
        };
        if (c >= 0x10000) {
            // The 20 bits above 0x10000 are split into two tens. U+1F600 leaves 0xF600, giving
            // \U+D83D and \U+DE00.
            const unsigned v = static_cast<unsigned>(c) - 0x10000;
            escape(0xD800 + (v >> 10));
            escape(0xDC00 + (v & 0x3FF));
        } else {
            escape(static_cast<unsigned>(c));
        }
    }
    return out;
}

std::string CodePage::DecodeDxfEscapes(std::string_view s) {
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const long v = EscapeAt(s, i);
        if (v < 0) {
            // Copying byte by byte keeps multi-byte characters whole, since no byte of theirs
            // equals a backslash. Output is not scanned again, so a decoded backslash starts no
            // new escape.
            out += s[i++];
            continue;
        }
        i += 7;
        char32_t c = static_cast<char32_t>(v);
        if (v >= 0xD800 && v <= 0xDBFF) {
            const long low = EscapeAt(s, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((static_cast<char32_t>(v) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
                i += 7;
            } else {
                // i stays on whatever follows the lone high surrogate, so an escape there is still
                // decoded by the next round.
                c = 0xFFFD;
            }
        } else if (v >= 0xDC00 && v <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

TextCodePage CodePage::FromDxfName(std::string_view name, TextCodePage fallback) {
    // Dropping separators and case lets one comparison cover the spellings: "ansi_1252" and
    // "ANSI-1252" both become ANSI1252.
    std::string n;
    for (char ch : name)
        if (ch != '-' && ch != '_' && ch != ' ') n += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (n == "ANSI1254" || n == "CP1254" || n == "WINDOWS1254") return TextCodePage::Windows1254;
    if (n == "ANSI1252" || n == "CP1252" || n == "WINDOWS1252") return TextCodePage::Windows1252;
    if (n == "UTF8") return TextCodePage::Utf8;
    return fallback;
}

}  // namespace nvs
