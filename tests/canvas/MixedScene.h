#pragma once
// The mixed map scene the picture tests draw: every kind of shape, dense short segments (a
// track) with repeats in other colours and widths, sounding points of two sizes, texts,
// lines far outside the picture, a selection. Its golden hashes pin its pixels.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "canvas/CanvasModel.h"

namespace nvs::test {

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

inline void BuildMixedScene(CanvasModel& m, bool withTexts) {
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

}  // namespace nvs::test
