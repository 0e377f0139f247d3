// The main window's reactions to its map: the clicked position in the status bar, the map
// timer paused while a shape is drawn, selection polygons, measuring with the right button,
// the context menu, and the double click on the GNSS status box.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include "canvas/NorvikCanvas.h"
#include "canvas/QtShapePainter.h"
#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "navigation/MapMeasure.h"
#include "foundation/TranslationDictionary.h"
#include "navigation/TFNav.h"
#include "tools/TfRunline1.h"
#include "tools/TNavset.h"
#include "tools/TfRealtime.h"
#include "tools/TfWaterfal.h"

namespace {

// The map's own mouse events reach the main window before the map acts on them.
class CanvasMouseFilter : public QObject {
public:
    // The window becomes the filter's parent, so the filter is deleted with the window at the
    // latest; UnbindCanvasEvents finds it among the window's children and deletes it earlier.
    explicit CanvasMouseFilter(TFNav* window) : QObject(window), window_(window) {}

protected:
    // Hands the map's mouse events to the window's fcadMouse handlers and returns false on every
    // path, so the map still gets the event afterwards. Returning true would stop the map's own
    // drawing, panning and clicks.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (window_->fcad == nullptr || watched != window_->fcad) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double-click event in place of the second press. It is passed on as a press,
        // otherwise the second press would leave the old start point in RightDownX and RightDownY.
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            window_->fcadMouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // A move passes the set of buttons held down, since button() is empty for moves; press
            // and release pass the one button that changed.
            window_->fcadMouseMove(e->buttons(), e->position().toPoint().x(), e->position().toPoint().y());
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            window_->fcadMouseUp(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    TFNav* window_;
};

// A heading is a disabled action without an object name. CanvasPopupMenuPopup recognises headings
// by that missing name, so giving one a name would leave it out of the translation.
QAction* AddMenuHeader(QMenu* menu, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setEnabled(false);
    return a;
}

void AddMenuSeparator(QMenu* menu) { menu->addSeparator(); }

}  // namespace

// Connects the map's callbacks, its double click and the mouse filter to this window, then builds
// the context menu. Without a map it does nothing, so CanvasPopupMenu is not built either, which
// is why fcadMouseUp tests it for null.
void TFNav::BindCanvasEvents() {
    if (fcad == nullptr) return;
    fcad->OnShapeNumberSelected = [this](nvs::CanvasModel&, short type, int n) { fcadShapeNumberSelected(type, n); };
    fcad->OnWorldMouseMove = [this](nvs::CanvasModel&, short shift, double x, double y, double m, double a) {
        fcadWorldMouseMove(shift, x, y, m, a);
    };
    fcad->OnWorldMouseDown = [this](nvs::CanvasModel&, short button, short shift, short action, double x, double y) {
        fcadWorldMouseDown(button, shift, action, x, y);
    };
    // A zoom refused at a limit says why, where the clicks' coordinates are shown.
    fcad->OnZoomLimit = [this](nvs::CanvasModel&, bool zoomIn) {
        // The message goes to panel index 2, so at least three panels must exist; a zoom refused
        // before they are made is not reported.
        if (static_cast<int>(panels_.size()) < 3) return;
        SetStatusPanelText(2, zoomIn ? QStringLiteral("Zoom limit: the map is at its closest (1 mm across)")
                                     : QStringLiteral("Zoom limit: the map is at its widest (100000 km across)"));
    };
    fcad->OnDrawBegin = [this](nvs::CanvasModel&, short type, double x, double y) { fcadDrawBegin(type, x, y); };
    fcad->OnDrawEnd = [this](nvs::CanvasModel&, short type, double x, double y, bool cancelled) {
        if (cancelled) {
            // Escape abandoned the shape: the map timer runs again, nothing else happens.
            fcad->KeepDrawMode = false;
            tMap.start();
            return;
        }
        fcadDrawEnd(type, x, y);
    };
    connect(fcad, &TNorvikCanvas::DoubleClicked, this, &TFNav::fcadDblClick);
    // Measuring with the right button is run by this window's own handlers (fcadMouseMove starts
    // it, fcadMouseUp ends it), so the map's own setting for it is turned off.
    fcad->RightButtonMeasure = false;
    auto* filter = new CanvasMouseFilter(this);
    // UnbindCanvasEvents looks the filter up by exactly this name; change both together.
    filter->setObjectName(QStringLiteral("CanvasMouseFilter"));
    fcad->installEventFilter(filter);
    BuildCanvasPopupMenu();
}

void TFNav::fcadShapeNumberSelected(short shapeType, int shapeNumber) {
    (void)shapeType;
    (void)shapeNumber;
}

// Moves the end of the measuring line to the cursor. It acts after fcadMouseMove has set
// MeasureDragActive and the origin, so moves without a measuring drag cost nothing here.
void TFNav::fcadWorldMouseMove(short shift, double x, double y, double magnitude, double angle) {
    (void)shift;
    (void)magnitude;
    (void)angle;
    if (!nvs::MeasureDragActive || fcad == nullptr) return;
    // fcadMouseUp writes 0 to both origin coordinates when a measure ends, so a 0 in either of
    // them counts as no origin and nothing is drawn.
    if (nvs::MeasureDragOriginX == 0 || nvs::MeasureDragOriginY == 0) return;
    const nvs::MeasureFigures m = nvs::MeasureBetween(nvs::MeasureDragOriginX, nvs::MeasureDragOriginY, x, y);
    fcad->UpdateMeasure(x, y, m.distance, m.bearing);
    // The measuring line is an overlay: a repaint, never a rebuild of the map's picture.
    fcad->Invalidate();
}

// A right press stores its world position, because fcadMouseMove later gets pixels but needs a
// world origin for the measure. Any other button shows the clicked position in the status bar.
void TFNav::fcadWorldMouseDown(short button, short shift, short action, double x, double y) {
    (void)shift;
    (void)action;
    if (button == nvs::ButtonRight) {
        RightDownWorldX = x;
        RightDownWorldY = y;
        RightDragging = false;
        // Leaves before the status text, so a right press does not replace the last clicked
        // position.
        return;
    }
    if (static_cast<int>(panels_.size()) < 3) return;
    const QString text = QStringLiteral("Clicked: E") + QString::fromStdString(nvs::FixedText(x, 2)) +
                         QStringLiteral(", N") + QString::fromStdString(nvs::FixedText(y, 2));
    SetStatusPanelText(2, text);
    // The panel is sized to the text plus 20 pixels at every click, as the length changes with the
    // number of digits in the coordinates.
    SetStatusPanelWidth(2, QFontMetrics(sStatusBar->font()).horizontalAdvance(text) + 20);
}

// Sends the new shape to the user shape layer and stops the map timer. The timer starts again in
// fcadDrawEnd or, when the drawing is cancelled, in the OnDrawEnd callback; an ending that skipped
// both would leave it stopped.
void TFNav::fcadDrawBegin(short shapeType, double x, double y) {
    (void)shapeType;
    (void)x;
    (void)y;
    if (fcad) fcad->CurrentLayer = nvs::UserShapeLayerId;
    tMap.stop();
}

// Turns the route just drawn into a selection: the vertices are copied, the helper layer is
// emptied, the shapes inside are selected and the drawing tool is switched off. With tracks set,
// the three track layers are searched; otherwise the selection covers all layers. The caller must
// have checked fcad for null.
void TFNav::FinishSelectionPolygon(bool tracks) {
    const std::vector<nvs::TNPoint2> route = fcad->GetRouteVertices();
    nvs::TNPolygon polygon;
    polygon.reserve(route.size());
    // The selection polygon is kept in single precision, as the map stores its vertices.
    for (const nvs::TNPoint2& p : route)
        polygon.push_back({static_cast<double>(static_cast<float>(p.x)), static_cast<double>(static_cast<float>(p.y))});
    // The vertices were copied above, so the shapes on this helper layer can go now. A negative id
    // means that the layer does not exist.
    const int poly = fcad->FindLayer("Norvik_SelectPoly");
    if (poly >= 0) fcad->DeleteLayerShapes(poly);
    std::vector<int> layers;
    if (tracks)
        for (const char* name : {"track_fix", "track_nofix", "track_float"}) {
            // A track layer that does not exist is left out, so the list may hold anything from
            // none to three ids.
            const int id = fcad->FindLayer(name);
            if (id >= 0) layers.push_back(id);
        }
    // A track selection needs at least one track layer, and an area needs three vertices. A route
    // of two points therefore selects nothing and leaves the status text as it was.
    if ((!tracks || !layers.empty()) && polygon.size() >= 3) {
        if (tracks)
            fcad->SelectInPolygon(polygon, layers);
        else
            fcad->SelectAllInPolygon(polygon);
        fcad->Invalidate();
        // The count decides the text in panel 0: 12 selected tracks give "12 track(s) selected.
        // Press Delete to remove.", while 0 empties the panel.
        const int n = fcad->CountSelected();
        if (!panels_.empty())
            SetStatusPanelText(0, n > 0 ? QString::number(n) + (tracks ? QStringLiteral(" track(s) selected. Press Delete to remove.")
                                                                       : QStringLiteral(" shape(s) selected. Press Delete to remove."))
                                        : QString());
    }
    // Reached on every path, also when the polygon was too small, so the map does not stay in
    // drawing mode after a selection attempt.
    fcad->DrawMode = 0;
    fcad->CancelDrawing();
}

// Decides what a finished shape was for. A pending selection comes first, tracks before shapes,
// then the open runline window; a shape that fits none of these needs no further step. The order
// matters because type 6 may be a selection polygon as well as a runline route.
void TFNav::fcadDrawEnd(short shapeType, double x, double y) {
    (void)x;
    (void)y;
    if (fcad == nullptr) return;
    fcad->KeepDrawMode = false;
    // Undoes the stop made in fcadDrawBegin before the cases are told apart, so the timer runs
    // again whichever case follows.
    tMap.start();
    if (shapeType == 6 && TrackSelectPending) {
        // The request is used up before the selection runs, so the next polygon of type 6 is an
        // ordinary shape again.
        TrackSelectPending = false;
        FinishSelectionPolygon(true);
    } else if (shapeType == 6 && ShapeSelectPending) {
        ShapeSelectPending = false;
        FinishSelectionPolygon(false);
    }
    else if (fRunline1 != nullptr && fRunline1->isVisible() && (shapeType == 3 || shapeType == 5 || shapeType == 6)) {
        // A route drawn while the runline window is open goes to that window.
        const std::vector<nvs::TNPoint2> route = fcad->GetRouteVertices();
        // A line needs two points; with a shorter route the runline window keeps what it had.
        if (route.size() >= 2) fRunline1->SetRoute(route);
    }
}

// Notes the pixel where the right button went down, from which fcadMouseMove measures the drag.
// The world position of the same press arrives separately in fcadWorldMouseDown, after this call,
// because the filter sees the press before the map does.
void TFNav::fcadMouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::RightButton) return;
    RightDownX = x;
    RightDownY = y;
    RightDragging = false;
    // Seen before the map acts on the press, so a drawing is still in progress here.
    RightPressEndsDrawing = fcad != nullptr && (fcad->DrawingActive || fcad->AnchorPlaced);
}

