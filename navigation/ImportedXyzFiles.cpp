#include "navigation/ImportedXyzFiles.h"

#include <cstring>

#include "canvas/CanvasModel.h"
#include "canvas/NText.h"

namespace nvs {

namespace {

// One 64-bit word into the fold: a multiply and a rotation mix every bit of it into every
// later word, so a moved sounding or a changed label gives another fold.
std::uint64_t Mix(std::uint64_t fold, std::uint64_t word) {
    fold ^= word + 0x9E3779B97F4A7C15ULL + (fold << 6) + (fold >> 2);
    fold *= 0xFF51AFD7ED558CCDULL;
    return (fold << 31) | (fold >> 33);
}

std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

ImportedXyzFiles::LayerContent ImportedXyzFiles::ContentOf(const CanvasModel& map, int layerId) {
    LayerContent c;
    for (const TNShape* s : map.Shapes().LayerShapes(layerId)) {
        ++c.shapes;
        std::uint64_t f = Mix(c.fold, s->ShapeType);
        f = Mix(f, Bits(s->MinX));
        f = Mix(f, Bits(s->MinY));
        f = Mix(f, Bits(s->MaxX));
        f = Mix(f, Bits(s->MaxY));
        if (s->ShapeType == ShapeText)
            if (const auto* t = dynamic_cast<const TNText*>(s)) {
                const std::string_view text = t->Text().view();
                f = Mix(f, Bits(t->X));
                f = Mix(f, Bits(t->Y));
                f = Mix(f, text.size());
                for (const char ch : text) f = Mix(f, static_cast<unsigned char>(ch));
            }
        c.fold = f;
    }
    return c;
}

bool ImportedXyzFiles::Unchanged(const std::string& path, const FileStamp& now, const CanvasModel& map) const {
    const auto it = files_.find(path);
    if (it == files_.end()) return false;
    const Entry& e = it->second;
    if (!(e.stamp == now)) return false;
    // The layer of that name holding what it held then: not emptied, thinned or edited
    // since, nor another version of the list brought back by a project opened since.
    const int layer = map.FindLayer(e.layerName);
    return layer >= 0 && ContentOf(map, layer) == e.content;
}

void ImportedXyzFiles::Imported(const std::string& path, const FileStamp& stamp, const CanvasModel& map, int layerId) {
    Entry e;
    e.stamp = stamp;
    const TNLayer* layer = map.LayerById(layerId);
    if (layer == nullptr) {
        files_.erase(path);
        return;
    }
    e.layerName = layer->Name;
    e.content = ContentOf(map, layerId);
    files_[path] = std::move(e);
}

}  // namespace nvs
