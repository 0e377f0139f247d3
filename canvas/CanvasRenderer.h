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
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/LineKeyTable.h"
#include "canvas/LookLoans.h"
#include "canvas/QtShapePainter.h"

namespace nvs {

class BandWorkers;
class CanvasTileProvider;

class CanvasRenderer {
public:
    static constexpr int MaxDrawsPerPicture = 500000;
    static constexpr int TextCellSize = 60;

    // Paints one repaint of the model onto target (whose size must be the model's control
    // size): brings the cached picture up to date, copies it, paints the overlays.
    void Paint(QPainter& target, CanvasModel& model);
    // The same for a window's own picture, with the calling thread's share of drawing the
    // picture again bounded: a big picture is drawn in bands by the helper threads and by
    // this one, and on a busy machine the helpers may get no processor while this thread
    // would draw every band alone (a whole map takes it over 100 ms). Past `budget` this
    // thread starts no band: the last whole picture is shown meanwhile (moved with the view
    // when only the view moved), and the next Paint goes on where this one stopped, or
    // starts again when the model changed. A target that is no window's picture (a grab,
    // an image of another size) is painted whole.
    void Paint(QPainter& target, CanvasModel& model, std::chrono::nanoseconds budget);
    // Whether a picture begun by Paint is not finished yet: another Paint is wanted.
    bool PictureUnfinished() const { return unfinished_.active; }
    // The workers bands are drawn on (the program's shared set unless set, for tests).
    void SetWorkers(BandWorkers* workers) { workers_ = workers; }

    // Brings the cached picture up to date: a rebuild when dirty or resized, else the
    // pending shapes appended. Returns true when it rebuilt.
    bool UpdatePicture(CanvasModel& model) { return UpdatePictureInto(model, nullptr, nullptr); }
    const QImage& Picture() const { return picture_; }
    // The overlays alone (live layers, rubber band, measure, labels, markers, depth and
    // status boxes, scale bar), painted unrotated onto painter.
    void PaintOverlays(QPainter& painter, const CanvasModel& model);

    void SetTileProvider(CanvasTileProvider* provider) { tiles_ = provider; }

    // How many times the picture was redrawn whole, and how many shapes were drawn by the
    // last rebuild (tests and benchmarks read them).
    int RebuildCount() const { return rebuildCount_; }
    int LastDrawCount() const { return draws_; }
    // How many times texts of the picture were drawn again over shapes appended to it, in
    // all (each at most once per batch of appended shapes).
    size_t TextsDrawnAgain() const { return textsDrawnAgain_; }
    // Whether the last rebuild drew from the shapes the spatial index found in the view
    // rather than walking them all; a renderer told to walk always walks (to compare).
    bool LastRebuildUsedIndex() const { return lastUsedIndex_; }
    void SetWalkAll(bool walk) { walkAll_ = walk; }
    // Whether a big picture may be drawn on several threads (on by default; off draws it
    // on the calling thread, to compare).
    void SetParallel(bool parallel) { parallel_ = parallel; }
    // Whether the last rebuild was drawn on several threads.
    bool LastRebuildOnThreads() const { return lastOnThreads_; }
    static constexpr int BandRows = 64;
    static constexpr size_t BandedFrom = 2048;  // shapes drawn, below which one go is quicker
    // Live shapes drawn over the picture, from which they go through the bands too (fewer
    // are drawn once over the whole picture).
    static constexpr size_t LiveBandedFrom = 256;

