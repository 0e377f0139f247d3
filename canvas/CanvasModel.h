#pragma once
// CanvasModel: everything the map canvas knows, without any GUI library: layers, text styles,
// the shape store and selection, the world window and its zoom and pan, the overlay data,
// and the mouse and key handling with the draw modes. The widget TNorvikCanvas derives from
// it and adds painting, a timer and real input events; tests and the file readers use it as
// it is.
//
// Conventions: operations never throw and never report. Ids and ShapeNumbers naming nothing
// make setters do nothing and getters return their defaults; add operations given a layer id
// that names nothing put the shape on layer "Default". Every change of what the map shows
// marks the cached picture dirty and asks for an asynchronous repaint (Invalidate); changes
// that only touch a live layer or the overlays ask for a repaint without a rebuild.
// Events are callables raised only when bound, and only on the thread that made the model
// (the GUI thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "canvas/MapLimits.h"
#include "canvas/NLayer.h"
#include "canvas/NShapes.h"
#include "canvas/NTextStyle.h"
#include "canvas/ShapeStore.h"

namespace nvs {

struct TNValueLabel {
    double x = 0, y = 0;
    double value = 0;
};

struct TNMarker {
    double x = 0, y = 0;
    int number = 0;
};

struct TNPoint2 {
    double x = 0, y = 0;
};

// A selection polygon: implicitly closed.
using TNPolygon = std::vector<TNPoint2>;

enum class CanvasCursor { Default, Cross, SizeAll };

// Mouse buttons and shift codes of the events.
enum : short { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };
enum : short { ShiftKey = 1, CtrlKey = 2, AltKey = 4 };
// Key codes understood by KeyDown.
enum : int { KeyEscape = 27, KeyDelete = 46 };

class CanvasModel {
public:
    // Events. Sender is the canvas that raised them.
    std::function<void(CanvasModel& sender, short shapeType, int shapeNumber)> OnShapeNumberSelected;
    std::function<void(CanvasModel& sender, short shift, double x, double y, double magnitude, double angle)>
        OnWorldMouseMove;
    std::function<void(CanvasModel& sender, short button, short shift, short action, double x, double y)>
        OnWorldMouseDown;
    std::function<void(CanvasModel& sender, short shapeType, double x, double y)> OnDrawBegin;
    // Raised when a drawing ends. cancelled is true when Escape abandoned it (the main window
    // must still learn that drawing stopped, to restart its map timer).
    std::function<void(CanvasModel& sender, short shapeType, double x, double y, bool cancelled)> OnDrawEnd;
    // Raised when a zoom stopped at the narrowest (zoomIn true) or the widest view: the view
    // was left as it was, or (zoom to extents) held to the limit.
    std::function<void(CanvasModel& sender, bool zoomIn)> OnZoomLimit;

    // The narrowest and the widest view, in world units (metres of the survey grid). Below a
    // millimetre the view's edges at grid coordinates of millions of metres near neighbouring
    // doubles and the map goes blank; a hundred thousand kilometres is a few times the earth,
    // and far beyond it the view's arithmetic overflows.
    static constexpr double kMinViewWidth = 0.001;
    static constexpr double kMaxViewWidth = 1.0e8;

    CanvasModel();
    virtual ~CanvasModel();
    CanvasModel(const CanvasModel&) = delete;
    CanvasModel& operator=(const CanvasModel&) = delete;

    // ---- World window (properties) ----
    double ViewLeft = 0, ViewRight = 1000, ViewTop = 1000, ViewBottom = 0;
    bool ViewOnly = false;
    int CurrentLayer = 0;
    int DrawMode = 0;
    bool RightButtonMeasure = true;
    bool KeepDrawMode = false;
    bool DeleteKeyEnabled = false;
    bool FollowVessel = true;
    bool ShowGrid = false;
    bool GridAutoScale = true;
    double GridSpacingX = 100.0, GridSpacingY = 100.0;
    TColor GridColor = 0xC0C0C0;
    int GridOrder = 0;
    TColor BackgroundColor = 0xFFFFFF;
    bool Dirty = true;
    // What the map may hold: saving, opening and every import keep to it (tests set smaller).
    MapLimits Limits;
    bool InteractivePhaseEnabled = true;
    bool InteractivePhase = false;
    int DenseLayerThreshold = 8000;
    std::vector<bool> DenseLayers;
    double Rotation = 0;
    bool HasRotationCenter = false;
    double RotationCenterX = 0, RotationCenterY = 0;
    int DefaultTextHAlign = 0, DefaultTextVAlign = 0;
    short CurrentTextStyle = 0;

