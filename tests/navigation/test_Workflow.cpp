// The surveyor's day around the live boat, through the program started offscreen in a
// temporary home: two extra boats on receivers of their own next to the own receiver, the
// map driven by synthesized mouse input on the real canvas widget (drawing, measuring, the
// context menu, selection polygons), event marks by F12, track clearing by fix class, and the
// project files New, Open, Save and Save As read back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <QDir>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>

#include "support/FinishedField.h"
#include "app/WindowTable.h"
#include "canvas/DrawingFile.h"
#include "canvas/NorvikCanvas.h"
#include "tools/TfSVP.h"
#include "foundation/DecimalText.h"
#include "foundation/GeodesyPeer.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/FileOpenInThisProcess.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "support/TestSupport.h"
#include "tools/TFShape.h"
#include "tools/TfRealtime.h"
#include "tools/TOffsets.h"
#include "support/ProgramFixture.h"

#include <QCheckBox>

namespace {

using nvs::test::FileOpenInThisProcess;

std::string Minutes(double v, bool longitude) { return nvs::test::NmeaMinutes(v, longitude); }

std::string Gga(const char* talker, int second, double lat, double lon, int quality) {
    char time[16];
    std::snprintf(time, sizeof time, "1000%02d.00", second);
    return nvs::test::WithChecksum(std::string(talker) + "GGA," + time + "," + Minutes(lat, false) + ",N," +
                                   Minutes(lon, true) + ",E," + std::to_string(quality) + ",14,0.7,31.250,M,36.800,M,1.0,0001");
}

const char* kGeodetic =
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474\n"
    "Scale_PPM=0\nX_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\n"
    "Z_Shift=0\nCentral_Meridian=27\nReference_Latitude=0\nScale_Factor=0.9996\n"
    "False_Easting=500000\nFalse_Northing=0\n";

QByteArray Settings(const char* extra = "") {
    return QByteArray(extra) +
           "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
           "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\nBaud Rate      =9600\n" NVS_SERIAL_PORT_LINES
           "[SENSOR_FORWARD]\nEnabled=0\n" +
           kGeodetic +
           "[NAVIGATION_SETTINGS]\nTrackDistance=5\nTrackWidth=2\nVesselColor=255\nColorTracklines1=65280\n"
           "ColorTracklines0=16711680\n"
           "[CANVAS]\nPlanWorldLeft=668000\nPlanWorldRight=669000\nPlanWorldTop=4541000\nPlanWorldBottom=4540000\n";
}

// Runs the program's own modal file dialog: picks the file as a user would and accepts.
void AnswerFileDialog(const QString& path) {
    // Waits for the program's dialog to come up (it runs its own event loop), then answers it.
    auto* poll = new QTimer(qApp);
    auto* deadline = new QDeadlineTimer(10000);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            if (deadline->hasExpired()) {
                ADD_FAILURE() << "no file dialog came up";
                poll->stop();
                poll->deleteLater();
                delete deadline;
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        delete deadline;
        // The file chosen in the dialog and confirmed; the dialog's own checks of the choice
        // run (its Open button waits for the folder listing, which a test need not wait for).
        dialog->setDirectory(QFileInfo(path).absolutePath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            ADD_FAILURE() << "the dialog has no file name field";
            dialog->reject();
            return;
        }
        name->setText(QFileInfo(path).fileName());  // typed into the file name field
        QTimer::singleShot(0, [] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                ADD_FAILURE() << "the dialog asked: " << box->text().toStdString();
                box->reject();
            }
        });
        QMetaObject::invokeMethod(dialog, "accept");
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << path.toStdString();
            dialog->reject();
        }
    });
    poll->start(5);
}

class WorkflowProgram : public nvs::test::ProgramFixture {
protected:
    WorkflowProgram() : ProgramFixture("wf") {}
    void TearDown() override {
        ProgramFixture::TearDown();
        nvs::ExtraVessels.clear();
    }
    void Start(const QByteArray& settings) {
        ASSERT_NO_FATAL_FAILURE(LaunchAndShowSettingsOnce(settings));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FNav));
    }

    // Synthesized mouse input on the map widget.
    TNorvikCanvas* Map() const { return FNav->fcad; }
    void Press(Qt::MouseButton b, QPoint at) { QTest::mousePress(Map(), b, {}, at); }
    void Release(Qt::MouseButton b, QPoint at) { QTest::mouseRelease(Map(), b, {}, at); }
    void Click(Qt::MouseButton b, QPoint at) {
        Press(b, at);
        Release(b, at);
    }
    // A move with buttons held (QTest's own move carries no buttons).
    void DragTo(Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(Map()->mapToGlobal(at)), Qt::NoButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(Map(), &e);
    }
    QPointF World(QPoint at) const {
        double x, y;
        Map()->ScreenToWorld(at.x(), at.y(), x, y);
        return {x, y};
    }
    // Picks an item of the open context menu with the mouse.
    void PickMenuItem(QAction* item) {
        QMenu* menu = FNav->CanvasPopupMenu;
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    }
    void OpenMenuAt(QPoint at) {
        Click(Qt::RightButton, at);
        ASSERT_TRUE(QTest::qWaitFor([] { return FNav->CanvasPopupMenu->isVisible(); }));
    }

};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Own receiver and two extra boats, each on its own pseudo-terminal.

