/*
 * Shows an echogram image in a frameless window that handles its own moving and resizing.
 * DrawEchogram lets the painter draw into image_ and asks for a repaint; paintEvent merely copies
 * that image, so a repaint adds no depth. The Qt mouse events pass through the Form handlers,
 * where HitZone decides between a system resize at the edges and a drag in the middle. The
 * settings are read on showing and written when a close is requested.
 */
#include "tools/TfWaterfal.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "tools/RealtimeHooks.h"

TfWaterfal* fWaterfal = nullptr;

namespace {

constexpr char kSection[] = "ECHOGRAM";

// The low byte is red: 0x0000FF gives red and 0xFF0000 gives blue.
QColor Colour(unsigned bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

Qt::Edges EdgesOf(int zone) {
    switch (zone) {
        case TfWaterfal::kTopLeft: return Qt::TopEdge | Qt::LeftEdge;
        case TfWaterfal::kTopRight: return Qt::TopEdge | Qt::RightEdge;
        case TfWaterfal::kBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
        case TfWaterfal::kBottomRight: return Qt::BottomEdge | Qt::RightEdge;
        case TfWaterfal::kLeft: return Qt::LeftEdge;
        case TfWaterfal::kRight: return Qt::RightEdge;
        case TfWaterfal::kTop: return Qt::TopEdge;
        case TfWaterfal::kBottom: return Qt::BottomEdge;
        default: return {};
    }
}

Qt::CursorShape CursorOf(int zone) {
    switch (zone) {
        case TfWaterfal::kTopLeft:
        case TfWaterfal::kBottomRight: return Qt::SizeFDiagCursor;
        case TfWaterfal::kTopRight:
        case TfWaterfal::kBottomLeft: return Qt::SizeBDiagCursor;
        case TfWaterfal::kLeft:
        case TfWaterfal::kRight: return Qt::SizeHorCursor;
        case TfWaterfal::kTop:
        case TfWaterfal::kBottom: return Qt::SizeVerCursor;
        default: return Qt::ArrowCursor;
    }
}

}  // namespace

TfWaterfal::TfWaterfal(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fWaterfal"));
    setWindowTitle(QStringLiteral("Acoustic Waterfall"));
    resize(388, 147);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // when the pointer passes over an edge.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void TfWaterfal::FormCreate() {}

int TfWaterfal::HitZone(int x, int y, int w, int h) {
    // With a width of 388 the right zone starts at x = 382. Corners are tested before sides, since
    // a point such as (0, 0) meets both the left and the top test.
    const bool left = x < kEdgeZone, right = x >= w - kEdgeZone;
    const bool top = y < kEdgeZone, bottom = y >= h - kEdgeZone;
    if (left && top) return kTopLeft;
    if (top && right) return kTopRight;
    if (left && bottom) return kBottomLeft;
    if (right && bottom) return kBottomRight;
    if (left) return kLeft;
    if (right) return kRight;
    if (top) return kTop;
    if (bottom) return kBottom;
    return kClient;
}

void TfWaterfal::FormShow() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // Stored values are edited by hand: the history holds 200 depths, and a timer of 0 ms
    // would redraw without pause.
    DataWidth = nvs::EchogramPainter::ClampColumns(ini.ReadInteger(kSection, "DataWidth", 50));
    // A stored 0 becomes 50, and the corrected value is what the hook receives and what is written
    // back on closing.
    Interval = std::max(kMinimumInterval, ini.ReadInteger(kSection, "Interval", 100));
    if (nvs::RealtimeHooks::SetEchogramInterval) nvs::RealtimeHooks::SetEchogramInterval(Interval);
    const unsigned colour =
        nvs::RealtimeHooks::MapBackgroundColor ? nvs::RealtimeHooks::MapBackgroundColor() : 0xFFFFFFu;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Colour(colour));
    setPalette(palette);
    nvs::RestoreFormPlacement(this, true);
}

void TfWaterfal::FormCloseQuery(bool& canClose) {
    (void)canClose;
    {
        nvs::SettingsBatch batch;
        batch.Ini().WriteInteger(kSection, "DataWidth", DataWidth);
        batch.Ini().WriteInteger(kSection, "Interval", Interval);
        nvs::SaveFormPlacement(this);
    }
}

bool TfWaterfal::DrawEchogram(double depth, double shallowLimit, double deepLimit, int columns) {
    if (!isVisible() || width() < 1 || height() < 1) return false;
    // A resized window gets a new image of its own size, as paintEvent copies the pixels unscaled
    // at (0, 0).
    if (image_.size() != size()) image_ = QImage(size(), QImage::Format_RGB32);
    if (!Echogram.Draw(image_, depth, shallowLimit, deepLimit, columns)) return false;
    update();
    return true;
}

void TfWaterfal::paintEvent(QPaintEvent* event) {
    nvs::FormBase<QWidget>::paintEvent(event);
    // Until DrawEchogram has made an image, the background is all that shows.
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void TfWaterfal::FormMouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    const int zone = HitZone(x, y, width(), height());
    if (zone != kClient) {
        // The window system carries out the resize from here, so Dragging stays false. Without a
        // native window nothing happens.
        if (QWindow* window = windowHandle()) window->startSystemResize(EdgesOf(zone));
        return;
    }
    Dragging = true;
    DragX = x;
    DragY = y;
}

void TfWaterfal::FormMouseMove(int x, int y) {
    if (Dragging) {
        // x and y are relative to the window. Pressed at (100, 50) and now at (103, 48), it moves
        // by (3, -2), which brings the pointer back over (100, 50); so DragX and DragY need no
        // update during the drag.
        move(pos().x() + x - DragX, pos().y() + y - DragY);
        return;
    }
    setCursor(CursorOf(HitZone(x, y, width(), height())));
}

void TfWaterfal::FormMouseUp(Qt::MouseButton button, int x, int y) {
    (void)x;
    (void)y;
    // A release that ends no drag is ignored, so a click with another button does not save the
    // placement.
    if (button != Qt::LeftButton || !Dragging) return;
    Dragging = false;
    nvs::SaveFormPlacement(this);
}

void TfWaterfal::mousePressEvent(QMouseEvent* event) {
    FormMouseDown(event->button(), int(event->position().x()), int(event->position().y()));
}

void TfWaterfal::mouseMoveEvent(QMouseEvent* event) {
    FormMouseMove(int(event->position().x()), int(event->position().y()));
}

void TfWaterfal::mouseReleaseEvent(QMouseEvent* event) {
    FormMouseUp(event->button(), int(event->position().x()), int(event->position().y()));
}