    // Control size in pixels (the widget keeps it equal to its own size).
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Runs the resize rule: the world window takes the control's aspect ratio.
    void SetControlSize(int width, int height);
    // Whether every view set keeps one scale on both axes (FitViewToControl): the map control
    // sets it, since a stretched map draws range circles as ellipses and bearings askew. A
    // model used alone (reading and writing drawing files) keeps a window exactly as given.
    bool KeepOneScale = false;
    // Whether a metre is as many pixels across as up (to rounding); a control without a size
    // or a window without extent has nothing to compare.
    bool ViewHasOneScale() const;
    // Widens the world window about its centre on one axis until a metre is as many pixels
    // across as up: the window asked for is all in sight. Whether it changed anything.
    bool FitViewToControl();

    // ---- Layers ----
    int AddLayer(const std::string& name);
    int FindLayer(const std::string& name) const;
    TNLayer* LayerById(int id);
    const TNLayer* LayerById(int id) const;
    const std::vector<TNLayer>& Layers() const { return layers_; }
    int NextLayerId() const { return nextLayerId_; }
    int GetLayerTag(int id) const;
    void SetLayerTag(int id, int tag);
    TColor GetLayerColor(int id) const;
    void SetLayerColor(int id, TColor color);
    int GetLayerPenWidth(int id) const;
    void SetLayerPenWidth(int id, int width);
    int GetLayerPenStyle(int id) const;
    void SetLayerPenStyle(int id, int style);
    TColor GetLayerBrushColor(int id) const;
    void SetLayerBrushColor(int id, TColor color);
    TColor GetLayerBackColor(int id) const;
    void SetLayerBackColor(int id, TColor color);
    std::uint8_t GetLayerBrushStyle(int id) const;
    void SetLayerBrushStyle(int id, std::uint8_t style);
    int GetLayerUserData(int id) const;
    void SetLayerUserData(int id, int data);
    bool GetLayerVisible(int id) const;
    void SetLayerVisible(int id, bool visible);
    bool GetLayerLocked(int id) const;
    void SetLayerLocked(int id, bool locked);
    // Live layers are painted over the cached picture (names beginning "~~" are live from
    // their creation).
    bool GetLayerLive(int id) const;
    void SetLayerLive(int id, bool live);
    // A layer whose colour is the user's choice keeps it on any background.
    bool GetLayerKeepsColour(int id) const;
    void SetLayerKeepsColour(int id, bool keeps);
    // Empties the layer table and makes "Default" (id 0) again; the shapes go too, and the
    // ShapeNumbers restart at 1. For loading a drawing without merging.
    void ResetDrawing();

    // ---- Text styles ----
    int AddTextStyle(const std::string& styleText);
    void ResetTextAlignment();
    const std::vector<TNTextStyle>& TextStyles() const { return textStyles_; }

    // ---- Colours ----
    void SetBackgroundColor(TColor color);
    TColor ContrastColor(TColor color) const;

    // ---- Shape store ----
    const ShapeStore& Shapes() const { return store_; }
    int ShapeCount() const { return store_.Count(); }
    int NextShapeNumber() const { return nextShapeNumber_; }
    int AddLine(double x1, double y1, double x2, double y2, int layerId);
    int AddCircle(double cx, double cy, double radius, int layerId);
    int AddRectangle(double x1, double y1, double x2, double y2, int layerId);
    int AddPoint(double x, double y, int layerId);
    int AddEllipse(double x1, double y1, double x2, double y2, int layerId);
    int AddArc(double x1, double y1, double x2, double y2, double x3, double y3, int layerId);
    int AddText(int layerId, const std::string& text, double x, double y, int styleIndex);
    int AddPolyline(const std::vector<TNPoint2>& vertices, int layerId, std::uint8_t kind);
    // Takes a shape built elsewhere (drawing file, DXF): numbers it, puts it on "Default"
    // when its layer id names no layer, appends it, repaints. Styles are left as given.
    int TakeShape(std::unique_ptr<TNShape> shape);
    // Makes room for that many more shapes, so a file reader adding a whole drawing does
    // not regrow the store's indexes on the way. Changes nothing visible.
    void ReserveShapes(std::size_t more) { store_.Reserve(more, nextShapeNumber_); }