TEST_F(WorkflowProgram, ExtraBoatsLoggedDrawnAndReportedOneByOne) {
    nvs::test::PtyPort own(7), alphaPort(11), bravoPort(12);
    ASSERT_TRUE(own.ok() && alphaPort.ok() && bravoPort.ok());
    // "Enabled" stored as a word for one boat and as a number for the other: both open, and
    // the settings window shows both as enabled.
    Start(Settings("[MULTI_VESSEL]\nCount=2\n"
                   "[GPS2]\nEnabled=true\nName=Alpha\nPort=COM11\nBaudRate=9600\nColor=65280\nTrackColor=16711680\n"
                   "[GPS3]\nEnabled=1\nName=Bravo\nPort=COM12\nBaudRate=9600\n"));
    ASSERT_EQ(nvs::ExtraVessels.size(), 2u);
    ASSERT_EQ(FNav->ExtraGPS.size(), 2u);
    EXPECT_TRUE(nvs::ExtraVessels[0].Enabled);
    EXPECT_TRUE(nvs::ExtraVessels[1].Enabled);
    FGPS->show();
    EXPECT_TRUE(FGPS->chkV1En->isChecked());
    EXPECT_TRUE(FGPS->chkV2En->isChecked());
    FGPS->hide();
    for (TNorvikSerialGPS* r : FNav->ExtraGPS) r->IdleInterval = 1500;

    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << FNav->MessageLines.join("\n").toStdString();
    ASSERT_TRUE(FNav->ExtraGPS[0]->Active());
    ASSERT_TRUE(FNav->ExtraGPS[1]->Active());
    const QByteArray started = EventsLog();
    EXPECT_TRUE(started.contains("ExtraGPS Alpha opened on COM11"));
    EXPECT_TRUE(started.contains("ExtraGPS Bravo opened on COM12"));
    const std::string base = nvs::LogFolder + nvs::DateFolderName() + " ";
    const std::string alphaLog = base + "Alpha_GNSS.log", alphaCsv = base + "Alpha Coordinates.csv";
    const std::string bravoLog = base + "Bravo_GNSS.log", bravoCsv = base + "Bravo Coordinates.csv";
    EXPECT_TRUE(FileOpenInThisProcess(alphaLog));
    EXPECT_TRUE(FileOpenInThisProcess(bravoCsv));
    FNav->ToggleOtherTrackliningClick();  // as the context menu's "Start Tracklining (other vessels)"

    // The run: Alpha heads east with a heading, Bravo north with one epoch without a fix.
    struct Sent {
        std::string line;
        bool fix;
        double lat, lon;
        int quality;
    };
    std::vector<Sent> alphaSent, bravoSent;
    double ownLat = 41.0, ownLon = 28.99;
    for (int k = 0; k < 8; ++k) {
        ownLat += 0.00005;
        ASSERT_TRUE(own.Write(Gga("GN", k, ownLat, ownLon, 4) + "\r\n"));
        const double aLat = 41.001, aLon = 28.99 + k * 0.0001;
        const std::string aHdt = nvs::test::WithChecksum("HEHDT,90.0,T");
        const std::string aGga = Gga("GP", k, aLat, aLon, 4);
        alphaSent.push_back({aHdt, false, 0, 0, 0});
        alphaSent.push_back({aGga, true, aLat, aLon, 4});
        ASSERT_TRUE(alphaPort.Write(aHdt + "\r\n" + aGga + "\r\n"));
        const int bq = k == 3 ? 0 : 2;
        const double bLat = 40.999 + k * 0.0001, bLon = 28.99;
        const std::string bGga = Gga("GN", k, bLat, bLon, bq);
        bravoSent.push_back({bGga, bq != 0, bLat, bLon, bq});
        ASSERT_TRUE(bravoPort.Write(bGga + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return nvs::test::ReadAll(QString::fromStdString(alphaLog)).count('\n') == static_cast<int>(alphaSent.size()) &&
                   nvs::test::ReadAll(QString::fromStdString(bravoLog)).count('\n') == static_cast<int>(bravoSent.size()) &&
                   FNav->Position.State().validFixes == k + 1;
        })) << k;
        FNav->tMapTimer();
    }

    // On the map: each boat's symbol and name on its own layer, its track on another.
    TNorvikCanvas* map = Map();
    for (int n : {2, 3}) {
        const int symbol = map->FindLayer("~~Vessel" + std::to_string(n));
        const int track = map->FindLayer("track_vessel" + std::to_string(n));
        ASSERT_GE(symbol, 0);
        ASSERT_GE(track, 0);
        EXPECT_EQ(map->GetLayerShapeNumbers(symbol).size(), 8u) << n;  // 5 lines, 2 circles, the name
        EXPECT_GE(map->GetLayerShapeNumbers(track).size(), 5u) << n;
    }
    const nvs::ExtraVessel& alpha = nvs::ExtraVessels[0];
    const std::vector<int> alphaSymbol = map->GetLayerShapeNumbers(alpha.VesselLayerId);
    double tx, ty;
    std::string name;
    ASSERT_TRUE(map->GetText(alphaSymbol.back(), tx, ty, name));
    EXPECT_EQ(name, "Alpha");
    EXPECT_NEAR(tx, alpha.Easting + alpha.Radious, 1e-6);
    double x1, y1, x2, y2;
    ASSERT_TRUE(map->GetLineEnds(alphaSymbol[0], x1, y1, x2, y2));
    // Bow along the heading of 90 degrees (grid convergence is small here).
    EXPECT_GT(x2 - x1, 95.0);
    EXPECT_EQ(map->GetLayerColor(alpha.TrackLayerId), 16711680u);
    EXPECT_EQ(map->GetLayerColor(alpha.VesselLayerId), 65280u);

    // Silence and loss: Alpha goes quiet, Bravo is unplugged; the own boat runs on.
    bravoPort.CloseMaster();
    ASSERT_TRUE(nvs::test::WaitFor([&] {
        return FNav->MessageLines.contains("ExtraGPS Alpha is idle!") &&
               FNav->MessageLines.filter("ExtraGPS Bravo was lost").size() == 1;
    }, 60000)) << FNav->MessageLines.join("\n").toStdString();
    ownLat += 0.00005;
    ASSERT_TRUE(own.Write(Gga("GN", 20, ownLat, ownLon, 4) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 9; }));
    EXPECT_TRUE(FNav->ZGPS1->Active());
    EXPECT_FALSE(FNav->MessageLines.contains("GPS is idle!"));
    EXPECT_TRUE(EventsLog().contains("ExtraGPS Alpha is idle!"));

    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());
    for (const std::string& f : {alphaLog, alphaCsv, bravoLog, bravoCsv}) EXPECT_FALSE(FileOpenInThisProcess(f)) << f;

    // The files: every sentence in the log as sent, one row per valid fix of that very epoch.
    std::string cctIn;
    for (const std::vector<Sent>* sent : {&alphaSent, &bravoSent})
        for (const Sent& s : *sent)
            if (s.fix) {
                char in[96];
                std::snprintf(in, sizeof in, "%.10f %.10f 0 0\n", s.lon, s.lat);
                cctIn += in;
            }
    const auto peer = nvs::test::RunCct(
        QStringLiteral("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                       "+step +proj=tmerc +lat_0=0 +lon_0=27 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84"),
        cctIn, 4);
    ASSERT_TRUE(peer.ok) << peer.error.toStdString();
    size_t peerRow = 0;
    for (const auto& [log, csv, sent] : {std::tuple{alphaLog, alphaCsv, &alphaSent}, std::tuple{bravoLog, bravoCsv, &bravoSent}}) {
        const QList<QByteArray> lines = nvs::test::ReadAll(QString::fromStdString(log)).split('\n');
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(sent->size()) + 1) << log;
        for (size_t i = 0; i < sent->size(); ++i) {
            EXPECT_EQ(lines[static_cast<qsizetype>(i)].mid(24).toStdString(), (*sent)[i].line + "\r") << log;
            EXPECT_EQ(lines[static_cast<qsizetype>(i)].mid(4, 1), "-");
        }
        const QList<QByteArray> rows = nvs::test::ReadAll(QString::fromStdString(csv)).split('\n');
        ASSERT_GE(rows.size(), 1);
        EXPECT_EQ(rows[0], "DateTime,Latitude,Longitude,Easting,Northing,FixStatus\r");
        qsizetype r = 1;
        for (const Sent& s : *sent) {
            if (!s.fix) continue;
            ASSERT_LT(r, rows.size()) << csv;
            const QList<QByteArray> f = rows[r].trimmed().split(',');
            ASSERT_EQ(f.size(), 6) << rows[r].toStdString();
            EXPECT_NEAR(f[1].toDouble(), s.lat, 1e-8);
            EXPECT_NEAR(f[2].toDouble(), s.lon, 1e-8);
            EXPECT_NEAR(f[3].toDouble(), peer.rows[peerRow][0], 0.011) << csv;
            EXPECT_NEAR(f[4].toDouble(), peer.rows[peerRow][1], 0.011) << csv;
            EXPECT_EQ(f[5].toInt(), s.quality);
            ++r;
            ++peerRow;
        }
        EXPECT_EQ(r + 1, rows.size()) << csv;  // nothing more than those rows (the last piece is empty)
    }
}

