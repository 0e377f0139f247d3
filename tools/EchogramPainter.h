#pragma once
// The echogram: a scrolling column chart of the last sounder depths with an automatic depth
// scale, drawn whole into an image for each new depth. The echogram window shows the image;
// the main window's echogram timer hands it each new depth.
//
// History: 200 depths, oldest first, kept for the life of the drawing (Stop and Start do not
// clear it) and only ever shifted. Of them the last `columns` are shown, one column each, so
// the column count is held to 1..200 here whatever the settings say. A depth that is not a
// finite number, or one beyond any sea (kDeepestDepth), is refused before it touches the
// history: the pixel arithmetic below never meets it.
//
// Scale: with at least 4 positive depths shown that differ, from the shallowest minus a
// margin (the larger of 0.3 m and a tenth of their spread, never above 0 m) to the deepest
// plus that margin; otherwise the fixed limits given (0 to 50 m). Row 0 is the shallow edge,
// the image height the deep edge. Grid lines at 1, 2, 2.5, 5 or 10 times a power of ten,
// about four to the height. Colours are the program's 0x00BBGGRR values. Pixels follow GDI
// rules: right and bottom edges of a filled rectangle are exclusive, text anchored at its
// top-left corner. Qt GUI (QImage, QPainter) but no widgets: testable offscreen.
#include <array>

class QImage;

namespace nvs {

class EchogramPainter {
public:
    static constexpr int kHistory = 200;
    static constexpr double kDeepestDepth = 100000.0;  // metres
    static constexpr unsigned kBackground = 0xFFF8F0, kWater = 0xFFB464, kSeaBed = 0x0000FF,
                              kProfile = 0x000000, kGrid = 0x808080, kDepthBox = 0x00FFFF;

    struct Scale {
        double shallow = 0.0, deep = 50.0, span = 50.0;
    };

    static int ClampColumns(int columns);
    static bool AcceptableDepth(double depth);
    // The scale of the first `columns` history entries (already clamped).
    static Scale ScaleOf(const std::array<double, kHistory>& depths, int columns, double shallowLimit,
                         double deepLimit);
    static double GridStep(double span);
    static int LabelDecimals(double step);

    // Adds depth to the history and draws the whole echogram into image (its size is the
    // drawing's). False, with history and image untouched, for a refused depth or an empty image.
    bool Draw(QImage& image, double depth, double shallowLimit, double deepLimit, int columns);

    const std::array<double, kHistory>& Depths() const { return depths_; }
    // Pixel row of each history entry for the last drawing's scale (0 for no depth).
    const std::array<double, kHistory>& Rows() const { return rows_; }

private:
    std::array<double, kHistory> depths_{};
    std::array<double, kHistory> rows_{};
};

}  // namespace nvs
