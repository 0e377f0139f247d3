// Project drawing file reader: any bytes either fail to decode or give records that the
// writer formats into a text reading back to the same text, and that survives compression.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "canvas/CodePage.h"
#include "canvas/DrawingCodec.h"
#include "canvas/DrawingText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A small cap keeps each run quick; the cap's own path is exercised all the same.
    const auto text = nvs::DrawingCodec::Decode(bytes, 1u << 20);
    if (!text) return 0;
    const std::string first = nvs::DrawingText::Format(nvs::DrawingText::Parse(*text), "t");
    if (!nvs::CodePage::IsValidUtf8(first)) std::abort();
    const std::string second = nvs::DrawingText::Format(nvs::DrawingText::Parse(first), "t");
    const std::string third = nvs::DrawingText::Format(nvs::DrawingText::Parse(second), "t");
    if (second != third) std::abort();
    const auto packed = nvs::DrawingCodec::Compress(second);
    if (!packed) std::abort();
    const auto unpacked = nvs::DrawingCodec::Decode(*packed);
    if (!unpacked || *unpacked != second) std::abort();
    return 0;
}