// ---------------------------------------------------------------------------------------------
// The map through the mouse.

TEST_F(WorkflowProgram, DrawRouteAndShapeTheMapTimerPausesWhileDrawing) {
    Start(Settings());
    ASSERT_GT(Map()->width(), 200);
    ASSERT_GT(Map()->height(), 150);
    FNav->tMap.start();  // as after the first sentence of a running survey

    // A route on the runline window's route layer, drawn with the polyline tool.
    Map()->CurrentLayer = Map()->AddLayer("Norvik_Route");
    Map()->DrawMode = 5;
    const QPoint pts[] = {{40, 40}, {120, 60}, {180, 130}};
    Click(Qt::LeftButton, pts[0]);
    EXPECT_FALSE(FNav->tMap.isActive());  // paused at the first click
    EXPECT_EQ(Map()->CurrentLayer, nvs::UserShapeLayerId);
    Click(Qt::LeftButton, pts[1]);
    Click(Qt::LeftButton, pts[2]);
    Click(Qt::RightButton, pts[2]);  // finishes the route
    EXPECT_TRUE(FNav->tMap.isActive());
    EXPECT_EQ(Map()->DrawMode, 0);
    const std::vector<nvs::TNPoint2> route = Map()->GetRouteVertices();
    ASSERT_EQ(route.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const QPointF w = World(pts[i]);
        EXPECT_NEAR(route[i].x, w.x(), 0.1);
        EXPECT_NEAR(route[i].y, w.y(), 0.1);
    }
    // The right click that finished the drawing does only that: no context menu on release.
    QApplication::processEvents();
    EXPECT_FALSE(FNav->CanvasPopupMenu->isVisible());

    // The first left click after a drawing only reports the clicked position.
    Click(Qt::LeftButton, {60, 150});
    const QPointF w = World({60, 150});
    EXPECT_EQ(FNav->StatusPanelText(2).toStdString(),
              "Clicked: E" + nvs::FixedText(w.x(), 2) + ", N" + nvs::FixedText(w.y(), 2));
    // A line with the line tool lands on the user's layer.
    Map()->DrawMode = 3;
    Click(Qt::LeftButton, {60, 150});
    Click(Qt::LeftButton, {160, 150});
    Click(Qt::RightButton, {160, 150});
    FNav->CanvasPopupMenu->close();
    const std::vector<int> user = Map()->GetLayerShapeNumbers(nvs::UserShapeLayerId);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(Map()->GetShapeType(user[0]), 3);
}

TEST_F(WorkflowProgram, MeasureWithTheRightButton) {
    Start(Settings());
    const QPoint from{50, 60}, to{210, 140};
    Press(Qt::RightButton, from);
    DragTo(Qt::RightButton, {54, 60});  // 16 squared pixels: still a click
    EXPECT_FALSE(FNav->RightDragging);
    DragTo(Qt::RightButton, {54, 61});  // 17: measuring starts
    EXPECT_TRUE(FNav->RightDragging);
    EXPECT_TRUE(nvs::MeasureDragActive);
    DragTo(Qt::RightButton, to);
    const QPointF a = World(from), b = World(to);
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double bearing = std::atan2(dx, dy) * 180.0 / M_PI;
    if (bearing < 0) bearing += 360.0;
    EXPECT_TRUE(Map()->Measuring);
    EXPECT_NEAR(Map()->MeasureDistance, std::hypot(dx, dy), 1e-6);
    EXPECT_NEAR(Map()->MeasureBearing, bearing, 1e-6);
    EXPECT_GT(Map()->MeasureDistance, 100.0);
    Release(Qt::RightButton, to);
    EXPECT_FALSE(Map()->Measuring);
    EXPECT_FALSE(nvs::MeasureDragActive);
    EXPECT_EQ(nvs::MeasureDragOriginX, 0.0);
    QTest::qWait(50);
    EXPECT_FALSE(FNav->CanvasPopupMenu->isVisible());  // a measurement opens no menu
}

