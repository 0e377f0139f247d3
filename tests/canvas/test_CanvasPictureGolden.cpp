// The cached picture of mixed scenes, pinned by a hash of its pixels. The painter is tuned
// for speed (batched segments and pixels, a cache-friendly duplicate-line table, inlined
// pixel rounding); every such change must leave each pixel where it was. The hashes were
// taken from the straightforward painter these tunings replaced, and taken again when wide
// lines came to be filled by the map's own filler (test_WideLineRaster holds it to the
// painter's stroker) and when the picture came to be drawn in bands of rows, where the
// painter clips its one-pixel lines a little differently (test_CanvasBands holds every way
// of drawing to the same bands).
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

using namespace nvs;

namespace {

// A small generator of our own: the scenes must not depend on the standard library's
// distributions, which differ between implementations.
struct Lcg {
    std::uint64_t s;
    double Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
    double In(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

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

// Every kind of shape, dense short segments (a track) with repeats in other colours and
// widths, sounding points of two sizes, texts, lines far outside the picture, a selection.
void BuildMixedScene(CanvasModel& m, bool withTexts) {
    m.SetControlSize(640, 480);
    m.SetWorldWindow(0, 750, 1000, 0);
    m.ShowGrid = true;
    Lcg rng{42};
    const int pts = m.AddLayer("soundings");
    const int thick = m.AddLayer("thick");
    const int shapes = m.AddLayer("shapes");
    const int track = m.AddLayer("track");
    m.SetLayerColor(pts, 0x800000);
    m.SetLayerColor(thick, 0x008080);
    m.SetLayerPenWidth(thick, 3);
    m.SetLayerColor(shapes, 0x00A000);
    m.SetLayerBrushColor(shapes, 0xC0E0FF);
    m.SetLayerBrushStyle(shapes, 0);
    m.SetLayerColor(track, 0x0000FF);
    for (int i = 0; i < 600; ++i) {
        const double x = rng.In(-50, 1050), y = rng.In(-50, 800);
        m.AddPoint(x, y, i % 3 ? pts : thick);
        if (withTexts && i % 4 == 0) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", rng.In(2, 40));
            m.AddText(pts, buf, x, y, 0);
        }
    }
    for (int i = 0; i < 60; ++i) {
        const double x = rng.In(0, 1000), y = rng.In(0, 750);
        switch (i % 6) {
        case 0: m.AddCircle(x, y, rng.In(1, 60), shapes); break;
        case 1: m.AddRectangle(x, y, x + rng.In(-80, 80), y + rng.In(-80, 80), shapes); break;
        case 2: m.AddEllipse(x, y, x + rng.In(5, 90), y + rng.In(5, 50), shapes); break;
        case 3: m.AddArc(x, y, x + 30, y + rng.In(10, 60), x + 60, y, shapes); break;
        case 4: {
            std::vector<TNPoint2> v;
            for (int k = 0; k < 7; ++k) v.push_back({x + k * rng.In(5, 25), y + rng.In(-40, 40)});
            m.AddPolyline(v, shapes, static_cast<std::uint8_t>((i / 6) % 4 == 1 ? 1 : (i / 6) % 4 == 2 ? 3 : 0));
            break;
        }
        default: m.AddLine(x, y, x + rng.In(-300, 300), y + rng.In(-300, 300), thick); break;
        }
    }
    // Lines reaching far outside the picture, clipped before they are drawn.
    m.AddLine(-1e7, 300, 1e7, 310, shapes);
    m.AddLine(500, -1e9, 520, 1e9, thick);
    // A lawnmower track of short segments, then part of it again in another colour and
    // again in the same colour (drawn once).
    double x = 20, y = 20;
    std::vector<double> xs, ys;
    for (int i = 0; i < 6000; ++i) {
        const int row = static_cast<int>((y - 20) / 6);
        double nx = x + (row % 2 ? -1.3 : 1.3), ny = y;
        if (nx > 980 || nx < 20) {
            nx = x;
            ny = y + 6;
        }
        m.AddLine(x, y, nx, ny, track);
        xs.push_back(nx);
        ys.push_back(ny);
        x = nx;
        y = ny;
    }
    for (int i = 1000; i < 1400; ++i) m.AddLine(xs[i - 1], ys[i - 1], xs[i], ys[i], thick);
    for (int i = 2000; i < 2400; ++i) m.AddLine(xs[i - 1], ys[i - 1], xs[i], ys[i], track);
    // A few selected shapes are drawn red.
    for (int n = 5; n < 400; n += 37) m.SelectShape(n, true);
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
                      GoldenCase{"rotated", false, 30, 1, "0f27f278c2cdf331"},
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