// Turns a held right button into a measuring drag once the cursor has moved far enough.
// RightDragging then keeps this from running again for the same press, and fcadWorldMouseMove
// updates the line.
void TFNav::fcadMouseMove(Qt::MouseButtons buttons, int x, int y) {
    if (!(buttons & Qt::RightButton) || RightDragging || fcad == nullptr) return;
    // The offsets are signed and counted from the press: pressed at (100, 200) and now at (103,
    // 196), the test gets 3 and -4. Below the limit the press still counts as a click, and its
    // release can open the menu.
    if (!nvs::MeasureDragReached(x - RightDownX, y - RightDownY)) return;
    RightDragging = true;
    nvs::MeasureDragActive = true;
    // The origin is the point of the press, not the point where the limit was passed, so the line
    // starts where the user put the button down.
    nvs::MeasureDragOriginX = RightDownWorldX;
    nvs::MeasureDragOriginY = RightDownWorldY;
    fcad->StartMeasure(RightDownWorldX, RightDownWorldY);
}

// Ends the right button's action in one of two ways: a measuring drag is closed, or a plain click
// opens the context menu. A drag therefore does not open the menu.
void TFNav::fcadMouseUp(Qt::MouseButton button, int x, int y) {
    if (button != Qt::RightButton) return;
    // MeasureDragActive is tested as well, so a measure still ends if another press has cleared
    // RightDragging in the meantime.
    if (RightDragging || nvs::MeasureDragActive) {
        nvs::MeasureDragActive = false;
        if (fcad) fcad->EndMeasure();
        nvs::MeasureDragOriginX = 0;
        nvs::MeasureDragOriginY = 0;
    } else if (CanvasPopupMenu != nullptr && fcad != nullptr && !RightPressEndsDrawing) {
        // The position is relative to the map and must be turned into screen coordinates. popup()
        // returns at once, so the flags below are reset while the menu is still open. A press that
        // ended a drawing does not get here.
        CanvasPopupMenu->popup(fcad->mapToGlobal(QPoint(x, y)));
    }
    RightDragging = false;
    RightPressEndsDrawing = false;
}