TEST_F(WorkflowProgram, EveryContextMenuItem) {
    Start(Settings("[MULTI_VESSEL]\nCount=2\n[GPS2]\nEnabled=1\nName=Alpha\nPort=COM11\n[GPS3]\nEnabled=0\n"));
    const int fix = Map()->FindLayer("track_fix");
    ASSERT_GE(fix, 0);
    const QPoint at{100, 100};

    OpenMenuAt(at);
    EXPECT_EQ(FNav->MainTracklinesItem->text(), "Hide Tracklines (main vessel)");
    EXPECT_EQ(FNav->MainTrackliningItem->text(), "Start Tracklining (main vessel)");
    EXPECT_EQ(FNav->OtherTracklinesItem->text(), "Hide Tracklines (other vessels)");
    EXPECT_EQ(FNav->OtherTrackliningItem->text(), "Start Tracklining (other vessels)");
    EXPECT_EQ(FNav->CenterOnVesselItems[0]->text(), "Center on Alpha");
    EXPECT_TRUE(FNav->CenterOnVesselItems[0]->isEnabled());
    EXPECT_EQ(FNav->CenterOnVesselItems[1]->text(), "Center on Vessel 3");
    EXPECT_FALSE(FNav->CenterOnVesselItems[1]->isEnabled());  // not enabled
    EXPECT_FALSE(FNav->CenterOnVesselItems[2]->isEnabled());  // no such boat
    EXPECT_TRUE(FNav->CenterOnMainVesselItem->isChecked());
    EXPECT_EQ(FNav->HelmsmanWindowItem->text(), "Show Helmsman Window");
    PickMenuItem(FNav->MainTracklinesItem);
    EXPECT_FALSE(Map()->GetLayerVisible(fix));
    EXPECT_FALSE(Map()->GetLayerVisible(Map()->FindLayer("track_nofix")));

    OpenMenuAt(at);
    EXPECT_EQ(FNav->MainTracklinesItem->text(), "Show Tracklines (main vessel)");
    PickMenuItem(FNav->MainTrackliningItem);
    EXPECT_TRUE(FNav->MainTracklining);

    OpenMenuAt(at);
    EXPECT_EQ(FNav->MainTrackliningItem->text(), "Stop Tracklining (main vessel)");
    const int vesselTrack = Map()->AddLayer("track_vessel2");
    PickMenuItem(FNav->OtherTracklinesItem);
    EXPECT_FALSE(FNav->OtherTracklinesVisible);
    EXPECT_FALSE(Map()->GetLayerVisible(vesselTrack));

    OpenMenuAt(at);
    PickMenuItem(FNav->OtherTrackliningItem);
    EXPECT_TRUE(FNav->OtherTracklining);

    OpenMenuAt(at);
    EXPECT_EQ(FNav->DepthTextsItem->text(), nvs::ShowDepthLabels ? "Hide Texts (depths)" : "Show Texts (depths)");
    const bool before = nvs::ShowDepthLabels;
    PickMenuItem(FNav->DepthTextsItem);
    EXPECT_EQ(nvs::ShowDepthLabels, !before);
    EXPECT_EQ(Map()->ShowValueLabels, !before);

    OpenMenuAt(at);
    PickMenuItem(FNav->CenterOnVesselItems[0]);
    EXPECT_EQ(FNav->CenterTarget, 1);
    EXPECT_TRUE(FNav->FollowVessel);

    OpenMenuAt(at);
    EXPECT_TRUE(FNav->CenterOnVesselItems[0]->isChecked());
    EXPECT_FALSE(FNav->CenterOnMainVesselItem->isChecked());
    PickMenuItem(FNav->CenterOnMainVesselItem);
    EXPECT_EQ(FNav->CenterTarget, 0);

    // "Select Runline Here" uses the point where the menu was opened.
    const QPoint press{140, 70};
    OpenMenuAt(press);
    const QPointF w = World(press);
    EXPECT_DOUBLE_EQ(FNav->RightDownWorldX, w.x());
    EXPECT_DOUBLE_EQ(FNav->RightDownWorldY, w.y());
    PickMenuItem(FNav->SelectRunlineHereItem);
    OpenMenuAt(press);
    PickMenuItem(FNav->HelmsmanWindowItem);
}

TEST_F(WorkflowProgram, DoubleClickOnTheStatusBoxTogglesBareMap) {
    Start(Settings());
    FNav->tMapTimer();  // no fix yet: the status box says so
    ASSERT_FALSE(Map()->StatusBoxText().empty());
    QTest::mouseDClick(Map(), Qt::LeftButton, {}, QPoint(Map()->width() - 20, Map()->height() - 20));
    EXPECT_FALSE(FNav->tDraw->isHidden());  // elsewhere: nothing
    QTest::mouseDClick(Map(), Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_TRUE(FNav->tDraw->isHidden());
    EXPECT_TRUE(FNav->tRealtime->isHidden());
    EXPECT_EQ(fRealtime->btHideImageIndex, 1);
    QTest::mouseDClick(Map(), Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_FALSE(FNav->tDraw->isHidden());
    EXPECT_FALSE(FNav->tShape->isHidden());
    EXPECT_FALSE(FNav->pRealtime->isHidden());
    EXPECT_EQ(fRealtime->btHideImageIndex, 0);
}

TEST_F(WorkflowProgram, F12MarksAnEventAtTheBoat) {
    Start(Settings());
    nvs::FixEasting = 668512.25;
    nvs::FixNorthing = 4540321.5;
    FNav->GridHeading = 87.4;
    // F12 is the main window's Mark Event key: pressed, as a user does, in the active window.
    FNav->activateWindow();
    ASSERT_TRUE(nvs::test::WaitFor([] { return QApplication::activeWindow() == FNav; }));
    Map()->setFocus();
    QTest::keyClick(Map(), Qt::Key_F12);
    QTest::keyClick(Map(), Qt::Key_F12);
    const QByteArray log = EventsLog();
    const qsizetype one = log.indexOf("\r\nEvent No:1,Date & Time:");
    const qsizetype two = log.indexOf("\r\nEvent No:2,Date & Time:");
    ASSERT_GE(one, 0) << log.toStdString();
    ASSERT_GT(two, one);
    const QByteArray first = log.mid(one + 2, two - one - 2);
    EXPECT_TRUE(first.contains(",Easting:668512.25,Northing:4540321.50,True Depth:")) << first.toStdString();
    EXPECT_TRUE(first.endsWith(",Heading:87.40")) << first.toStdString();
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadInteger("EVENTS", "Event Number", 0), 2);
    ASSERT_EQ(Map()->Markers().size(), 2u);
    EXPECT_EQ(Map()->Markers()[1].number, 2);
    EXPECT_DOUBLE_EQ(Map()->Markers()[1].x, 668512.25);
    // Reset: asked first; No keeps the counter, Yes restarts it at 1.
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::No);
    FNav->btEventResetClick();
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadInteger("EVENTS", "Event Number", 0), 2);
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Yes);
    FNav->btEventResetClick();
    QTest::keyClick(Map(), Qt::Key_F12);
    EXPECT_TRUE(EventsLog().contains("Event number was reset."));
    EXPECT_EQ(EventsLog().count("\r\nEvent No:1,"), 2);
}