    void DeleteLayerShapes(int layerId);
    void DeleteLayerShapesByName(const std::string& layerName);
    // Removes the layer's shapes numbered firstNumber up to (not including) endNumber: an
    // import taken back, or the earlier import that a finished one replaces.
    void DeleteLayerShapesNumbered(int layerId, int firstNumber, int endNumber);
    // Takes the layer's shapes off the map (ShapeStore::TakeLayer), out of the selection too,
    // to be put back with PutBackShapes (selected ones selected again) or let go.
    std::vector<std::unique_ptr<TNShape>> TakeLayerShapes(int layerId);
    void PutBackShapes(std::vector<std::unique_ptr<TNShape>> shapes, std::uint64_t renumberings);
    // Removes a layer that holds no shape (one made for an import that was taken back);
    // false, and nothing changes, when it holds shapes or does not exist.
    bool RemoveEmptyLayer(int layerId);
    void DeleteShape(int shapeNumber);
    void DeleteSelected();
    void DeleteSelectedShapes();
    void CancelDrawing();

    TNShape* ShapeById(int shapeNumber) const { return store_.Find(shapeNumber); }
    // Tell the canvas that a shape got through ShapeById was changed directly; its box is
    // worked out again from its points.
    void ShapeChanged(int shapeNumber);
    int HitTestAt(double x, double y);
    int HitTest(double x, double y) { return HitTestAt(x, y); }
    int HitTestLayer(double x, double y, double tolerancePixels, int layerId);
    int FindNearestLine(double x, double y, double tolerancePixels) const;

    std::vector<int> GetShapeNumbers() const;
    std::vector<int> GetLayerShapeNumbers(int layerId) const;
    bool GetLineEnds(int shapeNumber, double& x1, double& y1, double& x2, double& y2) const;
    bool GetPointXY(int shapeNumber, double& x, double& y) const;
    bool GetText(int shapeNumber, double& x, double& y, std::string& text) const;
    int GetPolylineCount(int shapeNumber) const;
    double GetPolylineX(int shapeNumber, int index) const;
    double GetPolylineY(int shapeNumber, int index) const;

    short GetShapeType(int n) const;
    int GetShapePenWidth(int n) const;
    void SetShapePenWidth(int n, int width);
    TColor GetShapePenColor(int n) const;
    void SetShapePenColor(int n, TColor color);
    int GetShapePenStyle(int n) const;
    void SetShapePenStyle(int n, int style);
    TColor GetShapeBrushColor(int n) const;
    void SetShapeBrushColor(int n, TColor color);
    std::uint8_t GetShapeBrushStyle(int n) const;
    void SetShapeBrushStyle(int n, std::uint8_t style);
    int GetShapeUserData(int n) const;
    void SetShapeUserData(int n, int data);
    int GetShapeLayer(int n) const;
    int GetShapeLayerId(int n) const { return GetShapeLayer(n); }
    void SetShapeLayer(int n, int layerId);
    bool GetShapeSelected(int n) const;
    std::string GetShapeTag(int n) const;
    void SetShapeTag(int n, const std::string& tag);
    std::string GetShapeUserText(int n) const;
    void SetShapeUserText(int n, const std::string& text);
    int GetShapeUserValue(int n) const;
    void SetShapeUserValue(int n, int value);
    int GetTextHAlign(int n) const;
    void SetTextHAlign(int n, int align);
    int GetTextVAlign(int n) const;
    void SetTextVAlign(int n, int align);
    int GetPointSize(int n) const;
    void SetPointSize(int n, int size);

    void BringToFront(int n);
    void SendToBack(int n);
    void SetShapeOrder(int n, int direction);
    void MoveShape(int n, double dx, double dy);
    void ScaleShape(int n, double cx, double cy, double sx, double sy);
    void RotateShape(int n, double degrees, double cx, double cy);
    void MirrorShape(int n, int axis, double cx, double cy);
    void MoveSelected(double dx, double dy);
    void ReassignLayerShapes(int fromLayerId, int toLayerId, int mode);
    void SetPolylineVertex(int n, int index, double x, double y);
    void InsertPolylineVertex(int n, int index, double x, double y);
    void DeletePolylineVertex(int n, int index);

