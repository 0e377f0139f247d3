#pragma once
// Echogram window: a borderless, stay-on-top strip showing the recent depth history
// (tools/EchogramPainter.h). It keeps its two settings ([ECHOGRAM] DataWidth, the columns
// shown, held to 1..200; Interval, the main window's echogram timer period, at least 50 ms),
// takes the map background colour, and is moved by dragging inside and sized by dragging
// any edge or corner (6-pixel zones), having no frame of its own.
//
// The main window's echogram timer calls DrawEchogram(TrueDepthHigh, 0.0, 50.0, DataWidth)
// for each new depth; the drawing goes into an image that the window paints.
// Hidden until a menu, tool button or another window shows it. Convention: platform/FormBase.h.
#include <QImage>
#include <QWidget>

#include "platform/FormBase.h"
#include "tools/EchogramPainter.h"

class TfWaterfal : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    static constexpr int kEdgeZone = 6;  // pixels
    static constexpr int kMinimumInterval = 50;  // ms
    // The system's hit-test codes for the edge zones; kClient elsewhere.
    enum HitCode { kClient = 1, kLeft = 10, kRight = 11, kTop = 12, kTopLeft = 13, kTopRight = 14,
                   kBottom = 15, kBottomLeft = 16, kBottomRight = 17 };

    explicit TfWaterfal(QWidget* parent = nullptr);
    void FormCreate();

    bool Dragging = false;
    int DragX = 0;
    int DragY = 0;
    int DataWidth = 50;
    int Interval = 100;

    // The zone of client point (x, y) in a w x h area, corners first.
    static int HitZone(int x, int y, int w, int h);

    // Adds a depth and redraws, only while the window is visible with a non-empty client
    // area (otherwise nothing, history included, changes). False when nothing was drawn.
    bool DrawEchogram(double depth, double shallowLimit, double deepLimit, int columns);
    const QImage& EchogramImage() const { return image_; }
    nvs::EchogramPainter Echogram;

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

public:
    // The mouse handlers by name, for the window's own events and for tests.
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void FormMouseMove(int x, int y);
    void FormMouseUp(Qt::MouseButton button, int x, int y);

private:
    QImage image_;
};

extern TfWaterfal* fWaterfal;