// Range circles far too many, stored for an extra boat: the map draws as many as the helmsman
// view may have, and the surveyor is told once, not at every tick. Typed for the own boat: the
// field refuses them with its range, and the map draws the circles in force.
TEST_F(WorkflowProgram, RangeCirclesAreBounded) {
    nvs::test::PtyPort own(7), alphaPort(11);
    ASSERT_TRUE(own.ok() && alphaPort.ok());
    Start(Settings("[MULTI_VESSEL]\nCount=1\n"
                   "[GPS2]\nEnabled=1\nName=Alpha\nPort=COM11\nBaudRate=9600\nAmount=2000000\n"));
    ASSERT_EQ(nvs::ExtraVessels.size(), 1u);
    ASSERT_EQ(nvs::ExtraVessels[0].Amount, 2000000);
    nvs::MessageSink::ClearRecorded();
    nvs::test::Finished(FShape->edAmount, "2000000");
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
              QStringList{"Total number of circles: 2000000 is out of range; it takes a whole number from 0 to 100. 2 "
                          "stays in force."});
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << FNav->MessageLines.join("\n").toStdString();
    nvs::MessageSink::ClearRecorded();
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(own.Write(Gga("GN", k, 41.0 + k * 0.00005, 28.99, 4) + "\r\n"));
        ASSERT_TRUE(alphaPort.Write(Gga("GP", k, 41.001, 28.99 + k * 0.0001, 4) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return FNav->Position.State().validFixes == k + 1 && nvs::ExtraVessels[0].HasPosition;
        }, 30000)) << k;
        FNav->tMapTimer();
    }
    const int symbol = Map()->FindLayer("~~Vessel2");
    ASSERT_GE(symbol, 0);
    // Five lines, the bounded circles and the name.
    EXPECT_EQ(Map()->GetLayerShapeNumbers(symbol).size(), 5u + nvs::kMostRangeCircles + 1u);
    const QStringList told = nvs::MessageSink::RecordedTexts().filter("range circles");
    ASSERT_EQ(told.size(), 1) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_EQ(told[0], "Alpha: 2000000 range circles are too many; 100 are drawn.");
    // The own boat.
    const int ownLayer = Map()->FindLayer("~~Norvik Vessel");
    ASSERT_GE(ownLayer, 0);
    size_t ownCircles = 0;
    for (int n : Map()->GetLayerShapeNumbers(ownLayer)) ownCircles += Map()->GetShapeType(n) == nvs::ShapeCircle;
    EXPECT_EQ(ownCircles, 2u);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().filter("circles").filter("Alpha", Qt::CaseSensitive).size() ==
                nvs::MessageSink::RecordedTexts().filter("circles").size())
        << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    FNav->bRealtime->click();
}

// Tracks recorded by the map timer from a scripted run, then cleared by class, selected by a
// polygon drawn with the mouse and deleted.
TEST_F(WorkflowProgram, ClearTracksByClassSelectAndDeleteTracks) {
    nvs::test::PtyPort own(7);
    ASSERT_TRUE(own.ok());
    Start(Settings());
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    FNav->ToggleMainTrackliningClick();
    FNav->ToolButton13Click();  // no follow: the view stays where the test can aim at it
    const int qualities[] = {1, 1, 1, 2, 2, 2, 4, 4, 4, 4};
    double lat = 41.0, lon = 29.0;
    int k = 0;
    for (int q : qualities) {
        lat += 0.00006;  // about 6.7 m per epoch, above the track distance of 5 m
        ASSERT_TRUE(own.Write(Gga("GN", k, lat, lon, q) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == k + 1; }));
        FNav->tMapTimer();
        ++k;
    }
    const auto count = [&](const char* layer) { return Map()->GetLayerShapeNumbers(Map()->FindLayer(layer)).size(); };
    ASSERT_GE(count("track_nofix"), 2u);
    ASSERT_GE(count("track_float"), 2u);
    ASSERT_GE(count("track_fix"), 2u);
    const size_t nofix = count("track_nofix"), fixed = count("track_fix");

    // "Float": the question names the float class; No keeps everything, Yes empties only it.
    nvs::MessageSink::ClearRecorded();
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::No);
    FNav->tbFloatClick();
    EXPECT_GE(count("track_float"), 2u);
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Yes);
    FNav->tbFloatClick();
    EXPECT_EQ(count("track_float"), 0u);
    EXPECT_EQ(count("track_nofix"), nofix);
    EXPECT_EQ(count("track_fix"), fixed);
    const QStringList asked = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith("Float/DGPS tracking points")) << asked[0].toStdString();
    // "Auto" empties the no-fix class and asks about it.
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Yes);
    FNav->tbAutoClick();
    EXPECT_EQ(count("track_nofix"), 0u);
    EXPECT_EQ(count("track_fix"), fixed);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().last().startsWith("Autonomous/NoFix")) << nvs::MessageSink::RecordedTexts().last().toStdString();
    const QByteArray events = EventsLog();
    EXPECT_TRUE(events.contains("Cleared Float/DGPS tracklines"));
    EXPECT_TRUE(events.contains("Cleared NoFix tracklines"));

    // Select the fixed track with a polygon drawn around it, then delete it.
    Map()->ZoomExtents();
    FNav->bSelectTracksClick();
    EXPECT_EQ(FNav->StatusPanelText(0), "Draw polygon to select tracks (right-click to finish)");
    const int w = Map()->width(), h = Map()->height();
    const QPoint corners[] = {{2, 2}, {w - 3, 2}, {w - 3, h - 3}, {2, h - 3}};
    for (const QPoint& c : corners) Click(Qt::LeftButton, c);
    Click(Qt::RightButton, corners[3]);
    FNav->CanvasPopupMenu->close();
    EXPECT_EQ(FNav->StatusPanelText(0).toStdString(),
              std::to_string(fixed) + " track(s) selected. Press Delete to remove.");
    EXPECT_EQ(Map()->GetLayerShapeNumbers(Map()->FindLayer("Norvik_SelectPoly")).size(), 0u);
    EXPECT_EQ(Map()->DrawMode, 0);
    FNav->Deletetracksselected1Click();
    EXPECT_EQ(count("track_fix"), 0u);
    // Deleting again with nothing selected does nothing; "Delete Slected" locks it again.
    FNav->bDelSelectedClick();
    EXPECT_TRUE(FNav->TrackDeleteLocked);
    FNav->bRealtime->click();
}

