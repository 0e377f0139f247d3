// CanvasModel: the world window, zoom, pan, rotation and the interactive phase; the overlay
// data the main window feeds.
#include <algorithm>
#include <cmath>

#include "canvas/CanvasModel.h"
#include "canvas/CoordinateLimit.h"
#include "foundation/TranslationDictionary.h"

namespace nvs {

// Maps the view onto the control, with y flipped because screen rows grow downwards. Rotation
// plays no part here or in ScreenToWorld. With an 800 pixel control and a view from 0 to 1000, x =
// 500 gives 400.
void CanvasModel::WorldToScreen(double x, double y, int& px, int& py) const {
    double w = ViewRight - ViewLeft, h = ViewTop - ViewBottom;
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    // Adding 0.5 before floor rounds to the nearest pixel for negative values too. The clamp comes
    // before the value becomes an int, as converting an out-of-range double is undefined.
    px = ClampToInt(std::floor(width_ / w * (x - ViewLeft) + 0.5));
    py = ClampToInt(std::floor(height_ / h * (ViewTop - y) + 0.5));
}

void CanvasModel::ScreenToWorld(int px, int py, double& x, double& y) const {
    const double w = width_ > 0 ? width_ : 1, h = height_ > 0 ? height_ : 1;
    x = px * ((ViewRight - ViewLeft) / w) + ViewLeft;
    y = ViewTop - py * ((ViewTop - ViewBottom) / h);
}

int CanvasModel::WorldXToScreen(double x) const {
    int px, py;
    // The axes are independent, so the 0 passed for the other one has no effect on the result.
    WorldToScreen(x, 0, px, py);
    return px;
}

int CanvasModel::WorldYToScreen(double y) const {
    int px, py;
    WorldToScreen(0, y, px, py);
    return py;
}

void CanvasModel::SetWorldWindow(double left, double top, double right, double bottom) {
    ViewLeft = left;
    ViewTop = top;
    ViewRight = right;
    ViewBottom = bottom;
    // Must follow the four assignments, since it works on the window just set.
    if (KeepOneScale) FitViewToControl();
    MarkDirty();
}

void CanvasModel::CenterOn(double x, double y) {
    // Size is read before any edge changes; the window moves without being rescaled.
    const double w = ViewRight - ViewLeft, h = ViewTop - ViewBottom;
    ViewLeft = x - w / 2;
    ViewRight = x + w / 2;
    ViewBottom = y - h / 2;
    ViewTop = y + h / 2;
    MarkDirty();
}

void CanvasModel::Pan(double dx, double dy) {
    // Started before the view changes, so that dense layers can already be skipped when the moved
    // view is drawn.
    BeginInteractivePhase();
    ViewLeft += dx;
    ViewRight += dx;
    ViewTop += dy;
    ViewBottom += dy;
    MarkDirty();
}

// Scales the window by 1 - delta while keeping (x, y) at the same place on screen. The first
// parameter is unused.
void CanvasModel::ZoomAt(double, double delta, double x, double y) {
    BeginInteractivePhase();
    double f = 1 - delta;
    // The factor is held between small positive values and 10: a delta of 1 or more gives 0.1, and
    // a delta of -20 gives 10 instead of 21.
    if (f <= 0) f = 0.1;
    f = std::min(10.0, f);
    double w = ViewRight - ViewLeft, h = ViewTop - ViewBottom;
    if (!(w > 0)) w = 1;
    if (!(h > 0)) h = 1;
    const double aspect = static_cast<double>(width_) / (height_ > 0 ? height_ : 1);
    const double nw = f * w;
    // Height follows from the new width and the control's shape, not from the old height, so both
    // axes end up at one scale. For 800 by 400, a width of 90 gives 45.
    const double nh = aspect != 0 ? nw / aspect : nw;
    // A zoom past a limit leaves the view alone and says so; a view already beyond one (a
    // stored view) may still come back towards it.
    if ((f < 1 && nw < kMinViewWidth) || (f > 1 && nw > kMaxViewWidth)) {
        if (OnZoomLimit && OnOwnerThread()) OnZoomLimit(*this, f < 1);
        return;
    }
    // The point's relative position in the old window is reused in the new one. With a view from 0
    // to 100, x = 25 and f = 0.9, fx is 0.25 and the new edges are 2.5 and 92.5, leaving x a
    // quarter of the way across.
    const double fx = (x - ViewLeft) / w, fy = (y - ViewBottom) / h;
    ViewLeft = x - nw * fx;
    ViewRight = x + nw * (1 - fx);
    ViewBottom = y - nh * fy;
    ViewTop = y + nh * (1 - fy);
    MarkDirty();
}

// Joins the boxes of the visible shapes within the limit, adds a margin, fits the result to the
// control's shape and then holds its width within the zoom limits.
void CanvasModel::ZoomExtents() {
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const TNShape* s : store_.Order()) {
        if (!s->Visible) continue;
        // Whatever lies within the map's limit, as every importer keeps it: a point at the
        // limit itself has a box reaching past it by its marker, and is shown all the same.
        if (!CoordinateLimit::Holds(*s)) continue;
        if (!any) {
            minX = s->MinX; minY = s->MinY; maxX = s->MaxX; maxY = s->MaxY;
            any = true;
        } else {
            minX = std::min(minX, s->MinX); minY = std::min(minY, s->MinY);
            maxX = std::max(maxX, s->MaxX); maxY = std::max(maxY, s->MaxY);
        }
    }
    // With no shape, or a joint box of zero width or height, the view falls back to a fixed window
    // and the steps below, which divide by these sizes, are skipped.
    if (!any || maxX - minX == 0 || maxY - minY == 0) {
        ViewLeft = 0; ViewRight = 1000; ViewBottom = 0; ViewTop = 1000;
        MarkDirty();
        return;
    }
    // Five percent on each side: a box 100 wide becomes 110.
    const double mx = (maxX - minX) * 0.05, my = (maxY - minY) * 0.05;
    minX -= mx; maxX += mx; minY -= my; maxY += my;
    const double w = maxX - minX, h = maxY - minY;
    const double boxAspect = w / (h > 0 ? h : 1);
    const double ctlAspect = static_cast<double>(width_) / (height_ > 0 ? height_ : 1);
    // The axis that fills the control first keeps its extent and the other grows about its centre.
    // A 110 by 110 box in an 800 by 400 control becomes 220 wide.
    if (boxAspect > ctlAspect) {
        const double cy = (minY + maxY) / 2, nh = w / ctlAspect;
        ViewLeft = minX; ViewRight = maxX; ViewBottom = cy - nh / 2; ViewTop = cy + nh / 2;
    } else {
        const double cx = (minX + maxX) / 2, nw = h * ctlAspect;
        ViewBottom = minY; ViewTop = maxY; ViewLeft = cx - nw / 2; ViewRight = cx + nw / 2;
    }
    // Shapes smaller than the narrowest view or wider than the widest are shown at the limit,
    // about their centre.
    const double fitted = ViewRight - ViewLeft;
    const double held = std::clamp(fitted, kMinViewWidth, kMaxViewWidth);
    if (held != fitted) {
        // Height is scaled by the same factor as width, so the shape fitted above is kept.
        const double k = held / fitted, cx = (ViewLeft + ViewRight) / 2, cy = (ViewBottom + ViewTop) / 2;
        const double hh = (ViewTop - ViewBottom) * k;
        ViewLeft = cx - held / 2;
        ViewRight = cx + held / 2;
        ViewBottom = cy - hh / 2;
        ViewTop = cy + hh / 2;
    }
    MarkDirty();
    // Raised after the view is final. True means the narrow limit was met, the same meaning as in
    // ZoomAt.
    if (held != fitted && OnZoomLimit && OnOwnerThread()) OnZoomLimit(*this, fitted < held);
}

