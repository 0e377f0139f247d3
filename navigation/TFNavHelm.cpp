// The helmsman view: its window, map, timer, context menu and options, the drawing of each
// tick (navigation/HelmDrawing), the own track mirrored onto its map, and the main map's
// following of an extra vessel.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "canvas/NorvikCanvas.h"
#include "foundation/ExtraVessel.h"
#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "navigation/MapFollow.h"
#include "tools/NavigationHooks.h"
#include "tools/TFShape.h"

namespace {

// Keeps a second map beside the main one, showing the same runlines, boats and own track to a
// helmsman. The window is built once, and from then on a timer drives it: each tick gathers the
// current fix, heading, sizes and extra vessels into input structures and hands them to helmMap_,
// so new positions need no call into the view. Menu commands change a few shared flags, chiefly
// HelmFollow, HelmHeadUp and HelmFollowTarget, which the next tick reads. HelmFollowTarget is -1
// for no choice, 0 for the own boat and i + 1 for ExtraVessels[i]. Track pieces arrive separately,
// through MirrorTrackOnHelm, and only while the window is visible.
constexpr const char* kSection = "HELMSMAN";
// Hiding and clearing the tracks look layers up by these names, while MirrorTrackOnHelm creates
// them under nvs::TrackLayerName. The two sets have to agree: a layer missing here would be
// neither hidden nor cleared.
constexpr const char* kTrackLayers[] = {"track_fix", "track_float", "track_nofix"};
// Range circles, arrows and corridors beyond this many metres are typing slips, not boats.
constexpr double kLargestSize = nvs::kLargestSymbolSize;
constexpr int kMostCircles = nvs::kMostRangeCircles;

// Right-button measuring and the context menu on the helm map: pixel events of the map widget.
class HelmMouse : public QObject {
public:
    HelmMouse(TFNav* nav, QObject* parent) : QObject(parent), nav_(nav) {}

protected:
    // Tells a right click, which opens the menu, from a right drag, which measures. It returns
    // false on every path, so the canvas still gets each event after the filter and can report the
    // world position of the same press through OnWorldMouseDown.
    bool eventFilter(QObject* watched, QEvent* event) override {
        TNorvikCanvas* map = nav_->HelmCanvas;
        if (watched != map) return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (type == QEvent::MouseButtonPress && e->button() == Qt::RightButton) {
            nav_->HelmRightDownX = p.x();
            nav_->HelmRightDownY = p.y();
        } else if (type == QEvent::MouseMove && (e->buttons() & Qt::RightButton) && !nav_->HelmRightDragging) {
            const int dx = p.x() - nav_->HelmRightDownX, dy = p.y() - nav_->HelmRightDownY;
            // A small tremor of the hand must still count as a click. With whole pixels, 4 across
            // and 0 down gives 16 and stays a click; 4 across and 1 down gives 17 and starts
            // measuring.
            if (dx * dx + dy * dy >= 17) {
                nav_->HelmRightDragging = true;
                nav_->HelmMeasuring = true;
                // The measurement starts from the world point of the press, not from where the
                // threshold was crossed, so the first few pixels of the drag are part of the
                // distance.
                map->StartMeasure(nav_->HelmRightDownWorldX, nav_->HelmRightDownWorldY);
            }
        } else if (type == QEvent::MouseButtonRelease && e->button() == Qt::RightButton) {
            // Either flag means a drag took place, so the release ends the measurement and no menu
            // appears. HelmMeasuring is cleared before EndMeasure, so OnWorldMouseMove stops
            // updating the measurement from here on.
            if (nav_->HelmRightDragging || nav_->HelmMeasuring) {
                nav_->HelmMeasuring = false;
                map->EndMeasure();
            } else if (nav_->HelmPopupMenu != nullptr) {
                nav_->HelmPopupMenuPopup();
                nav_->HelmPopupMenu->popup(map->mapToGlobal(p));
            }
            nav_->HelmRightDragging = false;
        }
        return false;
    }

private:
    TFNav* nav_;
};

}  // namespace

