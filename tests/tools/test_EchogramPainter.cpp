// The echogram drawing into an image: scale, grid, where the depth's pixels lie, and the
// clamps that keep the history arrays and the pixel arithmetic in bounds.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "tools/EchogramPainter.h"

namespace {

using nvs::EchogramPainter;

QRgb Rgb(unsigned bgr) { return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    return image;
}

TEST(EchogramPainter, ScaleAndGrid) {
    struct Case {
        const char* name;
        std::vector<double> depths;  // the newest last
        int columns;
        double shallow, deep, step;
        int decimals;
    };
    const Case cases[] = {
        // margin 0.3 (0.1 x 0.6 is smaller): 9.7..10.9, span 1.2, q 0.3 -> step 0.5, one decimal
        {"four close depths", {10.0, 10.2, 10.4, 10.6}, 4, 9.7, 10.9, 0.5, 1},
        {"three depths: fixed 0..50 m", {10.0, 10.2, 10.4}, 3, 0.0, 50.0, 20.0, 0},
        {"four equal depths: fixed", {7, 7, 7, 7}, 4, 0.0, 50.0, 20.0, 0},
        // spread 40: margin 4, shallow edge held at 0
        {"wide spread", {2, 12, 22, 42}, 4, 0.0, 46.0, 20.0, 0},
        // spread 0.05 -> margin 0.3 -> span 0.65, q 0.1625 -> p 0.1, m 1.625 -> 0.2
        {"shallow flat bottom", {1.00, 1.02, 1.04, 1.05}, 4, 0.7, 1.35, 0.2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchogramPainter painter;
        QImage image = Blank(300, 120);
        for (double d : c.depths) ASSERT_TRUE(painter.Draw(image, d, 0.0, 50.0, c.columns));
        const EchogramPainter::Scale s = EchogramPainter::ScaleOf(painter.Depths(), c.columns, 0.0, 50.0);
        EXPECT_NEAR(s.shallow, c.shallow, 1e-9);
        EXPECT_NEAR(s.deep, c.deep, 1e-9);
        EXPECT_NEAR(EchogramPainter::GridStep(s.span), c.step, 1e-9);
        EXPECT_EQ(EchogramPainter::LabelDecimals(EchogramPainter::GridStep(s.span)), c.decimals);
    }
    EXPECT_NEAR(EchogramPainter::GridStep(0.2), 0.05, 1e-12);
    EXPECT_EQ(EchogramPainter::LabelDecimals(0.05), 2);
}

TEST(EchogramPainter, PixelsWhereTheDepthBelongs) {
    EchogramPainter painter;
    QImage image = Blank(400, 200);
    for (double d : {10.0, 10.2, 10.4, 10.6}) ASSERT_TRUE(painter.Draw(image, d, 0.0, 50.0, 4));
    // Scale 9.7..10.9 m over 200 rows: 10.0 m at row 50, 10.6 m at row 150; columns 100 px.
    EXPECT_NEAR(painter.Rows()[0], 50, 1);
    EXPECT_NEAR(painter.Rows()[3], 150, 1);
    const int bed = int(painter.Rows()[3]);
    EXPECT_EQ(image.pixel(305, 100), Rgb(EchogramPainter::kWater)) << "water above the newest depth";
    EXPECT_EQ(image.pixel(310, bed), Rgb(EchogramPainter::kSeaBed)) << "sea-bed line at the depth";
    EXPECT_EQ(image.pixel(305, bed + 10), Rgb(EchogramPainter::kBackground)) << "nothing below the bed";
    EXPECT_EQ(image.pixel(5, 40), Rgb(EchogramPainter::kWater));
    EXPECT_EQ(image.pixel(5, 60), Rgb(EchogramPainter::kBackground));
    EXPECT_EQ(image.pixel(395, 196), Rgb(EchogramPainter::kDepthBox)) << "current-depth box";
    // The right and bottom edges of a filled rectangle are exclusive: the box ends at x 397.
    EXPECT_NE(image.pixel(398, 196), Rgb(EchogramPainter::kDepthBox));
    // No magenta left: the whole image is drawn.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) ASSERT_NE(image.pixel(x, y), qRgb(255, 0, 255)) << x << "," << y;
}

TEST(EchogramPainter, FixedScaleAndDepthsBeyondIt) {
    EchogramPainter painter;
    QImage image = Blank(100, 100);
    ASSERT_TRUE(painter.Draw(image, 25.0, 0.0, 50.0, 1));  // one column as wide as the window
    EXPECT_EQ(painter.Rows()[0], 50.0);
    EXPECT_EQ(image.pixel(10, 30), Rgb(EchogramPainter::kWater));
    EXPECT_EQ(image.pixel(90, 30), Rgb(EchogramPainter::kWater));
    ASSERT_TRUE(painter.Draw(image, 80.0, 0.0, 50.0, 1));  // beyond 50 m: water to the bottom
    EXPECT_EQ(image.pixel(10, 70), Rgb(EchogramPainter::kWater));
}

TEST(EchogramPainter, ColumnCountIsHeldToTheHistory) {
    struct Case { int asked, used; };
    const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {50, 50}, {200, 200}, {201, 200}, {100000, 200}};
    for (const Case& c : cases) EXPECT_EQ(EchogramPainter::ClampColumns(c.asked), c.used) << c.asked;

    EchogramPainter painter;
    QImage image = Blank(400, 100);
    for (int i = 1; i <= 250; ++i) ASSERT_TRUE(painter.Draw(image, i, 0.0, 50.0, 100000));
    EXPECT_EQ(painter.Depths()[199], 250.0);
    EXPECT_EQ(painter.Depths()[0], 51.0);
    ASSERT_TRUE(painter.Draw(image, 3.0, 0.0, 50.0, 0));  // 0 columns: one, at index 0
    EXPECT_EQ(painter.Depths()[0], 3.0);
    EXPECT_EQ(painter.Depths()[199], 250.0);
}

TEST(EchogramPainter, NonFiniteAndImpossibleDepthsAreRefused) {
    const double refused[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    EchogramPainter painter;
    QImage image = Blank(200, 100);
    ASSERT_TRUE(painter.Draw(image, 12.0, 0.0, 50.0, 10));
    const QImage before = image;
    const auto depths = painter.Depths();
    for (double d : refused) {
        SCOPED_TRACE(d);
        EXPECT_FALSE(painter.Draw(image, d, 0.0, 50.0, 10));
        EXPECT_EQ(painter.Depths(), depths);
        EXPECT_EQ(image, before);
    }
    QImage empty;
    EXPECT_FALSE(painter.Draw(empty, 12.0, 0.0, 50.0, 10));
    EXPECT_EQ(painter.Depths(), depths);
}

}  // namespace
