#pragma once
// Paints a CanvasModel onto any QPainter: the cached picture (background, satellite tiles,
// grid, shapes) redrawn only when the model is dirty or the size changed, then the overlays
// over it at every repaint. The widget is a thin shell around this; tests render into a
// QImage.
//
// Shapes added on top of an up-to-date picture (a growing track) are drawn onto the cached
// picture as they come, continuing the thinning and duplicate-line state of the last
// rebuild, so the result is the picture a rebuild would give. Shapes on live layers (the
// boat) are drawn in the overlay pass at every repaint, so they move without a rebuild.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/LineKeyTable.h"

namespace nvs {

class CanvasTileProvider;
class QtShapePainter;

class CanvasRenderer {
public:
    static constexpr int MaxDrawsPerPicture = 500000;
    static constexpr int TextCellSize = 60;

    // Paints one repaint of the model onto target (whose size must be the model's control
    // size): brings the cached picture up to date, copies it, paints the overlays.
    void Paint(QPainter& target, CanvasModel& model);

    // Brings the cached picture up to date: a rebuild when dirty or resized, else the
    // pending shapes appended. Returns true when it rebuilt.
    bool UpdatePicture(CanvasModel& model);
    const QImage& Picture() const { return picture_; }
    // The overlays alone (live layers, rubber band, measure, labels, markers, depth and
    // status boxes, scale bar), painted unrotated onto painter.
    void PaintOverlays(QPainter& painter, const CanvasModel& model);

    void SetTileProvider(CanvasTileProvider* provider) { tiles_ = provider; }

    // How many times the picture was redrawn whole, and how many shapes were drawn by the
    // last rebuild (tests and benchmarks read them).
    int RebuildCount() const { return rebuildCount_; }
    int LastDrawCount() const { return draws_; }
    // Whether the last rebuild drew from the shapes the spatial index found in the view
    // rather than walking them all; a renderer told to walk always walks (to compare).
    bool LastRebuildUsedIndex() const { return lastUsedIndex_; }
    void SetWalkAll(bool walk) { walkAll_ = walk; }

    // The status box as drawn, from its top-left to its bottom-right pixel, both inside;
    // a null rectangle when there is no status text.
    static QRect StatusBoxRect(const CanvasModel& model);

    // The scale bar's length in world units and in pixels for a view.
    static void ScaleBarLength(double worldPerPixel, double& lengthWorld, int& lengthPixels);
    // The automatic grid step for a view width.
    static double AutoGridStep(double viewWidth);
    // Texts of the scale bar and grid labels.
    static std::string ScaleBarLabel(double lengthWorld);
    static std::string GridLabel(double value, double step);

private:
    struct PassView {
        double left, right, top, bottom;  // view window
        double cullL, cullR, cullB, cullT;
        double f;  // world units per pixel
        double kx, ky;  // pixels per world unit as WorldToScreen rounds them (W', H')
        int w, h;  // W', H'
    };

    PassView MakeView(const CanvasModel& m) const;
    void BeginRotation(QPainter& p, const CanvasModel& m, int width, int height) const;
    void DrawGrid(QPainter& p, const CanvasModel& m, int width, int height);
    // First-pass rule: whether a non-text shape is drawn; updates the thinning state.
    bool FirstPassAccepts(const TNShape& s, const PassView& v);
    enum class LineKeyResult { Key, OnePixel, OutOfRange };
    // The duplicate-line key of a segment: its two end pixels, ordered and packed.
    static LineKeyResult LineKey(const TNLine& line, const PassView& v, std::uint64_t& key);
    // Fetches what the shapes a few places further on will need from memory.
    void LookAhead(const std::vector<TNShape*>& order, size_t i, const PassView& v) const;
    bool TextAccepts(const TNText& t, const PassView& v, int& cell) const;
    void DrawOne(TNShape& s, QtShapePainter& sp, const CanvasModel& m, const PassView& v);
    void DrawShapes(QPainter& p, CanvasModel& m, int width, int height);
    // Draws the model's pending appended shapes onto the picture; false when one of them
    // would need a rebuild to come out the same.
    bool AppendPending(CanvasModel& m);
    void DrawLiveLayers(QPainter& p, const CanvasModel& m);
    void DrawRubberBand(QPainter& p, const CanvasModel& m);
    void DrawMeasure(QPainter& p, const CanvasModel& m);
    void DrawValueLabels(QPainter& p, const CanvasModel& m);
    void DrawMarkers(QPainter& p, const CanvasModel& m);
    void DrawDepthOverlay(QPainter& p, const CanvasModel& m);
    void DrawStatusBox(QPainter& p, const CanvasModel& m);
    void DrawScaleBar(QPainter& p, const CanvasModel& m);
    std::vector<char> VisibleLayers(const CanvasModel& m, bool live) const;

    // Label texts laid out once: thousands of sounding labels are redrawn at every repaint.
    struct LabelCache {
        QFont font;
        bool valid = false;
        QHash<QString, QStaticText> texts;
    };
    const QStaticText& LabelText(LabelCache& cache, const QString& text);
    LabelCache valueLabelCache_, markerCache_;

    QImage picture_;
    CanvasTileProvider* tiles_ = nullptr;
    int rebuildCount_ = 0;

    // State of the last rebuild, continued by appended shapes.
    std::vector<char> layerOn_;
    int prevPx_ = -9999, prevPy_ = -9999;
    LineKeyTable lineKeys_;
    int draws_ = 0;
    bool walkAll_ = false;
    bool lastUsedIndex_ = false;
    int cellCols_ = 0, cellRows_ = 0;
    std::vector<char> cellTaken_;
    std::vector<QRect> textRects_;  // pixel boxes of the texts drawn, in drawing order
    std::vector<int> textNumbers_;  // their ShapeNumbers
    // Draws again, in their order, the texts of the picture that lie over the pixel box
    // (and those over a text so drawn): texts stay above every other shape.
    void RedrawTextsOver(QtShapePainter& sp, const CanvasModel& m, const PassView& v, QRect box);
    std::vector<TNText*> textScratch_;
    std::vector<TNShape*> candidates_;  // the shapes of the last rebuild's view, when not all
};

}  // namespace nvs