    // ---- Selection ----
    const std::vector<int>& Selection() const { return selection_; }
    void SelectShape(int n, bool addToSelection);
    void DeselectShape(int n);
    void SelectAll();
    void ClearSelection();
    void SelectLayerShapes(int layerId, bool addToSelection);
    void DeselectLayerShapes(int layerId);
    int GetSelectionCount() const { return static_cast<int>(selection_.size()); }
    std::vector<int> GetSelectionArray() const { return selection_; }

    // ---- Main-window operations ----
    std::vector<TNPoint2> GetRouteVertices() const;
    static bool PointInPolygon(double x, double y, const TNPolygon& polygon);
    void SelectInPolygon(const TNPolygon& polygon, const std::vector<int>& layerIds);
    void SelectAllInPolygon(const TNPolygon& polygon);
    void SelectLayers(const std::vector<int>& layerIds);
    void ClearSelectionFlags();
    int CountSelected() const;
    std::vector<std::vector<TNPoint2>> GetSelectedVertexLists() const;
    void SetAllPenWidths(int width);
    void SetNumericTextsVisible(bool visible);
    void RemoveSelectedShapes();

    // ---- View ----
    void WorldToScreen(double x, double y, int& px, int& py) const;
    void ScreenToWorld(int px, int py, double& x, double& y) const;
    int WorldXToScreen(double x) const;
    int WorldYToScreen(double y) const;
    double GetWorldWidth() const { return ViewRight - ViewLeft; }
    double GetWorldHeight() const { return ViewTop - ViewBottom; }
    void SetWorldWindow(double left, double top, double right, double bottom);
    void CenterOn(double x, double y);
    void Pan(double dx, double dy);
    void ZoomAt(double reserved, double delta, double x, double y);
    void ZoomExtents();
    void SetRotation(double degrees);
    double GetRotation() const { return Rotation; }
    void SetRotationCenter(double x, double y);
    void ClearRotationCenter();
    void BeginInteractivePhase();
    void InteractiveTimerTimer();
    // Whether a shape's layer is left out as dense in the current interactive phase.
    bool IsDenseSkipped(int layerId) const;

    // ---- Repaint convention ----
    void Redraw();
    void Update() { Redraw(); }
    // Asynchronous repaint request; the widget maps it to QWidget::update().
    virtual void Invalidate() { ++invalidateCount_; }
    // Immediate repaint; the widget maps it to QWidget::repaint().
    virtual void Repaint() { Invalidate(); }
    int InvalidateCount() const { return invalidateCount_; }
    // Shapes appended since the cached picture was last drawn that the painter may draw
    // onto it without a rebuild (they lie on top of everything in it). Cleared by a rebuild.
    const std::vector<int>& PendingTail() const { return pendingTail_; }
    void ClearPendingTail() { pendingTail_.clear(); }

    // ---- Overlays ----
    bool Measuring = false;
    double MeasureOriginX = 0, MeasureOriginY = 0, MeasureX = 0, MeasureY = 0;
    double MeasureDistance = 0, MeasureBearing = 0;
    bool ShowValueLabels = true;
    double ValueLabelSpacing = 10.0;
    std::string ValueLabelFontName = "Arial";
    int ValueLabelFontSize = 12;
    TColor ValueLabelColor = 0;
    double Depth1 = 0, Depth2 = 0;
    bool ShowDepths = false;
    double Speed = 0;
    bool ShowSpeed = false;
    int DepthOverlayCorner = 0;
    int StatusBoxCorner = 0;
    bool StatusTextPlain = true;
    // Navigation state and display settings the main window and settings window write.
    std::string StatusLineText;
    bool FixInvalid = false;
    // Without a fix, StatusLineText says why in words of its own (a silent receiver and for
    // how long): the banner shows it instead of its general words.
    bool StatusLineSaysWhyNoFix = false;
    int FixQuality = 0;
    int EventLabelFontSize = 12;
    TColor EventLabelColor = 0x0000FF;
    int OverlayFontSize = 40;
    TColor OverlayDepthColor = 0;
    TColor OverlaySpeedColor = 0;