void TFNav::BindHelm() {
    using H = nvs::NavigationHooks;
    // Empty once this window is gone (the tool windows may outlive it at shut-down).
    H::MainMap = [this]() -> nvs::CanvasModel* { return FNav == this ? fcad : nullptr; };
    // Returns false both before the helm map has been made and when it has no layer of that name,
    // so the caller can tell that nothing was coloured. Repainting is left to the separate hook
    // below.
    H::SetHelmLayerColor = [this](const std::string& layer, unsigned color) {
        const int id = HelmCanvas ? HelmCanvas->FindLayer(layer) : -1;
        if (id < 0) return false;
        HelmCanvas->SetLayerColor(id, color);
        return true;
    };
    H::RepaintHelmMap = [this] {
        if (HelmCanvas) HelmCanvas->Repaint();
    };
}

void TFNav::CreateHelmsmanWindow() {
    // Made once: every control below is connected here and nowhere else, so opening the
    // window again never binds a handler twice.
    if (HelmForm != nullptr) return;
    // The Qt::Window flag makes this a top-level window although it has a parent; the parent still
    // owns it and deletes it with the main window.
    HelmForm = new QWidget(this, Qt::Window | Qt::WindowStaysOnTopHint);
    HelmForm->setObjectName(QStringLiteral("HelmForm"));
    HelmForm->setWindowTitle(QStringLiteral("Helmsman"));
    HelmForm->resize(1000, 760);
    // Centred on the screen where that leaves the main window's controls and boat in sight.
    nvs::SetFirstPlacement(HelmForm, nvs::FirstPlacement::Centred);
    auto* layout = new QVBoxLayout(HelmForm);
    layout->setContentsMargins(0, 0, 0, 0);
    HelmCanvas = new TNorvikCanvas(HelmForm);
    HelmCanvas->setObjectName(QStringLiteral("HelmCanvas"));
    layout->addWidget(HelmCanvas);
    HelmCanvas->SetBackgroundColor(fcad ? fcad->BackgroundColor : 0xFFFFFF);
    HelmCanvas->DrawMode = -2;
    // HelmMouse below starts and ends the measuring for this map, so the canvas's own handling of
    // the right button is switched off.
    HelmCanvas->RightButtonMeasure = false;
    HelmCanvas->OverlayFontSize = nvs::OverlayFontSize;
    HelmRightDragging = false;
    HelmMeasuring = false;
    // Supplies the world half of a right press; HelmMouse stores the pixel half. The pixels decide
    // whether it is a drag, and the world point anchors the measurement.
    HelmCanvas->OnWorldMouseDown = [this](nvs::CanvasModel&, short button, short, short, double x, double y) {
        if (button != nvs::ButtonRight) return;
        HelmRightDownWorldX = x;
        HelmRightDownWorldY = y;
        HelmRightDragging = false;
    };
    HelmCanvas->OnWorldMouseMove = [this](nvs::CanvasModel&, short, double x, double y, double, double) {
        if (!HelmMeasuring) return;
        const double dx = x - HelmRightDownWorldX, dy = y - HelmRightDownWorldY;
        double bearing = 0;
        if (dx != 0 || dy != 0) {
            // The arguments are east first, then north, so the angle runs clockwise from grid
            // north. For dx = -10 and dy = 10 atan2 gives -45 degrees, which becomes 315, at a
            // distance of about 14.1. With no displacement the bearing stays 0.
            bearing = std::atan2(dx, dy) * 180.0 / M_PI;
            if (bearing < 0) bearing += 360.0;
        }
        HelmCanvas->UpdateMeasure(x, y, std::sqrt(dx * dx + dy * dy), bearing);
    };
    auto* helmMouse = new HelmMouse(this, HelmCanvas);
    helmMouse->setObjectName(QStringLiteral("HelmMouseFilter"));
    HelmCanvas->installEventFilter(helmMouse);

    HelmPopupMenu = new QMenu(HelmForm);
    HelmPopupMenu->setObjectName(QStringLiteral("HelmPopupMenu"));
    // Items created with an empty text change their wording with the state; HelmPopupMenuPopup
    // fills them in at the end of this method and again whenever the menu opens.
    HelmFollowItem = HelmPopupMenu->addAction(QString());
    HelmHeadUpItem = HelmPopupMenu->addAction(QString());
    HelmGridItem = HelmPopupMenu->addAction(QStringLiteral("Show Grid"));
    HelmRunlineThickItem = HelmPopupMenu->addAction(QString());
    HelmPopupMenu->addSeparator();
    // An action group is exclusive by default, so checking one centring target unchecks the
    // others.
    auto* targets = new QActionGroup(HelmPopupMenu);
    HelmCenterOnMainVesselItem = HelmPopupMenu->addAction(QStringLiteral("Center on Main Vessel"));
    HelmCenterOnMainVesselItem->setCheckable(true);
    targets->addAction(HelmCenterOnMainVesselItem);
    // Three numberings meet here. For i = 0 the menu says "Vessel 2", because the own boat is the
    // first; the follow target is 1, because 0 is the own boat; and the data sits in
    // ExtraVessels[0].
    for (int i = 0; i < 3; ++i) {
        QAction* a = HelmPopupMenu->addAction(QStringLiteral("Center on Vessel %1").arg(i + 2));
        a->setCheckable(true);
        a->setData(i + 1);
        targets->addAction(a);
        HelmCenterOnVesselItems[i] = a;
        connect(a, &QAction::triggered, this, [this, i] { HelmCenterOnVesselClick(i + 1); });
    }
    HelmPopupMenu->addSeparator();
    HelmTracklinesItem = HelmPopupMenu->addAction(QString());
    // Qt takes a single ampersand in a menu text as a shortcut mark; the doubled one shows as one
    // plain ampersand.
    HelmClearTracksItem = HelmPopupMenu->addAction(QStringLiteral("Clear Tracks && Start Over"));
    connect(HelmPopupMenu, &QMenu::aboutToShow, this, &TFNav::HelmPopupMenuPopup);
    connect(HelmFollowItem, &QAction::triggered, this, &TFNav::HelmFollowClick);
    connect(HelmHeadUpItem, &QAction::triggered, this, &TFNav::HelmHeadUpClick);
    connect(HelmGridItem, &QAction::triggered, this, &TFNav::HelmGridClick);
    connect(HelmRunlineThickItem, &QAction::triggered, this, &TFNav::HelmRunlineThickClick);
    connect(HelmCenterOnMainVesselItem, &QAction::triggered, this, &TFNav::HelmCenterOnMainVesselClick);
    connect(HelmTracklinesItem, &QAction::triggered, this, &TFNav::HelmTracklinesClick);
    connect(HelmClearTracksItem, &QAction::triggered, this, &TFNav::HelmClearTracksClick);

    HelmTimer = new QTimer(HelmForm);
    HelmTimer->setObjectName(QStringLiteral("HelmTimer"));
    // Five ticks a second. The timer is only set up here; the methods that show the window start
    // it, and the toggle stops it on hiding.
    HelmTimer->setInterval(200);
    connect(HelmTimer, &QTimer::timeout, this, &TFNav::HelmTimerTimer);

    // Comes after the canvas and the menu are made: the stored grid choice is written straight
    // onto the canvas and would be lost without one, and the menu texts refreshed next depend on
    // the loaded options.
    LoadHelmsmanSettings();
    HelmPopupMenuPopup();
}

