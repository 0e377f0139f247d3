#pragma once
// Text encodings of the map files: UTF-8 inside the program, Windows-1254 (Turkish) or
// Windows-1252 (Western) in older drawings and in DXF files before release 2007, which name
// their code page in the header variable $DWGCODEPAGE. Free of Qt so the readers that use it
// can be fuzzed.
#include <string>
#include <string_view>

namespace nvs {

enum class TextCodePage { Utf8, Windows1252, Windows1254 };

class CodePage {
public:
    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    static bool IsValidUtf8(std::string_view text);
    // Bytes in the code page to UTF-8. Bytes the code page leaves undefined keep their
    // Latin-1 meaning (a C1 control), so nothing is lost. Utf8 input that is not valid UTF-8
    // is read as Windows-1254, the code page of older Turkish files.
    static std::string ToUtf8(std::string_view bytes, TextCodePage page);
    // UTF-8 to the code page. A character the code page lacks is written as the DXF escape
    // \U+XXXX (astral characters as two escaped surrogates), which DXF readers turn back into
    // the character; invalid UTF-8 bytes become '?'.
    static std::string FromUtf8(std::string_view utf8, TextCodePage page);
    // Replaces every \U+XXXX escape (four hex digits, surrogate pairs joined) by the
    // character, in UTF-8 text.
    static std::string DecodeDxfEscapes(std::string_view utf8);
    // The code page a DXF $DWGCODEPAGE value names ("ANSI_1254", "ansi_1252", "UTF-8");
    // fallback for any other name.
    static TextCodePage FromDxfName(std::string_view name, TextCodePage fallback);
    static void AppendUtf8(std::string& out, char32_t c);
};

}  // namespace nvs