    // The status box as drawn, from its top-left to its bottom-right pixel, both inside;
    // a null rectangle when there is no status text.
    static QRect StatusBoxRect(const CanvasModel& model);
    // The band across the whole control in which the status box is drawn at its corner,
    // whatever its text (empty before the first fix, longer with depths): from its top to its
    // bottom pixel, both inside.
    static QRect StatusBoxRow(const CanvasModel& model);
    // The depth and speed box as drawn, from its top-left to its bottom-right pixel, both
    // inside; a null rectangle while it shows nothing.
    static QRect DepthOverlayRect(const CanvasModel& model);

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
    BandWorkers& Workers() const;
    void PaintWithin(QPainter& target, CanvasModel& model, const std::chrono::steady_clock::time_point* until);
    // UpdatePicture; copyTo: a picture of the same size the result goes onto next, which a
    // rebuild in bands fills on the way (copiedTo_ then names it); until: past it this
    // thread starts no band (null: the picture is finished).
    bool UpdatePictureInto(CanvasModel& model, QImage* copyTo, const std::chrono::steady_clock::time_point* until);
    // Draws the bands of the unfinished picture from where it stopped; finishes it (the
    // picture then becomes the one shown) when every band is drawn.
    void GoOnDrawing(CanvasModel& m, QImage* copyTo, const std::chrono::steady_clock::time_point* until);
    // The last whole picture, onto a target while another is being drawn.
    void PaintShownPicture(QPainter& target, const CanvasModel& m) const;
    void BeginRotation(QPainter& p, const CanvasModel& m, int width, int height) const;
    void DrawGrid(QPainter& p, const CanvasModel& m, int width, int height);
    // First-pass rule: whether a non-text shape is drawn; updates the thinning state.
    bool FirstPassAccepts(const TNShape& s, const PassView& v);
    // What the first-pass rule asks of one shape, found from the shape and the view alone.
    struct Verdict {
        enum Kind : std::uint8_t { Reject, Accept, Point, Line, Text } kind = Reject;
        std::int32_t a = 0, b = 0;  // a point's pixel; a line's colour and width (a)
        std::uint64_t key = 0;      // a line's duplicate-line key
    };
    void Classify(const TNShape& s, const PassView& v, Verdict& out) const;
    // Applies the rule's order-dependent part (thinning, duplicate lines).
    bool Settle(const Verdict& verdict);
    // A text's reach (the square about its anchor that a shape over it is tested against)
    // and the pixel box it is drawn in.
    void TextBoxes(const TNText& t, const CanvasModel& m, const PassView& v, QRect& reach, QRect& drawn);
    enum class LineKeyResult { Key, OnePixel, OutOfRange };
    // The duplicate-line key of a segment: its two end pixels, ordered and packed.
    static LineKeyResult LineKey(const TNLine& line, const PassView& v, std::uint64_t& key);
    bool TextAccepts(const TNText& t, const PassView& v, int& cell) const;
    void DrawWithContrast(TNShape& s, QtShapePainter& sp, const CanvasModel& m, const PassView& v);
    TColor DrawnColor(const CanvasModel& m, const TNShape& s, TColor own) const;
    // Which layers keep their own colour, by id, noted at the start of each drawing.
    void NoteKeptColours(const CanvasModel& m);
    std::vector<char> keptColour_;
    // Looks lent to shapes drawn one at a time on this thread.
    LookLoans serialLoans_;
    void DrawOne(TNShape& s, QtShapePainter& sp, const CanvasModel& m, const PassView& v);
    // Pictures over the rows of each band of one picture, kept from one repaint to the next.
    struct BandImages {
        std::vector<QImage>& Over(QImage& picture);
        uchar* bits = nullptr;
        qsizetype bytesPerLine = 0;
        int width = 0, height = 0;
        QImage::Format format = QImage::Format_Invalid;
        std::vector<QImage> images;
    };
    // The picture's bands of rows, each with a painter of its own opened when first needed.
    struct Band {
        Band(QImage& image, int top, const QTransform& turn, const QRect& guard);
        ~Band();
        std::unique_ptr<QPainter> painter;
        std::unique_ptr<QtShapePainter> shapes;
    };
    struct Bands {
        Bands(BandImages& kept, QImage& picture, const QTransform& turn);
        QtShapePainter& Painter(int band);
        void Close(int band);
        std::vector<QImage>& images;
        uchar* bits;
        qsizetype bytesPerLine;
        int width, height;
        QTransform turn;
        QRect guard;
        std::vector<std::unique_ptr<Band>> open;
        // Whether the pen width the shapes leave is followed across bands, and that width.
        bool followPen = false;
        int penWidth = 1;
    };
    static QTransform RotationOf(const CanvasModel& m, int width, int height);
    // The picture a painter draws straight into, whole, when the bands can draw on it.
    static QImage* BandableTarget(QPainter& target, const CanvasModel& m);
    // The picture rows a shape may touch (texts: by the box they are drawn in).
    static void RowRange(const TNShape& s, const QRect* textBox, const PassView& v, const QTransform& turn, int height,
                         int& from, int& to);
    void DrawIntoBands(Bands& bands, TNShape& s, const QRect* textBox, const CanvasModel& m, const PassView& v);
    // Draws drawList_ on this thread, shape after shape.
    void DrawInOneGo(const QTransform& turn, const CanvasModel& m, size_t firstText);
    // Draws drawList_ into drawing_ band by band on several threads, from band `first` on,
    // as unfinished_ says; copyTo: each band is copied there when drawn. Returns how many
    // bands were drawn (all of them without a time).
    int DrawBanded(const CanvasModel& m, int first, QImage* copyTo, const std::chrono::steady_clock::time_point* until);
    // Settles what a rebuild draws (drawList_, texts last); returns where the texts begin.
    size_t SelectShapes(CanvasModel& m, int width, int height);
    bool Banded(int height) const;
    // Draws the model's pending appended shapes onto the picture; false when one of them
    // would need a rebuild to come out the same.
    bool AppendPending(CanvasModel& m);
    void DrawLiveLayers(QPainter& p, const CanvasModel& m);
    // What the live layers draw, in order: their shapes in view, the picture's texts over
    // them (when the picture's texts are those of the model: textsFresh), their texts;
    // reach: the box a text is drawn in, null for a shape that is no text.
    void CollectLive(const CanvasModel& m, bool textsFresh, std::vector<TNShape*>& out, std::vector<QRect>& reach);
    void PaintOverlaysAboveLive(QPainter& p, const CanvasModel& m);
    void DrawRubberBand(QPainter& p, const CanvasModel& m);
    void DrawMeasure(QPainter& p, const CanvasModel& m);
    // Draws the value labels from the list's from-th on; boxes, when given, gets the pixel box
    // each one drawn was laid out in.
    void DrawValueLabels(QPainter& p, const CanvasModel& m, std::size_t from = 0, std::vector<QRect>* boxes = nullptr);
    // The value labels laid over the map from their layer, which is brought up to date first;
    // false when the painter cannot take the layer as it stands (they are drawn directly then).
    bool CompositeValueLabels(QPainter& p, const CanvasModel& m);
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
    // The prepared text of each value label by its place in the model's list, with the value
    // it was made for: a repaint formats only the labels that are new or changed.
    struct PreparedLabel {
        double value;
        QStaticText text;
        int halfWidth;
    };
    std::vector<PreparedLabel> valueLabelTexts_;
    // The value labels drawn once onto a transparent picture the size of the control, laid
    // over the map at every repaint in one go: thousands of texts blitted glyph by glyph
    // cost more than the whole rest of a repaint. It is drawn again only when what it shows
    // changes; labels appended are drawn onto it as they come.
    struct LabelLayer {
        QImage image;
        bool valid = false;
        // What it was drawn for: the view, the control and the pixel ratio, the font, the ink.
        double left = 0, right = 0, top = 0, bottom = 0;
        int width = 0, height = 0;
        qreal ratio = 1;
        QFont font;
        QRgb ink = 0;
        std::uint64_t revision = 0;
        std::size_t drawn = 0;  // the list's first labels, drawn on it
        // Which tiles of it hold ink: only those are laid over the map.
        int cols = 0, rows = 0;
        std::vector<char> inked;
        std::vector<QRect> boxes;  // scratch: the boxes of the labels just drawn
        // Which of its pixels hold ink (0xFF) and which do not (0), one byte each, while all
        // of its ink is whole (the map's lettering is not antialiased): a picture painted on
        // directly takes the ink through this, a quarter of the layer to read.
        std::vector<uchar> cover;
        bool partial = false;  // some pixel is partly inked: the layer is laid on as it is
    };
    static constexpr int LabelTileWidth = 64, LabelTileHeight = 16;
    LabelLayer labelLayer_;
    // Marks the layer's tiles that hold ink within a box of control pixels.
    static void TakeInk(LabelLayer& layer, const QRect& box);

