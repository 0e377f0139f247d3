/*
 * Joins Qt's widget events to the canvas model and the renderer. Mouse, wheel and key events are
 * turned into the model's own codes and passed to its handlers, while the model calls back through
 * the overrides for repaints, cursor shapes and the interactive timer. A paint first brings the
 * model's size and scale into line with the widget, then lets the renderer draw for a limited time
 * and asks for another paint while the picture is unfinished. Satellite imagery is created on
 * first use, and file operations are handed to their own classes.
 */
#include "canvas/NorvikCanvas.h"

#include "canvas/DrawingFile.h"
#include "canvas/DxfExporter.h"
#include "canvas/GridTextImport.h"
#include "platform/MessageSink.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

namespace {

short ShiftCode(Qt::KeyboardModifiers m) {
    short s = 0;
    if (m & Qt::ShiftModifier) s |= nvs::ShiftKey;
    if (m & Qt::ControlModifier) s |= nvs::CtrlKey;
    if (m & Qt::AltModifier) s |= nvs::AltKey;
    return s;
}

// Other buttons give 0, and the press or release is still passed on with that code.
short ButtonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return nvs::ButtonLeft;
    case Qt::RightButton: return nvs::ButtonRight;
    case Qt::MiddleButton: return nvs::ButtonMiddle;
    default: return 0;
    }
}

}  // namespace

TNorvikCanvas::TNorvikCanvas(QWidget* parent) : QWidget(parent) {
    // Qt then paints no background first, so the renderer has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    interactiveTimer_.setInterval(220);
    interactiveTimer_.setSingleShot(false);
    connect(&interactiveTimer_, &QTimer::timeout, this, [this] { InteractiveTimerTimer(); });
    KeepOneScale = true;
    resize(400, 300);
    // A hidden widget gets its resize event only when shown, so the model is told its size here.
    SetControlSize(400, 300);
}

TNorvikCanvas::~TNorvikCanvas() = default;

void TNorvikCanvas::SetTileProvider(nvs::CanvasTileProvider* provider) {
    renderer_.SetTileProvider(provider);
    Redraw();
}

void TNorvikCanvas::SetShowSatelliteImage(bool show) {
    if (show == showSatelliteImage_) return;
    showSatelliteImage_ = show;
    // Made once and kept while imagery is off, so switching it on again reuses the same tiles.
    // Converters set before this point are handed over here; later ones arrive through their
    // setters.
    if (show && !satellite_) {
        satellite_ = std::make_unique<nvs::SatelliteTileProvider>(std::make_unique<nvs::SatelliteTiles>());
        satellite_->gridToLatLon = gridToLatLon_;
        satellite_->latLonToGrid = latLonToGrid_;
        // A tile reaching the memory cache changes the picture beneath the shapes.
        connect(&satellite_->Tiles(), &nvs::SatelliteTiles::TileArrived, this, [this] { Redraw(); });
    }
    // Takes the place of any provider given to SetTileProvider; switching off leaves the renderer
    // with none.
    renderer_.SetTileProvider(show ? satellite_.get() : nullptr);
    Redraw();
}

void TNorvikCanvas::ClearTileCache() {
    if (satellite_) satellite_->Tiles().ClearTileCache();
    Redraw();
}

void TNorvikCanvas::SetGridToLatLon(std::function<nvs::LatLon(double, double)> convert) {
    gridToLatLon_ = std::move(convert);
    // Works in either order: before the imagery exists the member alone holds the converter. No
    // redraw is requested here.
    if (satellite_) satellite_->gridToLatLon = gridToLatLon_;
}

void TNorvikCanvas::SetLatLonToGrid(LatLonToGrid convert) {
    latLonToGrid_ = std::move(convert);
    if (satellite_) satellite_->latLonToGrid = latLonToGrid_;
}

bool TNorvikCanvas::SaveDrawing(const std::string& fileName, bool selectedOnly) {
    return nvs::DrawingFile::SaveDrawing(*this, fileName, selectedOnly);
}

bool TNorvikCanvas::LoadDrawing(const std::string& fileName, bool merge) {
    return nvs::DrawingFile::LoadDrawing(*this, fileName, merge);
}

// The importer is a member, unlike the other file classes, because GetDxfLayerId asks it for the
// layer afterwards.
bool TNorvikCanvas::ImportDXF(const std::string& fileName) { return dxf_.ImportDXF(*this, fileName); }

bool TNorvikCanvas::ExportDXF(const std::string& fileName) const {
    return nvs::DxfExporter::ExportDXF(*this, fileName);
}

bool TNorvikCanvas::LoadXyzGrid(const std::string& fileName, int layerId, double zMin, double zMax) {
    return nvs::GridTextImport::LoadXyzGrid(*this, fileName, layerId, zMin, zMax);
}

void TNorvikCanvas::Invalidate() {
    CanvasModel::Invalidate();
    // Only queues a paint, and Qt merges several requests into one.
    update();
}

