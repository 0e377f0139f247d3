// The cached picture of mixed scenes, pinned by a hash of its pixels. The painter is tuned
// for speed (batched segments and pixels, a cache-friendly duplicate-line table, inlined
// pixel rounding); every such change must leave each pixel where it was. The hashes were
// taken from the straightforward painter these tunings replaced, and taken again when wide
// lines came to be filled by the map's own filler (test_WideLineRaster holds it to the
// painter's stroker) and when the picture came to be drawn in bands of rows, where the
// painter clips its one-pixel lines a little differently (test_CanvasBands holds every way
// of drawing to the same bands). The turned scene's hash was taken again when the grid's
// labels came to stay upright on a turned map.
//
// A failure here after a deliberate change of what is drawn means the hashes must be taken
// again; after a speed change it means the change altered the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "MixedScene.h"

using namespace nvs;

namespace {

using test::BuildMixedScene;

std::string PictureHash(const QImage& img) {
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const std::uint32_t px = line[x] & 0xFFFFFFu;
            for (int k = 0; k < 3; ++k) {
                h ^= (px >> (8 * k)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::string RebuildHash(CanvasModel& m) {
    CanvasRenderer r;
    m.Redraw();
    r.UpdatePicture(m);
    return PictureHash(r.Picture());
}

struct GoldenCase {
    const char* name;
    bool texts;
    double rotation;
    double zoomOut;  // view width multiplier about the centre
    const char* hash;
};

class CanvasPictureGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(CanvasPictureGolden, PictureUnchanged) {
    const GoldenCase& c = GetParam();
    CanvasModel m;
    BuildMixedScene(m, c.texts);
    if (c.zoomOut != 1) {
        const double cx = 500, cy = 375, hw = 500 * c.zoomOut, hh = 375 * c.zoomOut;
        m.SetWorldWindow(cx - hw, cy + hh, cx + hw, cy - hh);
    }
    if (c.rotation != 0) m.SetRotation(c.rotation);
    EXPECT_EQ(RebuildHash(m), c.hash) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, CanvasPictureGolden,
    ::testing::Values(GoldenCase{"shapes", false, 0, 1, "c7e73a5cb980630e"},
                      GoldenCase{"shapes_and_texts", true, 0, 1, "ed988c0e855c30d1"},
                      GoldenCase{"rotated", false, 30, 1, "6429d12737e8f337"},
                      GoldenCase{"zoomed_out", false, 0, 12, "451cf2aa8dec65b1"},
                      GoldenCase{"zoomed_in", false, 0, 0.08, "727fb69932889452"}),
    [](const ::testing::TestParamInfo<GoldenCase>& i) { return std::string(i.param.name); });

// A track growing on top of the picture, drawn onto it as it comes, pinned too: the
// appending painter shares the duplicate-line table and the batching with the rebuild.
TEST(CanvasPictureGoldenAppend, TrackAppendedOnTop) {
    CanvasModel m;
    BuildMixedScene(m, false);
    CanvasRenderer r;
    m.Redraw();
    r.UpdatePicture(m);
    const int track = m.FindLayer("track");
    double x = 40, y = 700;
    for (int i = 0; i < 3000; ++i) {
        const double nx = x + 0.9, ny = y - 0.35 * ((i / 40) % 2 ? -1 : 1);
        m.AddLine(x, y, nx, ny, track);
        x = nx;
        y = ny;
        if (i % 500 == 499) EXPECT_FALSE(r.UpdatePicture(m));
    }
    EXPECT_EQ(PictureHash(r.Picture()), "439b7b0a0af4817f");
    EXPECT_EQ(RebuildHash(m), PictureHash(r.Picture()));
}

}  // namespace