    // The last whole picture, and the view it was drawn for.
    QImage picture_;
    struct ShownView {
        double left = 0, top = 0, f = 0;
        double rotation = 0;
    } shownView_;
    // A picture in bands is drawn into drawing_, which becomes picture_ when every band is
    // done; a rebuild left unfinished by a Paint goes on from here.
    QImage drawing_;
    struct Unfinished {
        bool active = false;
        size_t firstText = 0;
        int nextBand = 0;
        bool clear = false, over = false;
        bool ranged = false;  // rowFrom_/rowTo_ hold the rows of drawList_
        QTransform turn;
    } unfinished_;
    BandWorkers* workers_ = nullptr;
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
    std::vector<QRect> textDrawn_;  // the boxes they are drawn in
    std::vector<int> textNumbers_;  // their ShapeNumbers
    // The pixels that shapes drawn over the picture's texts cover, kept by tiles of the
    // unturned pixels the picture shows (off it nothing is drawn). A text whose box meets a
    // covered tile is drawn again, and covers its own tiles for the texts after it. A tile
    // only partly covered draws a text again that needed it not, which changes no pixel:
    // texts are drawn without antialiasing, and every later text over it is drawn again
    // too. Thousands of shapes appended at once are so tested against each text once.
    class TextCover {
    public:
        // Over the pixels of a picture of the model's size, turned as the model is turned.
        explicit TextCover(const CanvasModel& m);
        void Add(const QRect& box);
        bool Meets(const QRect& box) const;
        bool Empty() const { return empty_; }