void CanvasModel::SetRotation(double degrees) {
    // Setting the same angle again costs no redraw.
    if (degrees == Rotation) return;
    Rotation = degrees;
    MarkDirty();
}

void CanvasModel::SetRotationCenter(double x, double y) {
    HasRotationCenter = true;
    RotationCenterX = x;
    RotationCenterY = y;
    MarkDirty();
}

void CanvasModel::ClearRotationCenter() {
    if (!HasRotationCenter) return;
    HasRotationCenter = false;
    MarkDirty();
}

// Pan and ZoomAt call this on each step. The first call works out which layers are dense; further
// calls during the phase just restart the timer, so the phase lasts until movement pauses.
void CanvasModel::BeginInteractivePhase() {
    if (!InteractivePhaseEnabled) return;
    if (InteractivePhase) {
        RestartInteractiveTimer();
        return;
    }
    const int n = std::max(nextLayerId_, 0);
    // One entry more than n, because ids from 0 to n inclusive are used as indexes.
    DenseLayers.assign(static_cast<size_t>(n) + 1, false);
    bool anyDense = false;
    for (int id = 0; id <= n; ++id) {
        if (store_.LayerCount(id) > DenseLayerThreshold) {
            DenseLayers[static_cast<size_t>(id)] = true;
            anyDense = true;
        }
    }
    if (anyDense) {
        // The timer is what ends the phase. If it cannot start, the phase is not entered, or dense
        // layers would stay hidden.
        if (!RestartInteractiveTimer()) return;
        InteractivePhase = true;
    }
}

void CanvasModel::InteractiveTimerTimer() {
    // Stopped first so that it fires once per pause; the redraw then brings the skipped layers
    // back.
    StopInteractiveTimer();
    if (InteractivePhase) {
        InteractivePhase = false;
        MarkDirty();
    }
}