void TNorvikCanvas::Repaint() {
    // The base version is named so that no extra update() is queued. The repaint() below paints
    // before it returns, so this must not be called from within a paint.
    CanvasModel::Invalidate();
    repaint();
}

bool TNorvikCanvas::StatusBoxContains(int x, int y) const {
    const QRect box = nvs::CanvasRenderer::StatusBoxRect(*this);
    if (box.isNull()) return false;
    // QRect's right() is left + width - 1, so a box at 10 with width 50 covers 10 to 59 and both
    // ends belong to it.
    return x >= box.left() && x <= box.right() && y >= box.top() && y <= box.bottom();
}

QRect TNorvikCanvas::StatusBoxRow() const { return nvs::CanvasRenderer::StatusBoxRow(*this); }

QRect TNorvikCanvas::DepthOverlayBox() const { return nvs::CanvasRenderer::DepthOverlayRect(*this); }

void TNorvikCanvas::ShowAbout() {
    nvs::MessageSink::Show(QStringLiteral("Norvik Canvas - Native VCL CAD Component\n"
                                          "The survey map: shapes, layers, tracks and overlays."),
                           nvs::MessageKind::Information);
}

void TNorvikCanvas::paintEvent(QPaintEvent*) {
    // Catches a model size that no longer matches the widget, before anything is drawn with it.
    if (Width() != width() || Height() != height()) SetControlSize(width(), height());
    // The view fields are properties a caller may have written directly: the picture keeps one
    // scale on both axes whatever set them.
    if (KeepOneScale && FitViewToControl()) Redraw();
    QPainter p(this);
    // The GUI thread draws a few tens of milliseconds of a new picture per repaint at most,
    // and comes back for the rest once the events that waited meanwhile (lines from the
    // ports, the map's timer) are handled.
    renderer_.Paint(p, *this, PictureSlice);
    // Each paint asks for the next until the renderer reports the picture finished. With this as
    // context, Qt drops a pending call if the widget is destroyed.
    if (renderer_.PictureUnfinished()) QTimer::singleShot(0, this, [this] { update(); });
}

void TNorvikCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SetControlSize(width(), height());
}

void TNorvikCanvas::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    MouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()), pos.x(), pos.y());
}

void TNorvikCanvas::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    MouseMove(ShiftCode(event->modifiers()), pos.x(), pos.y());
}

void TNorvikCanvas::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    MouseUp(ButtonCode(event->button()), ShiftCode(event->modifiers()), pos.x(), pos.y());
}

void TNorvikCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is also a press for the drawing tools.
    mousePressEvent(event);
    // Emitted after the press has been handled, so listeners see the state the tools left.
    const QPoint pos = event->position().toPoint();
    emit DoubleClicked(pos.x(), pos.y());
}

void TNorvikCanvas::wheelEvent(QWheelEvent* event) {
    // One zoom step per notch (120 eighths of a degree): a high-resolution wheel or a touch
    // pad sends a notch in several smaller events, which add up to it. A sideways scroll
    // (angle only across) zooms nothing.
    constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
    const int turned = event->angleDelta().y();
    // Accepted even when nothing zooms, so a parent widget does not scroll instead.
    event->accept();
    if (turned == 0) return;
    // Turning back drops what was gathered the other way.
    if ((turned > 0) != (wheelAngle_ > 0) && wheelAngle_ != 0) wheelAngle_ = 0;
    // Three events of 50 gather 150: one step of 120 is sent and 30 stays for the next. A single
    // event of 240 sends two steps.
    wheelAngle_ += turned;
    const QPoint pos = event->position().toPoint();
    while (wheelAngle_ >= kNotch || wheelAngle_ <= -kNotch) {
        const int step = wheelAngle_ > 0 ? kNotch : -kNotch;
        // Taken off before the call, so a wheel event handled inside it could not count the same
        // notch twice.
        wheelAngle_ -= step;
        MouseWheel(step, pos.x(), pos.y());
    }
}

void TNorvikCanvas::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
    int key = 0;
    if (event->key() == Qt::Key_Escape) key = nvs::KeyEscape;
    else if (event->key() == Qt::Key_Delete) key = nvs::KeyDelete;
    // Keys other than Escape and Delete leave key at 0 and never reach the model.
    if (key) KeyDown(key, ShiftCode(event->modifiers()));
}

void TNorvikCanvas::SetCursorShape(nvs::CanvasCursor cursor) {
    switch (cursor) {
    case nvs::CanvasCursor::Cross: setCursor(Qt::CrossCursor); break;
    case nvs::CanvasCursor::SizeAll: setCursor(Qt::SizeAllCursor); break;
    // Any other shape falls back to the cursor inherited from the parent.
    default: unsetCursor(); break;
    }
}

bool TNorvikCanvas::RestartInteractiveTimer() {
    // The count starts afresh at each call, so the first tick comes 220 ms after the latest one.
    // The timer then repeats until StopInteractiveTimer.
    interactiveTimer_.stop();
    interactiveTimer_.start();
    return true;
}

void TNorvikCanvas::StopInteractiveTimer() { interactiveTimer_.stop(); }