// The full opening: it takes the runlines selected on the main map now and copies that map over
// before showing the window. It may be called while the window is already open, which then
// refreshes the copy and brings the window to the front.
void TFNav::HelsmanWindow1Click() {
    CreateHelmsmanWindow();
    if (fcad) HelmRunlines = fcad->GetSelectedVertexLists();
    CloneCanvasToHelm(false);
    HelmTimer->start();
    nvs::RestorePlaceAndSize(HelmForm);
    HelmForm->show();
    HelmForm->raise();
    HelmForm->activateWindow();
}

// Only the first use goes through the full opening. After that it hides or shows the existing
// window, without reading the main map's selection again or making a new copy of the map.
void TFNav::HelmsmanWindowToggleClick() {
    if (HelmForm == nullptr) {
        HelsmanWindow1Click();
        return;
    }
    if (HelmForm->isVisible()) {
        HelmTimer->stop();
        HelmForm->hide();
    } else {
        HelmTimer->start();
        nvs::RestorePlaceAndSize(HelmForm);
        HelmForm->show();
        HelmForm->raise();
        HelmForm->activateWindow();
    }
}

void TFNav::SelectRunlineHereClick() {
    if (fcad == nullptr) return;
    // The search runs before the old selection is cleared, so a click that finds no line leaves
    // both the selection and HelmRunlines as they were.
    const int n = fcad->FindNearestLine(RightDownWorldX, RightDownWorldY, 25);
    if (n < 0) {
        if (panels_.size() >= 3) SetStatusPanelText(2, QStringLiteral("No runline near the click point"));
        return;
    }
    fcad->ClearSelection();
    fcad->SelectShape(n, false);
    fcad->Invalidate();
    // Stored even while the helmsman window is closed; the map copy is renewed only if the window
    // is visible, since a full opening makes its own.
    HelmRunlines = fcad->GetSelectedVertexLists();
    if (HelmForm != nullptr && HelmForm->isVisible()) CloneCanvasToHelm(true);
    if (panels_.size() >= 3) SetStatusPanelText(2, QStringLiteral("Runline selected"));
}

