// CanvasModel: mouse and key handling with the draw modes, and the five events.
#include <algorithm>
#include <cmath>

#include "canvas/CanvasModel.h"

namespace nvs {

// First click of modes 1, 3, 4 and 19. The anchor is the fixed start point, and the cursor starts
// on the same spot so nothing is stretched until MouseMove updates it. DrawingActive stays set
// across several shapes, while AnchorPlaced is dropped after each finished one.
void CanvasModel::StartDrawing(double wx, double wy) {
    DrawingActive = AnchorPlaced = true;
    AnchorX = CursorX = wx;
    AnchorY = CursorY = wy;
    SetCursorShape(CanvasCursor::Cross);
    // Events go out only when a handler is set and the call is on the owner thread; otherwise the
    // state still changes, silently.
    if (OnDrawBegin && OnOwnerThread()) OnDrawBegin(*this, static_cast<short>(DrawMode), wx, wy);
}

// Ends the drawing session, not just the current shape. MouseDown calls it for a right press while
// either drawing flag is set, and the world-mouse-down event is not raised for that press.
void CanvasModel::EndDrawingByRightButton(double wx, double wy) {
    if (pendingPolyline_) {
        // Ownership moves to a local, so a polyline with a single vertex is destroyed here without
        // reaching the store.
        std::unique_ptr<TNPolyline> p = std::move(pendingPolyline_);
        if (p->Vertices.size() >= 2) {
            p->UpdateBounds();
            // A number taken at the first click can meet a restarted counter (all shapes
            // deleted meanwhile); never let two shapes share one.
            if (store_.Find(p->ShapeNumber)) p->ShapeNumber = nextShapeNumber_++;
            NoteStyle(*p);
            // The store takes ownership; the returned pointer is null when nothing was added, and
            // Appended is then skipped.
            if (TNShape* raw = store_.Append(std::move(p))) Appended(raw);
        }
    }
    DrawingActive = AnchorPlaced = false;
    // Taken before DrawMode is cleared, so the end event reports the mode that was just used.
    const short mode = static_cast<short>(DrawMode);
    if (!KeepDrawMode) DrawMode = 0;
    SetCursorShape(CanvasCursor::Default);
    Invalidate();
    if (OnDrawEnd && OnOwnerThread()) OnDrawEnd(*this, mode, wx, wy, false);
}

void CanvasModel::MouseDown(short button, short shift, int px, int py) {
    double wx, wy;
    ScreenToWorld(px, py, wx, wy);
    if (button == ButtonRight && (AnchorPlaced || DrawingActive)) {
        EndDrawingByRightButton(wx, wy);
        MouseDownX = wx;
        MouseDownY = wy;
        return;
    }
    if (OnWorldMouseDown && OnOwnerThread())
        OnWorldMouseDown(*this, button, shift, static_cast<short>(DrawMode), wx, wy);
    if (button == ButtonRight) {
        if (RightButtonMeasure) StartMeasure(wx, wy);
        return;
    }
    if (button == ButtonMiddle) {
        Panning = true;
        DragX = px;
        DragY = py;
        CursorX = wx;
        CursorY = wy;
        SetCursorShape(CanvasCursor::SizeAll);
    } else if (button == ButtonLeft) {
        // A one-shot flag: it swallows a single left press, which then neither selects nor draws,
        // but the press point below is still recorded.
        if (IgnoreNextLeftPress) {
            IgnoreNextLeftPress = false;
        } else {
            // Kept in pixels, unlike the world coordinates beside it; MouseMove measures its drag
            // thresholds from here.
            DragX = px;
            DragY = py;
            LeftPress(shift, wx, wy);
        }
    }
    // Recorded last, as the reference point from which MouseMove reports distance and angle.
    MouseDownX = wx;
    MouseDownY = wy;
}

// One click moves the current mode a step on. Without an anchor the click places one; with an
// anchor it completes or extends the shape. Modes 0 and -1 select instead, and then fall through
// the switch to its default.
void CanvasModel::LeftPress(short shift, double wx, double wy) {
    const bool adding = (shift & (ShiftKey | CtrlKey)) != 0;
    if (!DrawingActive && !AnchorPlaced && (DrawMode == 0 || DrawMode == -1)) {
        const int id = HitTestAt(wx, wy);
        // Without Shift or Ctrl the old selection goes even if the click hits nothing, so clicking
        // empty space deselects.
        if (!adding) ClearSelectionInternal();
        if (id >= 0) {
            TNShape* s = store_.Find(id);
            // Selection lives in two places, the shape's own flag and the selection_ list, and
            // both must be updated together.
            s->Selected = true;
            selection_.push_back(id);
            if (OnShapeNumberSelected && OnOwnerThread())
                OnShapeNumberSelected(*this, static_cast<short>(s->ShapeType), id);
        }
        MarkDirty();
    }
    switch (DrawMode) {
    case 1: case 3: case 4: case 19:
        if (!AnchorPlaced) {
            StartDrawing(wx, wy);
            return;
        }
        if (DrawMode == 3) {
            // A repeated click on the same point would give a line of zero length, so it is
            // ignored. Otherwise the end becomes the next anchor, which chains lines: clicks A, B,
            // C give AB and BC.
            if (!(wx == AnchorX && wy == AnchorY)) {
                AddLine(AnchorX, AnchorY, wx, wy, CurrentLayer);
                AnchorX = wx;
                AnchorY = wy;
            }
            return;
        }
        if (DrawMode == 1) {
            if (!(wx == AnchorX && wy == AnchorY)) AddRectangle(AnchorX, AnchorY, wx, wy, CurrentLayer);
        } else if (DrawMode == 4) {
            // Stricter than the rectangle test: both coordinates must differ, as an ellipse needs
            // width and height.
            if (wx != AnchorX && wy != AnchorY) AddEllipse(AnchorX, AnchorY, wx, wy, CurrentLayer);
        } else {
            const double r = std::hypot(wx - AnchorX, wy - AnchorY);
            if (r != 0) AddCircle(AnchorX, AnchorY, r, CurrentLayer);
        }
        // DrawingActive remains true, so the next left press starts another shape in this mode and
        // a right press or Escape still ends the session.
        AnchorPlaced = false;
        AnchorX = AnchorY = CursorX = CursorY = 0;
        return;
    case 5: case 6: case 8: case 10:
        if (!AnchorPlaced) {
            DrawingActive = AnchorPlaced = true;
            // The mode maps to the polyline's kind by offset: 5 gives 0, 6 gives 1, 8 gives 3 and
            // 10 gives 5.
            const int kind = DrawMode - 5;
            auto p = std::make_unique<TNPolyline>(CurrentLayer, kind);
            p->Closed = DrawMode == 6 ? 1 : 0;
            p->ShapeType = DrawMode;
            p->ShapeNumber = nextShapeNumber_++;
            if (const TNLayer* l = LayerById(CurrentLayer)) {
                p->SetPenColor(l->Color);
                p->SetPenWidth(l->PenWidth);
                if (DrawMode == 6) {
                    p->SetBrushColor(l->BrushColor);
                    p->SetBrushStyle(l->BrushStyle);
                }
            }
            p->AddVertex(wx, wy);
            // The unfinished shape is held here, outside the store, until a right press or, in
            // mode 10, the third click hands it over. Escape discards it.
            pendingPolyline_ = std::move(p);
            AnchorX = CursorX = wx;
            AnchorY = CursorY = wy;
            SetCursorShape(CanvasCursor::Cross);
            if (OnDrawBegin && OnOwnerThread()) OnDrawBegin(*this, static_cast<short>(DrawMode), wx, wy);
            return;
        }
        // The anchor flag is shared with other modes, so it can be set with no polyline pending.
        if (!pendingPolyline_) return;
        if (DrawMode != 10) {
            if (!(wx == AnchorX && wy == AnchorY)) {
                pendingPolyline_->AddVertex(wx, wy);
                AnchorX = wx;
                AnchorY = wy;
                Invalidate();
            }
            return;
        }
        // Mode 10 takes exactly three points: the first click created the polyline, the second
        // lands here with one vertex present, and the third goes to the other branch and stores
        // the shape.
        if (pendingPolyline_->Vertices.size() == 1) {
            pendingPolyline_->AddVertex(wx, wy);
            AnchorX = wx;
            AnchorY = wy;
            Invalidate();
        } else {
            pendingPolyline_->AddVertex(wx, wy);
            pendingPolyline_->UpdateBounds();
            std::unique_ptr<TNPolyline> p = std::move(pendingPolyline_);
            if (store_.Find(p->ShapeNumber)) p->ShapeNumber = nextShapeNumber_++;
            NoteStyle(*p);
            if (TNShape* raw = store_.Append(std::move(p))) Appended(raw);
            AnchorPlaced = false;
            AnchorX = AnchorY = 0;
        }
        return;
    case 17: {
        AddPoint(wx, wy, CurrentLayer);
        // A point needs one click, so the session ends at once; the event below passes 17
        // literally because DrawMode may already be 0.
        if (!KeepDrawMode) DrawMode = 0;
        Invalidate();
        if (OnDrawEnd && OnOwnerThread()) OnDrawEnd(*this, 17, wx, wy, false);
        return;
    }
    case -3:
        if (!AnchorPlaced) {
            DrawingActive = AnchorPlaced = true;
            AnchorX = CursorX = wx;
            AnchorY = CursorY = wy;
            SetCursorShape(CanvasCursor::Cross);
            return;
        }
        {
            // The two clicks may be opposite corners in any order.
            const double l = std::min(AnchorX, wx), r = std::max(AnchorX, wx);
            const double b = std::min(AnchorY, wy), t = std::max(AnchorY, wy);
            const double bw = r - l, bh = t - b;
            // A box a millimetre or less both ways would be a view narrower than the narrowest:
            // the zoom stops at the limit and says so.
            if (bw > 0 && bh > 0 && bw <= 0.001 && bh <= 0.001 && OnZoomLimit && OnOwnerThread())
                OnZoomLimit(*this, true);
            if (bw > 0.001 && bh > 0.001) {
                const double a = static_cast<double>(width_) / (height_ > 0 ? height_ : 1);
                const double cx = (l + r) / 2, cy = (b + t) / 2;
                // The box is widened on one axis to match the control's shape, so all of it stays
                // visible. In an 800 by 400 control (a = 2), a 300 by 100 box keeps its width and
                // gets height 150; a 100 by 100 box keeps its height and gets width 200.
                if (bw / bh > a) {
                    ViewLeft = l; ViewRight = r;
                    ViewBottom = cy - bw / a / 2; ViewTop = cy + bw / a / 2;
                } else {
                    ViewBottom = b; ViewTop = t;
                    ViewLeft = cx - bh * a / 2; ViewRight = cx + bh * a / 2;
                }
                MarkDirty();
            }
            DrawingActive = AnchorPlaced = false;
            SetCursorShape(CanvasCursor::Default);
            if (!KeepDrawMode) DrawMode = 0;
            Invalidate();
        }
        return;
    case -4:
        // MouseMove does the zooming from here on, until the left button is released.
        DynamicZooming = true;
        return;
    default:
        return;
    }
}

void CanvasModel::MouseMove(short shift, int px, int py) {
    double wx, wy;
    ScreenToWorld(px, py, wx, wy);
    const double dx = wx - MouseDownX, dy = wy - MouseDownY;
    const double magnitude = std::sqrt(dx * dx + dy * dy);
    // Degrees counterclockwise from the x axis, between -180 and 180; no movement is reported as
    // 0.
    const double angle = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx) * 180.0 / M_PI;
    if (OnWorldMouseMove && OnOwnerThread()) OnWorldMouseMove(*this, shift, wx, wy, magnitude, angle);
    if (Panning) {
        // Below three pixels the drag point is left alone, so slow movement adds up instead of
        // being lost.
        if (std::abs(px - DragX) >= 3 || std::abs(py - DragY) >= 3) {
            double lx, ly;
            ScreenToWorld(DragX, DragY, lx, ly);
            // Both points are converted with the same view, and the window moves against the drag:
            // 10 units to the right shifts it by -10, keeping the grabbed point under the pointer.
            Pan(lx - wx, ly - wy);
            DragX = px;
            DragY = py;
        }
    } else if (DynamicZooming) {
        // Upward movement is positive and zooms in: 10 pixels up gives a delta of 0.1, shrinking
        // the view to 90 percent.
        const int d = DragY - py;
        if (std::abs(d) >= 4) {
            ZoomAt(0, d * 0.01, (ViewLeft + ViewRight) / 2, (ViewTop + ViewBottom) / 2);
            DragX = px;
            DragY = py;
        }
    } else if (DrawingActive) {
        CursorX = wx;
        CursorY = wy;
        Invalidate();
    } else if (Measuring) {
        const double ex = wx - MeasureOriginX, ey = wy - MeasureOriginY;
        const double distance = std::sqrt(ex * ex + ey * ey);
        double bearing = 0;
        if (!(ex == 0 && ey == 0)) {
            // The swapped arguments give a bearing clockwise from the y axis, not the angle used
            // above. Straight left is -90, which becomes 270.
            bearing = std::atan2(ex, ey) * 180.0 / M_PI;
            if (bearing < 0) bearing += 360;
        }
        UpdateMeasure(wx, wy, distance, bearing);
        Invalidate();
    }
}