    void AddValueLabel(double x, double y, double value);
    void ClearValueLabels();
    const std::vector<TNValueLabel>& GetValueLabels() const { return valueLabels_; }
    // Changes whenever the value label list changes other than by labels appended at its end
    // (cleared, its oldest dropped) and at every SetValueLabelStyle: while it stays the same,
    // the labels a painter has drawn are still the list's first ones, and those past them
    // are the new ones.
    std::uint64_t ValueLabelRevision() const { return valueLabelRevision_; }
    void SetValueLabelStyle(bool show, double spacing, const std::string& fontName, int fontSize, TColor color);
    void AddMarker(double x, double y, int number);
    void ClearMarkers();
    const std::vector<TNMarker>& Markers() const { return markers_; }
    void SetDepths(double depth1, double depth2, bool show);
    void SetSpeed(double speed, bool show);
    void CycleDepthOverlayCorner();
    void CycleStatusBoxCorner();
    void SetStatusTextPlain(bool plain);
    void StartMeasure(double x, double y);
    void UpdateMeasure(double x, double y, double distance, double bearing);
    void EndMeasure();
    // The text the status box shows (empty: no box).
    std::string StatusBoxText() const;
    std::uint32_t SelectionHash() const;

    // ---- Input ----
    bool DrawingActive = false;
    bool AnchorPlaced = false;
    // A left press to be taken as closing something open rather than as a map click. Ending a
    // drawing never sets it: nothing opens there, and the press after it is the surveyor's next
    // shape.
    bool IgnoreNextLeftPress = false;
    double AnchorX = 0, AnchorY = 0, CursorX = 0, CursorY = 0;
    bool Panning = false;
    bool DynamicZooming = false;
    int DragX = 0, DragY = 0;
    double MouseDownX = 0, MouseDownY = 0;
    const TNPolyline* PendingPolyline() const { return pendingPolyline_.get(); }

    // Pixel coordinates; button and shift as the event codes.
    void MouseDown(short button, short shift, int px, int py);
    void MouseMove(short shift, int px, int py);
    void MouseUp(short button, short shift, int px, int py);
    void KeyDown(int key, short shift);
    void MouseWheel(int delta, int px, int py);

protected:
    // Hooks for the widget.
    virtual void SetCursorShape(CanvasCursor) {}
    // Restarts the 220 ms interactive timer; false when there is none.
    virtual bool RestartInteractiveTimer() { interactiveTimerRunning_ = true; return true; }
    virtual void StopInteractiveTimer() { interactiveTimerRunning_ = false; }

public:
    bool InteractiveTimerRunning() const { return interactiveTimerRunning_; }

private:
    void MarkDirty();
    // After a change to one shape: rebuild for ordinary layers, a repaint for live ones.
    void Touched(const TNShape* shape);
    void Appended(TNShape* shape);
    int AddShape(std::unique_ptr<TNShape> shape, int layerId, bool brush, bool penStyle);
    int ValidLayerOrDefault(int layerId);
    bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }
    void RemoveFromSelection(int number);
    void ClearSelectionInternal();
    void StartDrawing(double wx, double wy);
    void EndDrawingByRightButton(double wx, double wy);
    void LeftPress(short shift, double wx, double wy);

    void NoteStyle(const TNShape& s);
    void ForgetUniformStyle(int layerId);

    int width_ = 400, height_ = 300;
    // Per layer, the pen colour and width every one of its shapes is known to have.
    std::unordered_map<int, TColor> uniformColor_;
    std::unordered_map<int, int> uniformWidth_;
    std::vector<TNLayer> layers_;
    int nextLayerId_ = 0;
    std::vector<TNTextStyle> textStyles_;
    ShapeStore store_;
    int nextShapeNumber_ = 1;
    std::vector<int> selection_;
    std::vector<int> pendingTail_;
    std::vector<TNValueLabel> valueLabels_;
    std::uint64_t valueLabelRevision_ = 0;
    std::vector<TNMarker> markers_;
    std::unique_ptr<TNPolyline> pendingPolyline_;
    std::vector<TNShape*> hitScratch_;
    int invalidateCount_ = 0;
    bool interactiveTimerRunning_ = false;
    std::thread::id owner_;
};

}  // namespace nvs
