// Language file reader: any bytes either fail to parse or give entries that the writer turns
// into a file reading back to the very same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entries = nvs::LanguageFile::Read(bytes);
    nvs::LanguageFile::SplitLines(nvs::LanguageFile::DecodeText(bytes));
    if (!entries) return 0;
    const std::string written = nvs::LanguageFile::Format(*entries);
    if (!nvs::LanguageFile::IsValidUtf8(written)) std::abort();
    const auto again = nvs::LanguageFile::Read(written);
    if (!again || *again != *entries) std::abort();
    return 0;
}
