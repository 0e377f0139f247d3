/*
 * Keeps a rolling history of depths and paints it as an echogram, newest column on the right. Draw
 * is the entry point: it refuses unusable input, shifts the history, derives a scale from the
 * columns in use, turns depths into pixel rows and paints in layers from the background to the
 * depth box. Depths of zero or less are stored but count as gaps in the scale, the columns and the
 * profile. The history lives in the object, so successive calls build on one another.
 */
#include "tools/EchogramPainter.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/DecimalText.h"

namespace nvs {
namespace {

QColor Colour(unsigned bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

QFont BoldFont(int points) {
    QFont font;
    // Integer arithmetic: 9 points give 12 pixels and 12 points give 16.
    font.setPixelSize(points * 96 / 72);  // point sizes are at 96 DPI
    font.setBold(true);
    return font;
}

// Limits the value before the cast, because converting a double that does not fit an int is
// undefined.
int Pixel(double v) { return int(std::clamp(std::trunc(v), -1.0e6, 1.0e6)); }

}  // namespace

int EchogramPainter::ClampColumns(int columns) { return std::clamp(columns, 1, kHistory); }

bool EchogramPainter::AcceptableDepth(double depth) {
    return std::isfinite(depth) && std::fabs(depth) <= kDeepestDepth;
}

// Fits the scale to the depths once at least four are present and they differ; otherwise the
// caller's limits apply. Depths of 10, 11, 12 and 14 get a margin of max(0.3, 0.4) = 0.4, so the
// scale runs from 9.6 to 14.4 with a span of 4.8.
EchogramPainter::Scale EchogramPainter::ScaleOf(const std::array<double, kHistory>& depths, int columns,
                                                double shallowLimit, double deepLimit) {
    int count = 0;
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < columns; ++i) {
        const double d = depths[size_t(i)];
        if (d <= 0.0) continue;
        lo = count == 0 ? d : std::min(lo, d);
        hi = count == 0 ? d : std::max(hi, d);
        ++count;
    }
    Scale s;
    if (count >= 4 && hi > lo) {
        const double margin = std::max(0.3, 0.1 * (hi - lo));
        s.shallow = std::max(0.0, lo - margin);
        s.deep = hi + margin;
    } else {
        s.shallow = shallowLimit;
        s.deep = deepLimit;
    }
    s.span = s.deep - s.shallow;
    // Draw divides by the span and GridStep takes its logarithm, so zero or less must not get
    // through.
    if (!(s.span > 0.0)) s.span = 1.0;
    return s;
}

// Rounds a quarter of the span up to 1, 2, 2.5, 5 or 10 times a power of ten, so at most four
// steps fit in the span. For 4.8 the quarter is 1.2 and the step 2; for 50 it is 12.5 and the step
// 20. The span must be positive.
double EchogramPainter::GridStep(double span) {
    const double q = span / 4.0;
    const double p = std::pow(10.0, std::floor(std::log10(q)));
    const double m = q / p;
    if (m <= 1.0) return p;
    if (m <= 2.0) return 2.0 * p;
    if (m <= 2.5) return 2.5 * p;
    if (m <= 5.0) return 5.0 * p;
    return 10.0 * p;
}

int EchogramPainter::LabelDecimals(double step) { return step < 0.1 ? 2 : step < 1.0 ? 1 : 0; }

bool EchogramPainter::Draw(QImage& image, double depth, double shallowLimit, double deepLimit, int columns) {
    const int W = image.width(), H = image.height();
    // Refusal comes before the history is touched, so a false return leaves the earlier depths as
    // they were.
    if (W < 1 || H < 1 || !AcceptableDepth(depth)) return false;
    const int N = ClampColumns(columns);

    if (N >= 2) {
        // The ranges overlap, which std::copy permits here because the destination starts before
        // the source.
        std::copy(depths_.begin() + 1, depths_.begin() + N, depths_.begin());
        std::copy(rows_.begin() + 1, rows_.begin() + N, rows_.begin());
    }
    depths_[size_t(N - 1)] = depth;

    const Scale s = ScaleOf(depths_, N, shallowLimit, deepLimit);
    // All rows are worked out again because a new depth can move the scale under the old ones. On
    // a scale from 9.6 with span 4.8 and a height of 147, a depth of 12 gives 73.5, cut to row 73.
    for (int i = 0; i < N; ++i) {
        const double d = depths_[size_t(i)];
        rows_[size_t(i)] = d > 0.0 ? std::trunc((d - s.shallow) * H / s.span) : 0.0;
    }

    QPainter p(&image);
    p.fillRect(QRect(0, 0, W, H), Colour(kBackground));
    const double c = std::max(1.0, double(W) / N);

    for (int i = 0; i < N; ++i) {
        if (depths_[size_t(i)] <= 0.0) continue;
        const int y = int(std::clamp(rows_[size_t(i)], 0.0, double(H)));
        // Both edges come from the same formula, so one column ends where the next begins even
        // when the width is a fraction: at 7.76 pixels the columns run 0 to 7, 7 to 15, 15 to 23.
        const int x0 = Pixel(i * c), x1 = Pixel((i + 1) * c);
        p.fillRect(QRect(x0, 0, x1 - x0, y), Colour(kWater));
        p.setPen(QPen(Colour(kSeaBed), 3));
        p.drawLine(x0, y, x1, y);
    }
    p.setPen(QPen(Colour(kProfile), 2));
    for (int i = 1; i < N; ++i) {
        // A gap on either side breaks the profile; joining across it would draw a depth that was
        // not measured.
        if (depths_[size_t(i - 1)] <= 0.0 || depths_[size_t(i)] <= 0.0) continue;
        p.drawLine(Pixel((i - 0.5) * c), Pixel(rows_[size_t(i - 1)]), Pixel((i + 0.5) * c), Pixel(rows_[size_t(i)]));
    }

    const double step = GridStep(s.span);
    const int decimals = LabelDecimals(step);
    p.setFont(BoldFont(9));
    // Starts at the first multiple of the step inside the scale: from 9.6 with step 2 the lines
    // fall on 10, 12 and 14.
    for (double v = std::ceil(s.shallow / step) * step; v <= s.deep; v += step) {
        const int y = Pixel((v - s.shallow) * H / s.span);
        if (y < 0 || y > H) continue;
        p.setPen(QPen(Colour(kGrid), 1, Qt::DotLine));
        p.drawLine(0, y, W, y);
        p.setPen(Colour(0x000000));
        p.drawText(QRect(3, y + 2, W, H), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(FixedText(v, decimals) + "m"));
    }

    if (depth > 0.0) {
        const double r = rows_[size_t(N - 1)];
        // The line from the sea bed to the depth box is left out when the bed is within 6 pixels
        // of the top or too close to the box. At a height of 147 it is drawn for rows 6 to 116 and
        // ends at 119, just above the box.
        if (r >= 6 && r < H - 30) {
            p.setPen(QPen(Colour(0x000000), 1));
            p.drawLine(W - 40, Pixel(r), W - 40, H - 28);
        }
        p.fillRect(QRect(W - 78, H - 26, 76, 24), Colour(kDepthBox));
        p.setPen(Colour(0x000000));
        p.setFont(BoldFont(12));
        p.drawText(QRect(W - 75, H - 24, 200, 100), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(FixedText(depth, 1) + "m"));
    }
    return true;
}

}  // namespace nvs