// Everything drawn is read afresh on each tick, so a changed option, size or position shows within
// one interval. A hidden window costs nothing but the test.
void TFNav::HelmTimerTimer() {
    if (HelmForm == nullptr || !HelmForm->isVisible() || HelmCanvas == nullptr) return;
    DrawHelmRunlineCorridor();
    DrawHelmVessels();
    // The speed as the main map shows it: only while it is current.
    HelmCanvas->SetSpeed(fcad != nullptr ? fcad->Speed : 0, fcad != nullptr && fcad->ShowSpeed);
    // The corridor and the vessels lie on live layers and the view marks the picture for a
    // rebuild itself when it moves; a repaint shows the rest.
    HelmCanvas->Invalidate();
}

void TFNav::LoadHelmsmanSettings() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // Each member's present value is also its default, so a key missing from the settings leaves
    // the option as it was.
    HelmFollow = ini.ReadBool(kSection, "Follow", HelmFollow);
    HelmHeadUp = ini.ReadBool(kSection, "HeadUp", HelmHeadUp);
    HelmRunlineThick = ini.ReadBool(kSection, "RunlineThick", HelmRunlineThick);
    // Needs HelmFollow already read. Without a stored target, following switched on means the own
    // boat (0), and following switched off means no target yet (-1). The number is not held to a
    // range here; DrawHelmVessels checks it before using it as an index.
    HelmFollowTarget = ini.ReadInteger(kSection, "FollowTarget", HelmFollow ? 0 : -1);
    const bool grid = ini.ReadBool(kSection, "ShowGrid", false);
    if (HelmCanvas) {
        HelmCanvas->ShowGrid = grid;
        if (grid) HelmCanvas->GridColor = fcad ? fcad->GridColor : 0xC0C0C0;
        HelmCanvas->Redraw();
    }
}

void TFNav::SaveHelmsmanSettings() {
    nvs::SettingsBatch batch;
    nvs::IniFile& ini = batch.Ini();
    ini.WriteBool(kSection, "Follow", HelmFollow);
    ini.WriteBool(kSection, "HeadUp", HelmHeadUp);
    ini.WriteBool(kSection, "RunlineThick", HelmRunlineThick);
    ini.WriteInteger(kSection, "FollowTarget", HelmFollowTarget);
    // The grid state lives on the canvas and not in a member, so without a canvas it is stored as
    // off.
    ini.WriteBool(kSection, "ShowGrid", HelmCanvas != nullptr && HelmCanvas->ShowGrid);
}

void TFNav::DrawHelmRunlineCorridor() {
    if (HelmCanvas == nullptr || fcad == nullptr) return;
    // The vessel geometry's radius in force; a field being typed is not yet a radius.
    double w = FShape != nullptr ? FShape->SymbolSizes().FirstRadius : 0.0;
    // Written as "not greater than zero" so that NaN is caught too. The width comes from the
    // geometry window, else from the settings, else is 10: a stored -5 or infinity gives 10, and a
    // finite but huge value is cut to kLargestSize. The key's spelling is what finds the stored
    // value and must stay.
    if (!(w > 0)) {
        w = nvs::SettingsFile::Main().Ini().ReadFloat("VESSEL_SHAPE", "Radious of first circle", 10.0);
        if (!(w > 0) || !std::isfinite(w)) w = 10.0;
        w = std::min(w, kLargestSize);
    }
    nvs::HelmCorridorInput in;
    in.runlines = &HelmRunlines;
    in.halfWidth = w;
    in.thick = HelmRunlineThick;
    // A fix counts as missing only when both coordinates are zero; easting 0 with northing 5000 is
    // still a position.
    in.hasFix = !(nvs::FixEasting == 0 && nvs::FixNorthing == 0);
    in.fixX = nvs::FixEasting;
    in.fixY = nvs::FixNorthing;
    in.headingDegrees = GridHeading;
    in.hasHeading = GridHeadingKnown;
    // Each runline keeps the order the boat travels it in until the boat clearly travels it
    // the other way; a new choice of runlines starts afresh.
    in.chainage = &helmChainage_;
    helmMap_.DrawCorridor(*HelmCanvas, in);
}