void CanvasModel::MouseUp(short button, short, int, int) {
    if (button == ButtonRight) {
        if (Measuring) EndMeasure();
    } else if (button == ButtonMiddle) {
        if (Panning) {
            Panning = false;
            SetCursorShape(CanvasCursor::Default);
        }
    } else if (button == ButtonLeft) {
        // A left release also ends a pan, whichever button began it.
        if (Panning) {
            Panning = false;
            SetCursorShape(CanvasCursor::Default);
        } else if (DynamicZooming) {
            DynamicZooming = false;
        }
    }
}

void CanvasModel::KeyDown(int key, short) {
    if (key == KeyDelete && DeleteKeyEnabled) {
        DeleteSelectedShapes();
    } else if (key == KeyEscape && (AnchorPlaced || DrawingActive)) {
        // Abandoning a drawing is still its end: the main window pauses its map timer while
        // the user draws and resumes it only on the end event.
        pendingPolyline_.reset();
        // Unlike the right button, Escape leaves DrawMode as it is. The event carries true as its
        // last argument and the last tracked cursor position, since a key press has no point of
        // its own.
        DrawingActive = AnchorPlaced = false;
        SetCursorShape(CanvasCursor::Default);
        Invalidate();
        if (OnDrawEnd && OnOwnerThread())
            OnDrawEnd(*this, static_cast<short>(DrawMode), CursorX, CursorY, true);
    }
}

void CanvasModel::MouseWheel(int delta, int px, int py) {
    double cx, cy;
    ScreenToWorld(px, py, cx, cy);
    // Only the sign of delta counts, not its size. A step in scales the view by 0.9 and a step out
    // by 1.1, about the point under the pointer.
    ZoomAt(0, delta > 0 ? 0.1 : -0.1, cx, cy);
}

}  // namespace nvs
