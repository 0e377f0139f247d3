// Grid text loader: any bytes give finite triples within the z bounds it reports, and a
// lattice only with a positive, finite spacing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "canvas/ColourRamp.h"
#include "canvas/GridTextLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const nvs::GridText g = nvs::GridTextLoader::Parse(bytes);
    for (const nvs::GridTriple& t : g.triples) {
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)) std::abort();
        if (t.z < g.zMin || t.z > g.zMax) std::abort();
        nvs::ColorRamp(t.z, g.zMin, g.zMax);
    }
    if (g.grid && !(g.dx > 0 && g.dy > 0 && g.dx < 1e20 && g.dy < 1e20)) std::abort();
    return 0;
}