// The settings file cannot be written (its path is taken by a folder): the mark is still put
// on the map and written to the Events log, the surveyor is told that its number was not
// stored, and the marks of this run keep counting on.
TEST_F(WorkflowProgram, EventMarkKeptWhenItsNumberCannotBeStored) {
    Start(Settings());
    nvs::FixEasting = 668512.25;
    nvs::FixNorthing = 4540321.5;
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));
    nvs::MessageSink::ClearRecorded();
    FNav->activateWindow();
    ASSERT_TRUE(nvs::test::WaitFor([] { return QApplication::activeWindow() == FNav; }));
    Map()->setFocus();
    QTest::keyClick(Map(), Qt::Key_F12);
    QTest::keyClick(Map(), Qt::Key_F12);
    ASSERT_EQ(Map()->Markers().size(), 2u);
    EXPECT_EQ(Map()->Markers()[1].number, 2);
    const QByteArray log = EventsLog();
    EXPECT_TRUE(log.contains("\r\nEvent No:1,Date & Time:")) << log.toStdString();
    EXPECT_TRUE(log.contains("\r\nEvent No:2,Date & Time:")) << log.toStdString();
    // Told once the writes have failed, once, not at every mark, and the message says what was lost.
    ASSERT_TRUE(nvs::test::WaitFor(
        [] { return !nvs::MessageSink::RecordedTexts().filter(QStringLiteral("could not be stored")).isEmpty(); },
        10000));
    nvs::SettingsFile::Main().WaitForWrites();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    const QStringList told = nvs::MessageSink::RecordedTexts().filter(QStringLiteral("could not be stored"));
    ASSERT_EQ(told.size(), 1) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Event 1 is marked"))) << told[0].toStdString();
    // Writable again: the next mark stores the number it reached. The message window came up
    // with the report; the surveyor goes back to the map.
    ASSERT_TRUE(QDir(SettingsPath()).removeRecursively());
    FNav->activateWindow();
    ASSERT_TRUE(nvs::test::WaitFor([] { return QApplication::activeWindow() == FNav; }));
    Map()->setFocus();
    QTest::keyClick(Map(), Qt::Key_F12);
    EXPECT_TRUE(EventsLog().contains("\r\nEvent No:3,Date & Time:"));
    nvs::SettingsFile::Main().Reload();
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadInteger("EVENTS", "Event Number", 0), 3);
}

// Escape takes back a track selection: a Delete afterwards removes nothing, and the polygon
// tool stays armed, so a polygon drawn after it selects nothing.
TEST_F(WorkflowProgram, EscapeClearsTheTrackSelectionAndKeepsThePolygonTool) {
    Start(Settings());
    FNav->ToolButton13Click();
    const int fix = Map()->FindLayer("track_fix");
    ASSERT_GE(fix, 0);
    for (int i = 0; i < 3; ++i) Map()->AddLine(668400 + i * 50, 4540400, 668420 + i * 50, 4540600, fix);
    Map()->ZoomExtents();
    const auto tracks = [&] { return Map()->GetLayerShapeNumbers(fix).size(); };
    const int w = Map()->width(), h = Map()->height();
    const QPoint corners[] = {{2, 2}, {w - 3, 2}, {w - 3, h - 3}, {2, h - 3}};
    const auto drawPolygon = [&] {
        for (const QPoint& c : corners) Click(Qt::LeftButton, c);
        Click(Qt::RightButton, corners[3]);
        FNav->CanvasPopupMenu->close();
    };
    FNav->bSelectTracksClick();
    drawPolygon();
    ASSERT_EQ(FNav->StatusPanelText(0), "3 track(s) selected. Press Delete to remove.");
    ASSERT_EQ(Map()->CountSelected(), 3);
    // Armed again, then thought better of.
    FNav->bSelectTracksClick();
    FNav->activateWindow();
    ASSERT_TRUE(nvs::test::WaitFor([] { return QApplication::activeWindow() == FNav; }));
    Map()->setFocus();
    QTest::keyClick(Map(), Qt::Key_Escape);
    EXPECT_EQ(Map()->CountSelected(), 0);
    EXPECT_EQ(Map()->DrawMode, 6);
    EXPECT_EQ(FNav->StatusPanelText(0), "");
    QTest::keyClick(Map(), Qt::Key_Delete);
    EXPECT_EQ(tracks(), 3u);
    drawPolygon();
    EXPECT_EQ(Map()->CountSelected(), 0);
    QTest::keyClick(Map(), Qt::Key_Delete);
    EXPECT_EQ(tracks(), 3u);
}

