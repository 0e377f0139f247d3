#pragma once
// TNorvikCanvas: the map control. A thin QWidget around the canvas model (which holds every
// operation the main window calls) and the renderer (which paints the cached picture and the
// overlays). Repaints are asynchronous (update()); the interactive phase's 220 ms timer and
// the cursor shapes live here.
#include <QTimer>
#include <QWidget>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"

class TNorvikCanvas : public QWidget, public nvs::CanvasModel {
    Q_OBJECT
public:
    explicit TNorvikCanvas(QWidget* parent = nullptr);
    ~TNorvikCanvas() override;

    nvs::CanvasRenderer& Renderer() { return renderer_; }
    // Satellite imagery beneath the grid and shapes; null for none. Not owned.
    void SetTileProvider(nvs::CanvasTileProvider* provider);

    void Invalidate() override;
    void Repaint() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void SetCursorShape(nvs::CanvasCursor cursor) override;
    bool RestartInteractiveTimer() override;
    void StopInteractiveTimer() override;

signals:
    void DoubleClicked(int x, int y);

private:
    nvs::CanvasRenderer renderer_;
    QTimer interactiveTimer_;
};