// A double click inside the map's status box switches between the full window and the reduced one;
// elsewhere on the map it does nothing. btHideImageIndex holds the state: 1 means the bars are
// hidden and are brought back here, any other value presses the realtime window's own hide button.
void TFNav::fcadDblClick(int x, int y) {
    if (fcad == nullptr || !fcad->StatusBoxContains(x, y) || fRealtime == nullptr) return;
    if (fRealtime->btHideImageIndex == 1) {
        // A loop over a braced list needs one common type, hence the casts of the two tool bars to
        // QWidget.
        for (QWidget* w : {static_cast<QWidget*>(tRealtime), static_cast<QWidget*>(tDraw), pRealtime}) w->show();
        if (Navset) Navset->show();
        menuBar()->setVisible(true);
        fRealtime->btHideImageIndex = 0;
        // The waterfall window comes back only if depth data has been seen.
        if (DepthDataSeen && fWaterfal) fWaterfal->show();
        tShape->show();
    } else {
        fRealtime->btHide->click();
    }
}

// Sets the starting state of the toggles and builds the context menu. Toggle items are made with
// empty captions, because CanvasPopupMenuPopup writes them from the state fields, once at the end
// of this method and again at every opening. The state must therefore be set before that last
// call.
void TFNav::BuildCanvasPopupMenu() {
    MainTracklinesVisible = true;
    MainTracklining = false;
    OtherTracklinesVisible = true;
    OtherTracklining = false;
    // Starts from the shared setting, unlike the fixed starting values above, so the first caption
    // matches what the labels are set to.
    DepthTextsVisible = nvs::ShowDepthLabels;
    RightDragging = false;
    CanvasPopupMenu = new QMenu(this);
    CanvasPopupMenu->setObjectName(QStringLiteral("CanvasPopupMenu"));
    connect(CanvasPopupMenu, &QMenu::aboutToShow, this, &TFNav::CanvasPopupMenuPopup);
    QMenu* m = CanvasPopupMenu;
    // Makes an item with its object name and handler. The name also keeps CanvasPopupMenuPopup
    // from treating the item as a heading.
    auto item = [this, m](const char* name, void (TFNav::*handler)()) {
        QAction* a = m->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    AddMenuHeader(m, QStringLiteral("MAIN VESSEL"));
    MainTracklinesItem = item("MainTracklinesItem", &TFNav::ToggleMainTracklinesClick);
    MainTrackliningItem = item("MainTrackliningItem", &TFNav::ToggleMainTrackliningClick);
    AddMenuSeparator(m);
    AddMenuHeader(m, QStringLiteral("OTHER VESSELS"));
    OtherTracklinesItem = item("OtherTracklinesItem", &TFNav::ToggleOtherTracklinesClick);
    OtherTrackliningItem = item("OtherTrackliningItem", &TFNav::ToggleOtherTrackliningClick);
    AddMenuSeparator(m);
    AddMenuHeader(m, QStringLiteral("OVERLAYS"));
    DepthTextsItem = item("DepthTextsItem", &TFNav::ToggleDepthTextsClick);
    AddMenuSeparator(m);
    AddMenuHeader(m, QStringLiteral("RUNLINES"));
    SelectRunlineHereItem = item("SelectRunlineHereItem", &TFNav::SelectRunlineHereClick);
    SelectRunlineHereItem->setText(QStringLiteral("Select Runline Here"));
    AddMenuSeparator(m);
    AddMenuHeader(m, QStringLiteral("CENTER VIEW ON"));
    CenterOnMainVesselItem = item("CenterOnMainVesselItem", &TFNav::CenterOnMainVesselClick);
    CenterOnMainVesselItem->setText(QStringLiteral("Center on Main Vessel"));
    CenterOnMainVesselItem->setCheckable(true);
    // Vessel 1 is the main vessel, so the extra ones are numbered from 2: i = 0 gives the caption
    // "Center on Vessel 2", the name CenterOnVesselItem1 and the tag 1.
    for (int i = 0; i < 3; ++i) {
        QAction* a = m->addAction(QStringLiteral("Center on Vessel %1").arg(i + 2));
        a->setObjectName(QStringLiteral("CenterOnVesselItem%1").arg(i + 1));
        a->setData(i + 1);  // the tag: the extra vessel at index tag - 1
        a->setCheckable(true);
        // i is captured by value; the loop variable is gone by the time the item is clicked.
        connect(a, &QAction::triggered, this, [this, i] { CenterOnVesselClick(i + 1); });
        CenterOnVesselItems[i] = a;
    }
    AddMenuSeparator(m);
    AddMenuHeader(m, QStringLiteral("WINDOWS"));
    HelmsmanWindowItem = item("HelmsmanWindowItem", &TFNav::HelmsmanWindowToggleClick);
    CanvasPopupMenuPopup();
}

// Brings captions, check marks and enabled states in line with the window's state just before the
// menu is shown. The click handlers change the state fields and leave the menu's items alone, so a
// new menu item with a state has to be refreshed here too.
void TFNav::CanvasPopupMenuPopup() {
    // The captions are set afresh at every opening, so they go through the dictionary here
    // (the language pass only sees the captions of the moment it runs).
    const auto tr = [](const char* english) {
        const QString text = QString::fromLatin1(english);
        return nvs::Translator != nullptr ? nvs::Translator->Translate(text) : text;
    };
    for (QAction* a : CanvasPopupMenu->actions())
        if (!a->isSeparator() && a->objectName().isEmpty() && !a->text().isEmpty())
            a->setText(nvs::Translator != nullptr ? nvs::Translator->Translate(a->text()) : a->text());  // headers
    MainTracklinesItem->setText(MainTracklinesVisible ? tr("Hide Tracklines (main vessel)") : tr("Show Tracklines (main vessel)"));
    MainTrackliningItem->setText(MainTracklining ? tr("Stop Tracklining (main vessel)") : tr("Start Tracklining (main vessel)"));
    OtherTracklinesItem->setText(OtherTracklinesVisible ? tr("Hide Tracklines (other vessels)")
                                                        : tr("Show Tracklines (other vessels)"));
    OtherTrackliningItem->setText(OtherTracklining ? tr("Stop Tracklining (other vessels)")
                                                   : tr("Start Tracklining (other vessels)"));
    DepthTextsItem->setText(DepthTextsVisible ? tr("Hide Texts (depths)") : tr("Show Texts (depths)"));
    SelectRunlineHereItem->setText(tr("Select Runline Here"));
    CenterOnMainVesselItem->setText(tr("Center on Main Vessel"));
    const bool helmShown = HelmForm != nullptr && HelmForm->isVisible();
    HelmsmanWindowItem->setText(helmShown ? tr("Hide Helmsman Window") : tr("Show Helmsman Window"));
    // Qt flips a checkable item by itself when it is clicked, so the mark is set again from the
    // real state. With FollowVessel off, none of the four centre items is marked.
    CenterOnMainVesselItem->setChecked(CenterTarget == 0 && FollowVessel);
    for (int i = 0; i < 3; ++i) {
        QAction* a = CenterOnVesselItems[i];
        // With one extra vessel, i = 0 exists, and the other two items stay visible but disabled
        // as "Center on Vessel 3" and "Center on Vessel 4".
        const bool exists = static_cast<size_t>(i) < nvs::ExtraVessels.size();
        QString caption = tr("Center on Vessel") + QStringLiteral(" %1").arg(i + 2);
        if (exists && !nvs::ExtraVessels[static_cast<size_t>(i)].Name.empty())
            caption = tr("Center on") + QLatin1Char(' ') + QString::fromStdString(nvs::ExtraVessels[static_cast<size_t>(i)].Name);
        a->setText(caption);
        // exists is tested first, which keeps the index inside the list.
        a->setEnabled(exists && nvs::ExtraVessels[static_cast<size_t>(i)].Enabled);
        a->setChecked(CenterTarget == i + 1 && FollowVessel);
    }
}

// Shows or hides the three track layers of the main vessel together. The flag changes even if a
// layer does not exist yet; the menu caption follows at the next opening.
void TFNav::ToggleMainTracklinesClick() {
    if (fcad == nullptr) return;
    MainTracklinesVisible = !MainTracklinesVisible;
    for (const char* name : {"track_fix", "track_float", "track_nofix"}) {
        const int id = fcad->FindLayer(name);
        if (id >= 0) fcad->SetLayerVisible(id, MainTracklinesVisible);
    }
    fcad->Redraw();
}

// Flips the flag and asks for a repaint. No layer changes, so unlike the tracklines toggle it also
// works without a map.
void TFNav::ToggleMainTrackliningClick() {
    MainTracklining = !MainTracklining;
    if (fcad) fcad->Invalidate();
}

void TFNav::ToggleOtherTracklinesClick() {
    if (fcad == nullptr) return;
    OtherTracklinesVisible = !OtherTracklinesVisible;
    for (size_t i = 0; i < nvs::ExtraVessels.size(); ++i) {
        // A negative stored id means the layer is not known yet, so it is looked up by name. Index
        // 0 belongs to vessel 2, hence "track_vessel2".
        int id = nvs::ExtraVessels[i].TrackLayerId;
        if (id < 0) id = fcad->FindLayer("track_vessel" + std::to_string(i + 2));
        if (id >= 0) fcad->SetLayerVisible(id, OtherTracklinesVisible);
    }
    fcad->Redraw();
}

void TFNav::ToggleOtherTrackliningClick() {
    OtherTracklining = !OtherTracklining;
    if (fcad) fcad->Invalidate();
}

// Writes the new state to the shared setting as well, then applies it to both kinds of text on the
// map: the value labels and the numeric texts.
void TFNav::ToggleDepthTextsClick() {
    if (fcad == nullptr) return;
    DepthTextsVisible = !DepthTextsVisible;
    nvs::ShowDepthLabels = DepthTextsVisible;
    fcad->SetValueLabelStyle(DepthTextsVisible, nvs::DepthLabelSpacing, nvs::DepthLabelFontName,
                             nvs::DepthLabelFontSize, nvs::DepthLabelTextColor);
    fcad->SetNumericTextsVisible(DepthTextsVisible);
    fcad->Redraw();
}

// Target 0 stands for the main vessel. The window and the map each keep their own FollowVessel
// flag, so both are set. The marks of the Edit menu pair are changed by hand, as the two items are
// not in an exclusive group.
void TFNav::CenterOnMainVesselClick() {
    CenterTarget = 0;
    FollowVessel = true;
    if (fcad) fcad->FollowVessel = true;
    if (QAction* a = findChild<QAction*>(QStringLiteral("Followvessel1"))) a->setChecked(true);
    if (QAction* a = findChild<QAction*>(QStringLiteral("Donotfollowvessel1"))) a->setChecked(false);
    if (fcad) fcad->Redraw();
}

// The tag is 1 to 3 for the extra vessels. Both marks in the Edit menu are cleared, since the map
// now follows a vessel that neither item stands for.
void TFNav::CenterOnVesselClick(int tag) {
    CenterTarget = tag;
    FollowVessel = true;
    if (fcad) fcad->FollowVessel = true;
    for (const char* name : {"Followvessel1", "Donotfollowvessel1"})
        if (QAction* a = findChild<QAction*>(QString::fromLatin1(name))) a->setChecked(false);
    if (fcad) fcad->Redraw();
}

void TFNav::UnbindCanvasEvents() {
    // The map outlives this window's own destructor body (it goes with the window's children),
    // and its last events must not reach a window that is already half gone.
    if (QObject* filter = findChild<QObject*>(QStringLiteral("CanvasMouseFilter"), Qt::FindDirectChildrenOnly)) {
        // Taken off the map before it is deleted. A second call finds no filter by this name and
        // does nothing.
        if (fcad) fcad->removeEventFilter(filter);
        delete filter;
    }
    // This filter is searched for below the helmsman canvas instead of among the window's direct
    // children.
    if (HelmCanvas != nullptr)
        if (QObject* filter = HelmCanvas->findChild<QObject*>(QStringLiteral("HelmMouseFilter"))) {
            HelmCanvas->removeEventFilter(filter);
            delete filter;
        }
}
