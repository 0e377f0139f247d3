#pragma once
// Turning bytes read from a file into the program's UTF-8 text.
// Files written by the program are UTF-8; files from older installations or edited on a
// Turkish desktop may be in Windows-1254. A leading UTF-8 BOM is skipped; bytes that are
// not valid UTF-8 make the whole text be read as Windows-1254 instead.
// Qt-free, so parsers that use it can be fuzzed.
#include <string>
#include <string_view>

namespace nvs {

bool IsValidUtf8(std::string_view bytes);
// Windows-1254 to UTF-8; the five unassigned bytes become the C1 controls of the same value.
std::string Windows1254ToUtf8(std::string_view bytes);
// BOM skipped; UTF-8 kept as it is; anything else read as Windows-1254.
std::string DecodeTextFile(std::string_view bytes);

}  // namespace nvs