// The offsets window's Realtime button starts the survey and locks track deletion again in
// the program itself: a track selection armed before it can no longer be deleted by the menu.
TEST_F(WorkflowProgram, OffsetsRealtimeLocksTrackDeletion) {
    nvs::test::PtyPort own(7);
    ASSERT_TRUE(own.ok());
    Start(Settings());
    FNav->bSelectTracksClick();
    ASSERT_FALSE(FNav->TrackDeleteLocked);
    Offsets->show();
    Offsets->OffsetA->setText("1.2");
    Offsets->OffsetB->setText("2.02");
    Offsets->OffsetC->setText("0.8");
    Offsets->SV->setText("1500");
    Offsets->TideHt->setText("0.35");
    Offsets->Location->setText("Harbour");
    Offsets->SurveyBoat->setText("Tern");
    Offsets->Surveyor->setText("Ayse");
    Offsets->Timer1Timer();
    nvs::MessageSink::ClearRecorded();
    QTest::mouseClick(Offsets->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_TRUE(FNav->TrackDeleteLocked);
    // The menu command does nothing now.
    const int fix = Map()->FindLayer("track_fix");
    Map()->AddLine(668400, 4540400, 668420, 4540600, fix);
    Map()->SelectAll();
    ASSERT_GT(Map()->CountSelected(), 0);
    FNav->Deletetracksselected1Click();
    EXPECT_EQ(Map()->GetLayerShapeNumbers(fix).size(), 1u);
    FNav->bRealtime->click();
}

// A sounder unplugged while the survey runs is reported and releases the Start button.
TEST_F(WorkflowProgram, SounderLostReleasesTheStartButton) {
    nvs::test::PtyPort own(7), sounder(8);
    ASSERT_TRUE(own.ok() && sounder.ok());
    QByteArray settings = Settings();
    settings.replace("Sensor Enabled     =0", "Sensor Enabled     =1");
    Start(settings);
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    ASSERT_TRUE(FNav->ZSENSOR->Active());
    ASSERT_TRUE(FNav->bRealtime->isChecked());
    sounder.CloseMaster();
    ASSERT_TRUE(nvs::test::WaitFor([] { return !FNav->ZSENSOR->Active(); }, 30000));
    EXPECT_TRUE(EventsLog().contains("Disconnected from NMEA Sensor on COM8"));
    EXPECT_FALSE(FNav->bRealtime->isChecked());
    FNav->bRealtime->click();
}

// ---------------------------------------------------------------------------------------------
// Project files.

TEST_F(WorkflowProgram, NewOpenSaveSaveAsRoundTrip) {
    Start(Settings());
    TNorvikCanvas* map = Map();
    // The user's drawing (with the mouse), plus plan shapes on layers of their own.
    map->DrawMode = 3;
    Click(Qt::LeftButton, {40, 40});
    Click(Qt::LeftButton, {140, 90});
    Click(Qt::RightButton, {140, 90});
    FNav->CanvasPopupMenu->close();
    const int plan = map->AddLayer("Plan"), depths = map->AddLayer("Depths");
    map->AddCircle(668500, 4540500, 25, plan);
    map->AddText(depths, "12.5", 668400, 4540400, 0);
    map->AddPoint(668410, 4540410, depths);
    const auto census = [map] {
        std::map<std::string, int> byLayer;
        for (int n : map->GetShapeNumbers()) {
            const nvs::TNLayer* l = map->LayerById(map->GetShapeLayer(n));
            ++byLayer[(l ? l->Name : "?") + "/" + std::to_string(map->GetShapeType(n))];
        }
        return byLayer;
    };
    const std::map<std::string, int> drawn = census();
    ASSERT_EQ(drawn.at("norvik_usershape/3"), 1);
    ASSERT_EQ(drawn.at("Plan/19"), 1);
    ASSERT_EQ(drawn.at("Depths/11"), 1);

    // Save: the automatic name, written, logged and remembered.
    FNav->Save1Click();
    const std::string saved = nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", "");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.rfind(nvs::ProjectFolder + nvs::DateFolderName() + " ", 0), 0u) << saved;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(saved)));
    EXPECT_TRUE(EventsLog().contains(QByteArray::fromStdString("Auto-saved: " + saved)));
    EXPECT_EQ(FNav->windowTitle().toStdString(), "Norvik Vesta Sonda - " + saved);

    // Save As through the program's save dialog.
    const QString other = root_ + "/jobs/harbour.nvpx";
    QDir().mkpath(root_ + "/jobs");
    AnswerFileDialog(other);
    FNav->SaveAs1Click();
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(FNav->windowTitle(), "Norvik Vesta Sonda  <" + other + ">");
    EXPECT_TRUE(EventsLog().contains(("Saved As: " + other).toUtf8()));
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", ""), saved);

    // New: asked first; No keeps the map, Yes clears every shape (layers stay).
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::No);
    FNav->New1Click();
    EXPECT_EQ(census(), drawn);
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Yes);
    FNav->New1Click();
    EXPECT_EQ(map->ShapeCount(), 0);
    EXPECT_GE(map->FindLayer("Plan"), 0);
    EXPECT_TRUE(EventsLog().contains("New layout - cleared all shapes"));

    // Open through the program's open dialog: the same shapes on the same layers.
    AnswerFileDialog(other);
    FNav->Open1Click();
    EXPECT_EQ(census(), drawn);
    EXPECT_EQ(nvs::CurrentProjectFile, other.toStdString());
    EXPECT_EQ(FNav->StatusPanelText(3), root_ + "/");
    EXPECT_TRUE(EventsLog().contains(("Opened file: " + other).toUtf8()));
    // Opening merges: a second open doubles every shape.
    AnswerFileDialog(QString::fromStdString(saved));
    FNav->Open1Click();
    for (const auto& [key, n] : census()) EXPECT_EQ(n, 2 * drawn.at(key)) << key;
}