void TFNav::DrawHelmVessels() {
    if (HelmCanvas == nullptr) return;
    nvs::HelmVesselsInput in;
    in.hasFix = !(nvs::FixEasting == 0 && nvs::FixNorthing == 0);
    in.runlines = &HelmRunlines;
    nvs::HelmVesselSymbol& m = in.main;
    if (FShape != nullptr) {
        // The sizes in force: each within its field's range, so nothing is held to a limit here.
        const nvs::VesselSymbolSizes sizes = FShape->SymbolSizes();
        m.circles.amount = std::clamp(sizes.CircleCount, 0, kMostCircles);
        m.circles.interval = std::min(sizes.CircleInterval, kLargestSize);
        m.circles.radius = std::min(sizes.FirstRadius, kLargestSize);
        m.side = std::min(sizes.SideArrow, kLargestSize);
        m.bow = std::min(sizes.BowArrow, kLargestSize);
    }
    m.centre = {nvs::FixEasting, nvs::FixNorthing};
    m.headingDegrees = GridHeading;
    m.hasHeading = GridHeadingKnown;
    const nvs::RealtimeInputs& inputs = ReadRealtimeInputs();
    const auto width = nvs::LastGoodNumber::Parse(inputs.vesselWidth);
    // The range is tested before the conversion, so only a number that fits is cast, and the
    // fraction is dropped: 3.7 gives 3. Text that is no number, a negative or anything above 100
    // gives 2.
    in.width = width && *width >= 0 && *width <= 100 ? static_cast<int>(*width) : 2;
    // The look the main map gave the boat at its last tick (or at Stop): a fix that has aged
    // is grey with its age on both maps. Before the first tick, the chosen colour.
    in.color = ownFixDrawnTick_ != 0 ? ownLook_.color : inputs.vesselColor;
    // Before the first tick there is no look to copy yet, so the boat counts as current and
    // carries no note.
    in.current = ownFixDrawnTick_ == 0 || ownLook_.current;
    in.note = ownFixDrawnTick_ != 0 ? ownLook_.note : std::string();
    in.mainArrows = fcad != nullptr && HelmFollowTarget == 0;
    in.extraArrows = fcad != nullptr;
    in.follow = HelmFollow;
    in.headUp = HelmHeadUp;

    // A boat stands on the helm map while the main map draws it: an aged fix, or one left
    // from before Stop, stands on neither.
    const auto usable = [this](const nvs::ExtraVessel& v) {
        // The index is worked out from the element's address, so v must be a reference into
        // ExtraVessels itself; a copy would give a meaningless index. The size test also covers a
        // drawn-flags list shorter than the vessel list.
        const size_t i = static_cast<size_t>(&v - nvs::ExtraVessels.data());
        return v.Enabled && v.HasPosition && !(v.Easting == 0 && v.Northing == 0) && i < extraSymbolDrawn_.size() &&
               extraSymbolDrawn_[i] != 0;
    };
    // The direction the main map draws the boat with: none for a boat that lies still and
    // sends no heading.
    const auto headingOf = [this](size_t i) -> std::optional<double> {
        return ExtraRoad.Size() > i ? ExtraRoad.GridDirection(i, nvs::ExtraVessels[i]) : std::nullopt;
    };
    for (size_t i = 0; i < nvs::ExtraVessels.size(); ++i) {
        const nvs::ExtraVessel& v = nvs::ExtraVessels[i];
        if (!usable(v)) continue;
        nvs::HelmExtraVessel e;
        e.symbol.centre = {v.Easting, v.Northing};
        const std::optional<double> heading = headingOf(i);
        // The 0 only fills the field when the direction is unknown; hasHeading is what keeps it
        // from being read as due north.
        e.symbol.headingDegrees = heading.value_or(0.0);
        e.symbol.hasHeading = heading.has_value();
        e.symbol.bow = v.BArrow;
        e.symbol.side = v.LArrow;
        e.symbol.circles = {v.Radious, v.Interval, ExtraCircleCount(i)};
        e.color = v.Color;
        e.followed = HelmFollowTarget == static_cast<int>(i) + 1;
        in.extras.push_back(e);
    }
    const int t = HelmFollowTarget;
    // Targets -1 and 0, a number past the end of the list and a vessel not drawn at present all
    // skip this block, leaving the target fields at their defaults. The range test must come
    // first, since t - 1 is used as an index.
    if (t >= 1 && t <= static_cast<int>(nvs::ExtraVessels.size()) && usable(nvs::ExtraVessels[static_cast<size_t>(t - 1)])) {
        const nvs::ExtraVessel& v = nvs::ExtraVessels[static_cast<size_t>(t - 1)];
        in.targetIsExtra = true;
        in.target = {v.Easting, v.Northing};
        const std::optional<double> heading = headingOf(static_cast<size_t>(t - 1));
        in.targetHeading = heading.value_or(0.0);
        in.targetHasHeading = heading.has_value();
    }
    helmMap_.DrawVessels(*HelmCanvas, in);
}

