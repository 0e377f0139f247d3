// DXF reader: any bytes give records with finite coordinates and UTF-8 texts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "canvas/CodePage.h"
#include "canvas/DxfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const nvs::DxfDrawing d = nvs::DxfReader::Read(bytes);
    for (const nvs::DxfEntity& e : d.entities) {
        for (double g : e.g)
            if (!std::isfinite(g)) std::abort();
        if (!nvs::CodePage::IsValidUtf8(e.text) || !nvs::CodePage::IsValidUtf8(e.layer)) std::abort();
        // An entity of kind Text has to carry some text; other kinds may leave it empty.
        if (e.kind == nvs::DxfEntityKind::Text && e.text.empty()) std::abort();
    }
    for (const nvs::DxfBlockDef& b : d.blocks)
        if (!nvs::CodePage::IsValidUtf8(b.name)) std::abort();
    // These helpers also get the raw input directly, so they meet bytes the reader might never
    // pass on. Their results are dropped; only a crash counts.
    nvs::StripMTextCodes(bytes);
    nvs::CodePage::DecodeDxfEscapes(bytes);
    // Windows-1254 lacks most of Unicode, so this also tries characters with no counterpart there.
    nvs::CodePage::FromUtf8(nvs::CodePage::ToUtf8(bytes, nvs::TextCodePage::Utf8), nvs::TextCodePage::Windows1254);
    return 0;
}