TEST_F(WorkflowProgram, FailedSaveRecordsNothing) {
    Start(Settings("[FILE]\nLast File Saved=/earlier.nvpx\n"));
    Map()->AddLine(668100, 4540100, 668200, 4540200, nvs::UserShapeLayerId);
    // The day's project folder has become a plain file: nothing can be written there.
    const QString folder = QString::fromStdString(nvs::ProjectFolder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    nvs::test::WriteAll(folder.chopped(1), "not a folder");
    const QString titleBefore = FNav->windowTitle();
    FNav->Save1Click();
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", ""), "/earlier.nvpx");
    EXPECT_FALSE(EventsLog().contains("Auto-saved"));
    EXPECT_TRUE(EventsLog().contains("Project could not be saved"));
    EXPECT_EQ(FNav->windowTitle(), titleBefore);
    EXPECT_FALSE(FNav->MessageLines.filter("Project could not be saved").isEmpty());
}

namespace {

// A project that does not open at start-up (cut short on disk) is said at start-up, the title
// does not name it, and the automatic save of the empty map does not replace it as the last
// file saved; the file itself is left as it was.
TEST_F(WorkflowProgram, ProjectThatFailsToOpenAtStartIsSaidAndKeptAsLastFile) {
    // A real project, cut in the middle of its stream.
    nvs::CanvasModel made;
    const int l = made.AddLayer("Plan");
    for (int i = 0; i < 2000; ++i) made.AddLine(668000 + i, 4540000, 668001 + i, 4540100 + i % 7, l);
    const QString good = root_ + "/jobs/harbour.nvpx";
    QDir().mkpath(root_ + "/jobs");
    ASSERT_TRUE(nvs::DrawingFile::SaveDrawing(made, good.toStdString(), false));
    const QByteArray whole = nvs::test::ReadAll(good);
    nvs::test::WriteAll(good, whole.left(whole.size() / 2));
    const QByteArray cut = nvs::test::ReadAll(good);

    nvs::MessageSink::ClearRecorded();
    Start(Settings(("[FILE]\nLast File Saved=" + good.toStdString() + "\n").c_str()));
    const QStringList shown = nvs::MessageSink::RecordedTexts().filter("was not opened");
    ASSERT_EQ(shown.size(), 1) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_TRUE(shown[0].contains("The project " + good + " was not opened: ")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("damaged or cut short")) << shown[0].toStdString();
    EXPECT_EQ(FNav->windowTitle(), "Norvik Vesta Sonda");
    EXPECT_NE(nvs::CurrentProjectFile, good.toStdString());
    EXPECT_TRUE(EventsLog().contains("was not opened"));

    // The automatic saves of the empty map (Save, a close) keep the last file saved.
    FNav->Save1Click();
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", ""), good.toStdString());
    CloseProgram();
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", ""), good.toStdString());
    EXPECT_EQ(nvs::test::ReadAll(good), cut);
}

// Once the surveyor has put something on the map, the automatic save is the project again.
TEST_F(WorkflowProgram, AfterAFailedOpenTheFirstDrawnShapeMakesTheSaveTheLastFileAgain) {
    const QString bad = root_ + "/jobs/broken.nvpx";
    QDir().mkpath(root_ + "/jobs");
    nvs::test::WriteAll(bad, QByteArray("NVP1\x78\x9c\x01\x02", 8));
    Start(Settings(("[FILE]\nLast File Saved=" + bad.toStdString() + "\n").c_str()));
    ASSERT_EQ(nvs::MessageSink::RecordedTexts().filter("The project " + bad + " was not opened").size(), 1);
    Map()->AddLine(668100, 4540100, 668200, 4540200, nvs::UserShapeLayerId);
    FNav->Save1Click();
    const std::string saved = nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", "");
    EXPECT_NE(saved, bad.toStdString());
    EXPECT_EQ(saved.rfind(nvs::ProjectFolder, 0), 0u) << saved;
}

// Closing when the project cannot be saved asks: try again, close without saving, or stay.
TEST_F(WorkflowProgram, CloseWithAFailedSaveAsksRetryCloseOrCancel) {
    Start(Settings());
    Map()->AddLine(668100, 4540100, 668200, 4540200, nvs::UserShapeLayerId);
    const QString folder = QString::fromStdString(nvs::ProjectFolder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    nvs::test::WriteAll(folder.chopped(1), "not a folder");  // as a full or lost disk would

    // Cancel: the program stays open with its map.
    nvs::MessageSink::ClearRecorded();
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Cancel);
    FNav->close();
    EXPECT_TRUE(FNav->isVisible());
    ASSERT_EQ(nvs::MessageSink::Recorded().size(), 1);
    EXPECT_EQ(nvs::MessageSink::Recorded()[0].kind, nvs::MessageKind::ConfirmationWithCancel);
    EXPECT_TRUE(nvs::MessageSink::Recorded()[0].text.startsWith("Project could not be saved: "));
    EXPECT_TRUE(FNav->bRealtime->isEnabled());
    EXPECT_EQ(Map()->FindLayer("norvik_usershape") >= 0, true);

    // Try again after the disk is back: saved, and the program closes.
    nvs::MessageSink::ClearRecorded();
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::No);
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Cancel);
    FNav->close();  // asked once more: No (again) fails again, then Cancel
    EXPECT_TRUE(FNav->isVisible());
    EXPECT_EQ(nvs::MessageSink::Recorded().size(), 2);
    ASSERT_TRUE(QFile::remove(folder.chopped(1)));
    nvs::MessageSink::ClearRecorded();
    FNav->close();
    EXPECT_FALSE(FNav->isVisible());
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    const std::string saved = nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", "");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(saved))) << saved;
}

// The project save reports a sound-velocity profile it could not store.
TEST_F(WorkflowProgram, ProjectSaveReportsAProfileThatCouldNotBeStored) {
    Start(Settings());
    fSVP->SetList(3, {"1500.00", "1501.00"});
    fSVP->cUseSVP->setChecked(true);
    ASSERT_TRUE(fSVP->cUseSVP->isChecked());
    const QString svp = QString::fromStdString(nvs::SvpFolder);
    QDir(svp).removeRecursively();
    nvs::test::WriteAll(svp.endsWith('/') ? svp.chopped(1) : svp, "not a folder");
    FNav->Save1Click();
    EXPECT_FALSE(FNav->MessageLines.filter("Sound-velocity profile could not be saved").isEmpty());
    EXPECT_TRUE(EventsLog().contains("Sound-velocity profile could not be saved"));
    QFile::remove(svp.endsWith('/') ? svp.chopped(1) : svp);
}

}  // namespace
