// Shapes that reach far beyond the picture are drawn along their true course, and hit tests
// on big maps (answered through the spatial index) agree with a walk over every shape.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"

using namespace nvs;

namespace {

QImage Render(CanvasModel& m) {
    CanvasRenderer r;
    QImage img(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::magenta);
    QPainter p(&img);
    m.Dirty = true;
    r.Paint(p, m);
    p.end();
    return img;
}

bool RedNear(const QImage& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) continue;
            if ((img.pixel(px, py) & 0xFFFFFF) == 0xFF0000) return true;
        }
    return false;
}

// One world unit per pixel: world (x, y) is pixel (x, 300 - y).
void PixelWorld(CanvasModel& m) {
    m.SetControlSize(400, 300);
    m.SetWorldWindow(0, 300, 400, 0);
}

struct FarRow {
    const char* name;
    std::uint8_t kind;  // 1 polygon, 5 three-point arc
    std::vector<TNPoint2> pixels;  // vertices in pixels
    // The true outline in pixels, sampled by t in 0..1 along the part that is checked.
    std::function<QPointF(double)> outline;
};

TEST(CanvasClip, FarVerticesKeepTheTrueOutline) {
    const double far = 1.0e6;
    const std::vector<FarRow> rows = {
        // The edge from (50, 50) towards the far vertex runs with slope 1/2 across the picture.
        {"polygon", 1, {{50, 50}, {150, 50}, {50 + far, 50 + far / 2}},
         [&](double t) { return QPointF(50 + t * far, 50 + t * far / 2); }},
        // A parabola from (50, 50) to (50, 250) whose control point lies far to the right: near
        // its ends it runs almost level across the whole picture.
        {"three-point arc", 5, {{50, 50}, {far, 150}, {50, 250}},
         [&](double t) {
             const double u = 1 - t;
             return QPointF(u * u * 50 + 2 * t * u * far + t * t * 50, u * u * 50 + 2 * t * u * 150 + t * t * 250);
         }},
    };
    for (const FarRow& row : rows) {
        SCOPED_TRACE(row.name);
        CanvasModel m;
        PixelWorld(m);
        const int l = m.AddLayer("L");
        m.SetLayerColor(l, 0x0000FF);
        std::vector<TNPoint2> world;
        for (const TNPoint2& p : row.pixels) world.push_back({p.x, 300 - p.y});
        ASSERT_GT(m.AddPolyline(world, l, row.kind), 0);
        const QImage img = Render(m);
        int checked = 0;
        for (int k = 0; k <= 4000; ++k) {
            const QPointF q = row.outline(k * 1e-7);
            const int x = static_cast<int>(std::lround(q.x())), y = static_cast<int>(std::lround(q.y()));
            if (x < 55 || x > 395 || y < 3 || y > 297) continue;
            EXPECT_TRUE(RedNear(img, x, y)) << "pixel " << x << "," << y;
            // Away from the true course the picture is empty.
            if (y + 8 < 297) EXPECT_FALSE(RedNear(img, x, y + 8)) << "pixel " << x << "," << y + 8;
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

struct HitRow {
    const char* name;
    std::function<int(CanvasModel&, int layer)> add;
};

TEST(CanvasHitIndex, SameAnswerAsTheWalkOnABigMap) {
    const std::vector<HitRow> rows = {
        {"thin ellipse", [](CanvasModel& m, int l) { return m.AddEllipse(4500, 5000, 5500, 5002, l); }},
        {"flat ellipse", [](CanvasModel& m, int l) { return m.AddEllipse(4800, 4900, 5200, 4940, l); }},
        {"tall ellipse", [](CanvasModel& m, int l) { return m.AddEllipse(4990, 4700, 5010, 5300, l); }},
        {"round ellipse", [](CanvasModel& m, int l) { return m.AddEllipse(4950, 4950, 5050, 5050, l); }},
        {"circle", [](CanvasModel& m, int l) { return m.AddCircle(5000, 5000, 40, l); }},
        {"arc", [](CanvasModel& m, int l) { return m.AddArc(4900, 5000, 5000, 5080, 5100, 5000, l); }},
        {"text", [](CanvasModel& m, int l) { return m.AddText(l, "C:\\Temp\\Path 12.5 m", 5000, 5000, 0); }},
        {"long text",
         [](CanvasModel& m, int l) { return m.AddText(l, "Wreck, charted 1987, least depth 12.5 m, swept 2019", 5000, 5000, 0); }},
        {"text, wide pen",
         [](CanvasModel& m, int l) {
             const int n = m.AddText(l, "Sounding 1234567890", 5000, 5000, 0);
             m.SetShapePenWidth(n, 12);
             return n;
         }},
        {"line, wide pen",
         [](CanvasModel& m, int l) {
             const int n = m.AddLine(4950, 5000, 5050, 5010, l);
             m.SetShapePenWidth(n, 20);
             return n;
         }},
        {"polyline, layer pen 9",
         [](CanvasModel& m, int l) {
             const int n = m.AddPolyline({{4900, 4900}, {5000, 5100}, {5100, 4900}}, l, 0);
             m.SetLayerPenWidth(l, 9);
             return n;
         }},
        {"rectangle", [](CanvasModel& m, int l) { return m.AddRectangle(4980, 4980, 5020, 5020, l); }},
        {"point", [](CanvasModel& m, int l) { return m.AddPoint(5000, 5000, l); }},
    };
    for (const HitRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Alone, the map is walked; among 3,000 other shapes, the index answers.
        CanvasModel alone, crowded;
        for (CanvasModel* m : {&alone, &crowded}) {
            m->SetControlSize(400, 300);
            m->SetWorldWindow(4500, 5375, 5500, 4625);  // 2.5 world units per pixel
        }
        const int fill = crowded.AddLayer("fill");
        for (int i = 0; i < 3000; ++i) crowded.AddPoint((i % 55) * 182.0, (i / 55) * 182.0, fill);
        const int a = row.add(alone, alone.AddLayer("L"));
        const int b = row.add(crowded, crowded.AddLayer("L"));
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        const TNShape* s = alone.ShapeById(a);
        const double span = std::max(s->MaxX - s->MinX, s->MaxY - s->MinY) + 400;
        const double cx = (s->MinX + s->MaxX) / 2, cy = (s->MinY + s->MaxY) / 2;
        int hits = 0;
        for (int i = 0; i <= 120; ++i) {
            for (int j = 0; j <= 120; ++j) {
                const double x = cx - span + 2 * span * i / 120.0 + 0.37, y = cy - span + 2 * span * j / 120.0 + 0.21;
                const bool walked = alone.HitTestAt(x, y) == a;
                EXPECT_EQ(walked, crowded.HitTestAt(x, y) == b) << x << "," << y;
                hits += walked;
            }
        }
        EXPECT_GT(hits, 0);
    }
}

}  // namespace