    private:
        // The tiles a box reaches within the area; false when it reaches none.
        bool Tiles(const QRect& box, int& c0, int& r0, int& c1, int& r1) const;
        QRect area_;
        int tile_ = 16, cols_ = 0, rows_ = 0;
        std::vector<char> covered_;
        bool empty_ = true;
    };
    // Draws again, in their order, the texts of the picture that lie over what the cover
    // covers (and those over a text so drawn) through draw, which gets each text and its
    // place among them: texts stay above every other shape. Returns how many were drawn.
    size_t RedrawTextsOver(const CanvasModel& m, TextCover& cover, const std::function<void(TNShape&, size_t)>& draw);
    size_t textsDrawnAgain_ = 0;
    std::vector<TNText*> textScratch_;  // the texts a rebuild draws, in order, and their cells
    std::vector<int> textCells_;
    std::vector<TNShape*> candidates_;  // the shapes of the last rebuild's view, when not all
    bool parallel_ = true;
    bool lastOnThreads_ = false;
    bool stateless_ = true;  // no shape of drawList_ takes its pen from the one before
    QImage* copiedTo_ = nullptr;
    bool liveDrawn_ = false;  // the bands drew the live layers onto copiedTo_
    std::vector<TNShape*> drawList_;  // what a rebuild draws, in order, texts last
    std::vector<int> rowFrom_, rowTo_;  // the picture rows each of them may touch
    std::vector<Verdict> verdicts_;
    std::vector<TNShape*> liveList_;
    BandImages pictureBands_, drawingBands_, targetBands_;
    std::unordered_map<std::string, QFontMetrics> textMetrics_;
};

}  // namespace nvs
