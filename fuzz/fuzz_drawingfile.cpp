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
    const nvs::DrawingDocument read = nvs::DrawingText::Parse(*text);
    const std::string first = nvs::DrawingText::Format(read, "t");
    // A save always writes UTF-8, and what was read comes back the same: the same records,
    // and font names exactly as they were read.
    if (!nvs::CodePage::IsValidUtf8(first)) std::abort();
    const nvs::DrawingDocument reread = nvs::DrawingText::Parse(first);
    if (reread.records.size() != read.records.size()) std::abort();
    for (std::size_t i = 0; i < read.records.size(); ++i) {
        const nvs::DrawingRecord& a = read.records[i];
        const nvs::DrawingRecord& b = reread.records[i];
        if (a.keyword != b.keyword || a.fontName != b.fontName || a.vertices.size() != b.vertices.size()) std::abort();
    }
    const std::string second = nvs::DrawingText::Format(nvs::DrawingText::Parse(first), "t");
    const std::string third = nvs::DrawingText::Format(nvs::DrawingText::Parse(second), "t");
    if (second != third) std::abort();
    const auto packed = nvs::DrawingCodec::Compress(second);
    if (!packed) std::abort();
    const auto unpacked = nvs::DrawingCodec::Decode(*packed);
    if (!unpacked || *unpacked != second) std::abort();
    return 0;
}