void TFNav::MirrorTrackOnHelm(nvs::TrackFixClass c, const nvs::TrackStyle& style, nvs::GridPoint to,
                              nvs::GridPoint from) {
    if (HelmCanvas == nullptr || HelmForm == nullptr || !HelmForm->isVisible()) return;
    const char* name = nvs::TrackLayerName(c);
    if (HelmCanvas->FindLayer(name) < 0) {
        // The current layer is put back after the new one is added, so making a track layer never
        // changes where other drawing goes.
        const int current = HelmCanvas->CurrentLayer;
        const int id = HelmCanvas->AddLayer(name);
        HelmCanvas->CurrentLayer = current;
        if (id < 0) return;
        // A track layer is made with its first piece, which may come after the tracklines were
        // hidden; it then has to start hidden like the rest.
        HelmCanvas->SetLayerVisible(id, HelmTracklinesVisible);
    }
    // The same piece, in the same colour, as on the main map.
    nvs::DrawTrackPiece(*HelmCanvas, c, style, to, from);
}

void TFNav::FollowOnMainMap(double trackedX, double trackedY) {
    // The boat and the tracks are drawn over the cached picture; the picture is rebuilt only
    // when following has to move the view (the followed vessel left the view's margin).
    if (fcad == nullptr || !FollowVessel) return;
    // CenterTarget belongs to the main map and is independent of HelmFollowTarget, though numbered
    // alike: 0 or less follows the tracked point passed in, and 2 follows ExtraVessels[1]. A
    // number past the list leaves the view where it is.
    if (CenterTarget <= 0) {
        nvs::FollowPoint(*fcad, trackedX, trackedY);
        return;
    }
    if (CenterTarget <= static_cast<int>(nvs::ExtraVessels.size())) {
        nvs::ExtraVessel& v = nvs::ExtraVessels[static_cast<size_t>(CenterTarget - 1)];
        // The grid position is brought up to date before it is used. The conditions are then
        // tested again, because the vessel is passed to the projection and its state is only known
        // afterwards.
        if (v.Enabled && v.HasPosition) ProjectExtraVessel(v);
        if (v.Enabled && v.HasPosition && v.FixValid && !(v.Easting == 0 && v.Northing == 0))
            nvs::FollowPoint(*fcad, v.Easting, v.Northing);
    }
}

// Derives texts, ticks and enabled states from the current options and changes none of them, so it
// can be called at any time, even twice for one opening as on a right click.
void TFNav::HelmPopupMenuPopup() {
    if (HelmPopupMenu == nullptr) return;
    HelmFollowItem->setText(HelmFollow ? QStringLiteral("Unfollow Vessel") : QStringLiteral("Follow Vessel"));
    HelmHeadUpItem->setText(HelmHeadUp ? QStringLiteral("Up North (standard chart view)")
                                       : QStringLiteral("Vessel Always Look Up"));
    if (HelmCanvas) HelmGridItem->setText(HelmCanvas->ShowGrid ? QStringLiteral("Hide Grid") : QStringLiteral("Show Grid"));
    HelmRunlineThickItem->setText(HelmRunlineThick ? QStringLiteral("Make the runline thin")
                                                   : QStringLiteral("Make the runline thick"));
    HelmCenterOnMainVesselItem->setChecked(HelmFollowTarget == 0);
    for (int i = 0; i < 3; ++i) {
        QAction* a = HelmCenterOnVesselItems[i];
        // The menu has three vessel items whatever the length of the list. An item without a
        // vessel gets the numbered text and is disabled; a vessel that exists but is switched off
        // keeps its name and is disabled too.
        const bool exists = i < static_cast<int>(nvs::ExtraVessels.size());
        const nvs::ExtraVessel* v = exists ? &nvs::ExtraVessels[static_cast<size_t>(i)] : nullptr;
        a->setText(v && !v->Name.empty() ? QStringLiteral("Center on ") + QString::fromStdString(v->Name)
                                         : QStringLiteral("Center on Vessel %1").arg(i + 2));
        a->setEnabled(v != nullptr && v->Enabled);
        a->setChecked(HelmFollowTarget == i + 1);
    }
    HelmTracklinesItem->setText(HelmTracklinesVisible ? QStringLiteral("Hide Tracklines")
                                                      : QStringLiteral("Show Tracklines"));
}

