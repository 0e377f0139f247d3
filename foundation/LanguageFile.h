#pragma once
// The language file format, free of Qt so that it can be fuzzed.
//
// A language file is one JSON object: each member's name is an English text, its value the
// translation. Files are read as UTF-8 (a byte-order mark is skipped); bytes that are not valid
// UTF-8 are read as Windows-1254, the code page in which Turkish desktops saved older files.
// Files are written as UTF-8 with a byte-order mark and CR LF line ends, one member per line,
// in key order, so that translators can compare versions line by line.
//
// All texts handed in and out are UTF-8.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nvs {

class LanguageFile {
public:
    // English text -> translation, ordered by plain byte comparison of the keys.
    using Entries = std::map<std::string, std::string>;

    // File bytes to UTF-8 text: a leading EF BB BF is dropped; text that is not valid UTF-8 is
    // read as Windows-1254 instead.
    static std::string DecodeText(std::string_view bytes);
    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    static bool IsValidUtf8(std::string_view text);
    static std::string FromWindows1254(std::string_view bytes);

    // Where a text stops being a language file: the byte offset in the decoded text, and the
    // line and column there (from 1; columns count characters).
    struct ParseFailure {
        size_t offset = 0;
        size_t line = 0;
        size_t column = 0;
    };

    // Parses decoded text. The value of each member becomes its text: a string's unescaped
    // content, a number as written, the words true, false and null, and the empty text for a
    // nested object or array; a later member with the same name replaces an earlier one.
    // Returns nothing when the text is not JSON or its top-level value is not an object, so a
    // damaged file contributes no entries rather than half of them.
    // Raw control characters inside strings are accepted: earlier versions wrote them so.
    // When it returns nothing, failure (if given) says where the text breaks.
    static std::optional<Entries> Parse(std::string_view text, ParseFailure* failure = nullptr);
    // DecodeText, then Parse.
    static std::optional<Entries> Read(std::string_view bytes, ParseFailure* failure = nullptr);

    // The bytes of a language file holding the entries: BOM, "{", then one line per entry
    // (two blanks, key, ": ", value, a comma except after the last), then "}". An empty
    // dictionary gives BOM "{\r\n}\r\n".
    static std::string Format(const Entries& entries);
    // A JSON string literal. Quotation mark, backslash, BS, TAB, LF, FF and CR use their short
    // escapes; the other control characters are written as \u00XX so the file stays valid
    // JSON; bytes that are not valid UTF-8 become U+FFFD; everything else is copied.
    static std::string QuoteJson(std::string_view text);

    // The lines of a text ended by LF, CR LF or CR; a terminator at the very end does not start
    // another line, so "a\r\n" is one line and "" none.
    static std::vector<std::string> SplitLines(std::string_view text);
};

}  // namespace nvs
