/*
 * Decides whether bytes are UTF-8 and converts them if not. DecodeTextFile drops a leading BOM,
 * then runs the strict check over all that remains; text that passes is copied unchanged.
 * Otherwise each byte is mapped to a code point and encoded anew. The choice holds for the whole
 * text, so one malformed sequence also changes how valid ones elsewhere in it are read.
 */
#include "platform/TextDecode.h"

#include <cstdint>

namespace nvs {
namespace {

// Picks the shortest form for the value: 0x011E gives 0xC0 | 4 and 0x80 | 0x1E, the bytes C4 9E.
// It does not check cp, so the caller must pass a valid code point.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// 0x80..0x9F of Windows-1254. The five bytes the code page leaves unassigned map to the C1
// control of the same value, as Windows itself converts them.
constexpr char32_t kHigh80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178};

char32_t Cp1254(uint8_t b) {
    if (b < 0x80) return b;
    // Bytes 0x80 to 0x9F give indexes 0 to 31, just the size of the table.
    if (b < 0xA0) return kHigh80[b - 0x80];
    switch (b) {  // the six Turkish letters that replace Latin-1 ones
        case 0xD0: return 0x011E;  // Ğ
        case 0xDD: return 0x0130;  // İ
        case 0xDE: return 0x015E;  // Ş
        case 0xF0: return 0x011F;  // ğ
        case 0xFD: return 0x0131;  // ı
        case 0xFE: return 0x015F;  // ş
        default: return b;
    }
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (c < 0x80) { ++i; continue; }
        int len;
        char32_t cp;
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so
        // neither is accepted as a lead byte. The mask keeps the payload bits of the lead.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the text is invalid; this also keeps the loop below
        // inside the view.
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<uint8_t>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string Windows1254ToUtf8(std::string_view bytes) {
    std::string out;
    // Room for a quarter more, since bytes above 0x7F grow to two or three; the string still grows
    // if that is too little.
    out.reserve(bytes.size() + bytes.size() / 4);
    // The cast comes first because char may be signed, and a negative value would miss the range
    // tests.
    for (char ch : bytes) AppendUtf8(out, Cp1254(static_cast<uint8_t>(ch)));
    return out;
}

std::string DecodeTextFile(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Windows1254ToUtf8(bytes);
}

}  // namespace nvs