namespace {
// The option commands end the same way: the helm map redrawn, the options stored.
void FinishOption(TFNav* nav) {
    if (nav->HelmCanvas) nav->HelmCanvas->Redraw();
    nav->SaveHelmsmanSettings();
    nav->HelmPopupMenuPopup();
}
}  // namespace

void TFNav::HelmFollowClick() {
    HelmFollow = !HelmFollow;
    // Following needs a target, so -1 becomes the own boat. A target already chosen is kept:
    // unfollowing vessel 3 and following again returns to vessel 3.
    if (HelmFollowTarget < 0) HelmFollowTarget = 0;
    FinishOption(this);
}

void TFNav::HelmHeadUpClick() {
    HelmHeadUp = !HelmHeadUp;
    // Going back to north up undoes the rotation at once. Switching head-up on sets no angle here;
    // the flag reaches the drawing at the next tick.
    if (!HelmHeadUp && HelmCanvas) HelmCanvas->SetRotation(0);
    FinishOption(this);
}

void TFNav::HelmGridClick() {
    if (HelmCanvas) {
        HelmCanvas->ShowGrid = !HelmCanvas->ShowGrid;
        if (HelmCanvas->ShowGrid) HelmCanvas->GridColor = fcad ? fcad->GridColor : 0xC0C0C0;
        HelmCanvas->Redraw();
    }
    FinishOption(this);
}

void TFNav::HelmRunlineThickClick() {
    HelmRunlineThick = !HelmRunlineThick;
    CloneCanvasToHelm(true);
    FinishOption(this);
}

void TFNav::HelmCenterOnMainVesselClick() {
    // Choosing a target also switches following on, so the "Center on" items work even after
    // "Unfollow Vessel".
    HelmFollowTarget = 0;
    HelmFollow = true;
    FinishOption(this);
}

void TFNav::HelmCenterOnVesselClick(int tag) {
    HelmFollowTarget = tag;
    HelmFollow = true;
    FinishOption(this);
}

void TFNav::HelmTracklinesClick() {
    // Does not end in FinishOption, because this choice is not among the stored settings and lasts
    // only for the run. Layers not made yet are skipped here and take the flag when
    // MirrorTrackOnHelm creates them.
    if (HelmCanvas == nullptr) return;
    HelmTracklinesVisible = !HelmTracklinesVisible;
    for (const char* name : kTrackLayers) {
        const int id = HelmCanvas->FindLayer(name);
        if (id >= 0) HelmCanvas->SetLayerVisible(id, HelmTracklinesVisible);
    }
    HelmCanvas->Redraw();
    HelmCanvas->Repaint();
    HelmPopupMenuPopup();
}

void TFNav::HelmClearTracksClick() {
    if (HelmCanvas == nullptr) return;
    for (const char* name : kTrackLayers) {
        const int id = HelmCanvas->FindLayer(name);
        // Only the shapes go; the layers remain, with their visibility, for the pieces that
        // follow.
        if (id >= 0) HelmCanvas->DeleteLayerShapes(id);
    }
    TrackRestart = true;
    if (!HelmTracklinesVisible) {
        // Starting over also brings hidden tracklines back. The flag is false here, so the toggle
        // turns it on and does the redraw and repaint itself, hence the early return.
        HelmTracklinesClick();
        return;
    }
    HelmCanvas->Redraw();
    HelmCanvas->Repaint();
}