bool CanvasModel::IsDenseSkipped(int layerId) const {
    // The size check covers ids beyond the table, such as a layer added after the phase began;
    // those are not skipped.
    return InteractivePhase && layerId >= 0 && static_cast<size_t>(layerId) < DenseLayers.size() &&
           DenseLayers[static_cast<size_t>(layerId)];
}

// ---------------------------------------------------------------- overlay data

void CanvasModel::AddValueLabel(double x, double y, double value) {
    // Squared distances are compared, which spares a root per label. With spacing 5, a label
    // offset by 3 and 4 is exactly at the limit and is accepted; with spacing 0 nothing is
    // rejected.
    const double s2 = ValueLabelSpacing * ValueLabelSpacing;
    for (const TNValueLabel& l : valueLabels_) {
        const double dx = l.x - x, dy = l.y - y;
        if (dx * dx + dy * dy < s2) return;
    }
    valueLabels_.push_back({x, y, value});
    // The 10001st label drops the oldest 1000, leaving 9001, so trimming is rare. The revision
    // changes here because the remaining labels shift position; a plain append leaves it alone.
    if (valueLabels_.size() > 10000) {
        valueLabels_.erase(valueLabels_.begin(), valueLabels_.begin() + 1000);
        ++valueLabelRevision_;
    }
    Invalidate();
}

void CanvasModel::ClearValueLabels() {
    valueLabels_.clear();
    ++valueLabelRevision_;
    Invalidate();
}

void CanvasModel::SetValueLabelStyle(bool show, double spacing, const std::string& fontName, int fontSize,
                                     TColor color) {
    ShowValueLabels = show;
    // New spacing applies to labels added later; those already stored are not thinned out.
    ValueLabelSpacing = spacing;
    ValueLabelFontName = fontName;
    ValueLabelFontSize = fontSize;
    ValueLabelColor = color;
    ++valueLabelRevision_;
    Invalidate();
}

void CanvasModel::AddMarker(double x, double y, int number) {
    markers_.push_back({x, y, number});
    Invalidate();
}

void CanvasModel::ClearMarkers() {
    markers_.clear();
    Invalidate();
}

void CanvasModel::SetDepths(double depth1, double depth2, bool show) {
    Depth1 = depth1;
    Depth2 = depth2;
    ShowDepths = show;
    Invalidate();
}

void CanvasModel::SetSpeed(double speed, bool show) {
    Speed = speed;
    ShowSpeed = show;
    Invalidate();
}

void CanvasModel::CycleDepthOverlayCorner() {
    // Steps through 0 to 3 and wraps. The extra + 4 handles a negative start, as C++ remainders
    // keep the sign: -6 gives -1, then 3.
    DepthOverlayCorner = ((DepthOverlayCorner + 1) % 4 + 4) % 4;
    Invalidate();
}

void CanvasModel::CycleStatusBoxCorner() {
    StatusBoxCorner = ((StatusBoxCorner + 1) % 4 + 4) % 4;
    Invalidate();
}

void CanvasModel::SetStatusTextPlain(bool plain) {
    StatusTextPlain = plain;
    Invalidate();
}

void CanvasModel::StartMeasure(double x, double y) {
    Measuring = true;
    MeasureOriginX = MeasureX = x;
    MeasureOriginY = MeasureY = y;
    MeasureDistance = 0;
    Invalidate();
}

void CanvasModel::UpdateMeasure(double x, double y, double distance, double bearing) {
    // Late updates after EndMeasure are dropped.
    if (!Measuring) return;
    MeasureX = x;
    MeasureY = y;
    MeasureDistance = distance;
    MeasureBearing = bearing;
    Invalidate();
}

void CanvasModel::EndMeasure() {
    Measuring = false;
    Invalidate();
}

std::string CanvasModel::StatusBoxText() const {
    // The warning replaces the status line only when the fix is invalid and the line does not
    // itself give the reason.
    if (!FixInvalid || StatusLineSaysWhyNoFix) return StatusLineText;
    // The banner's own words follow the language like every other caption.
    static const std::string kNoPosition = "NO VALID POSITION RECEIVED";
    // The English text doubles as the lookup key and as the result when there is no translator.
    return Translator != nullptr ? Translator->Translate(kNoPosition) : kNoPosition;
}

// Condenses the selection into one number so that a change can be noticed cheaply. It reads the
// shapes' flags in store order, so the order of clicking does not matter. Different selections can
// still share a value.
std::uint32_t CanvasModel::SelectionHash() const {
    std::uint32_t h = 0x811C9DC5u, n = 0;
    for (const TNShape* s : store_.Order()) {
        if (!s->Selected) continue;
        h = (h ^ static_cast<std::uint32_t>(s->ShapeNumber)) * 16777619u;
        ++n;
    }
    // Mixing in the count makes the number of selected shapes matter as well; with none selected
    // the starting value is returned unchanged.
    return h ^ (n * 0x9E3779B1u);
}

}  // namespace nvs
