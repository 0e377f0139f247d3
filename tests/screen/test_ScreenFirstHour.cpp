// A newcomer's first hour on screen: the try-out's own settings start realtime from the
// offsets window; windows open where they can be used (whole on the work area, clear of the
// main window's bars, above the window they were opened from, every control in sight); the
// map's clicks and wheel do only what they say; menus and status panels show what is true.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>

#include "ScreenFixture.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/TranslationDictionary.h"
#include "navigation/StatusPanelLabel.h"
#include "support/ChildProcess.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "tools/TfLatency.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"
#include "tools/TfSVPGraph.h"

namespace {

using namespace nvs::screen;

class FirstHour : public ProgramOnScreen {};

// ---- The try-out ----

TEST_F(FirstHour, TheTryOutsOwnSettingsStartRealtimeFromTheOffsetsWindow) {
    // The try-out's simulator writes its settings file and links its receivers' ports, as
    // scripts/try.sh runs it.
    QFile::remove(SettingsPath());
    nvs::test::ChildProcess simulator;
    ASSERT_TRUE(simulator.Start("/usr/bin/python3",
                                {QStringLiteral(NVS_SOURCE_DIR "/scripts/simulate-survey.py"), "--config",
                                 root_ + "/config", "--write-settings", "--extra", "2", "--wait-go"},
                                true));
    ASSERT_EQ(simulator.ReadLine(30000), QByteArray("READY")) << simulator.TakeError().toStdString();
    nvs::SettingsFile::Main().Reload();
    Start();
    ASSERT_TRUE(Offsets->isVisible());

    // The offsets window is the first one on screen; its Realtime button is what the user presses.
    ASSERT_TRUE(ShownUncovered(Offsets->BitBtn1));
    Offsets->BitBtn1->click();
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty())
        << nvs::MessageSink::RecordedTexts().join(" | ").toStdString();
    ASSERT_TRUE(FNav->RealtimeRunning());

    // The boat and the sounder are heard.
    simulator.Write("go\n");
    EXPECT_TRUE(WaitFor([] { return FNav->SounderLines > 10; }, 60000)) << FNav->SounderLines;
    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());
    simulator.CloseInput();
    simulator.Stop();
}

// ---- Windows placed where they can be used ----

// Whether a frame covers any of the main window's menu and tool bars.
bool CoversBars(const QRect& frame) {
    for (const QRect& bar : FNav->ControlBarAreas())
        if (frame.intersects(bar)) return true;
    return false;
}

TEST_F(FirstHour, WindowsWithoutAStoredPlaceOpenWholeAndClearOfTheMainWindowsBars) {
    Start();
    // Opened from the main window's menus as a newcomer would.
    FNav->LatencyWatchSet1->trigger();
    FNav->Parameters1->trigger();
    FNav->NorvikNTRIPClient1->trigger();
    ASSERT_TRUE(WaitFor([] { return Framed(fLatency) && Framed(FGPS) && Framed(frmNTRIPSettings); }, 30000));
    ASSERT_FALSE(FNav->ControlBarAreas().empty());
    for (QWidget* w : {static_cast<QWidget*>(Offsets), static_cast<QWidget*>(Navset), static_cast<QWidget*>(fLatency),
                       static_cast<QWidget*>(FGPS), static_cast<QWidget*>(frmNTRIPSettings)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        QString bars;
        for (const QRect& bar : FNav->ControlBarAreas()) bars += Describe(bar) + QStringLiteral("; ");
        EXPECT_TRUE(WaitFor([w] { return Available().contains(Frame(w)) && !CoversBars(Frame(w)); }, 10000))
            << Describe(Frame(w)).toStdString() << " bars " << bars.toStdString();
    }
    // Cascaded: each title bar in sight.
    EXPECT_NE(Frame(Offsets).topLeft(), Frame(Navset).topLeft());
    // The main window's Start button and menu bar are not covered on screen.
    int differing = -1;
    EXPECT_TRUE(ShownUncovered(FNav->bRealtime, &differing)) << differing;
    EXPECT_TRUE(ShownUncovered(FNav->menuBar(), &differing)) << differing;
    for (QWidget* w : {static_cast<QWidget*>(fLatency), static_cast<QWidget*>(FGPS), static_cast<QWidget*>(frmNTRIPSettings)})
        w->hide();
}

// Whether the screen shows that part of the main window as the window draws it there.
bool MainWindowShownUncovered(const QRect& global, int* differing) {
    return WaitFor([&] {
        QApplication::processEvents();
        const QImage own =
            FNav->grab(QRect(FNav->mapFromGlobal(global.topLeft()), global.size())).toImage().convertToFormat(QImage::Format_RGB32);
        *differing = Differing(ScreenAt(global), own);
        return *differing <= global.width() * global.height() / 20;
    }, 10000);
}

TEST_F(FirstHour, AtTheFirstStartTheWindowsLeaveTheStatusBannerAndTheStatusBarInSight) {
    nvs::test::PtyPort gps(31);
    ASSERT_TRUE(gps.ok());
    nvs::test::WriteAll(SettingsPath(), "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM31\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
                                        "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\n" NVS_TM29_GEODESY);
    nvs::SettingsFile::Main().Reload();
    Start();
    ASSERT_EQ(FNav->size(), QSize(987, 551)) << "not the first-run window";
    ASSERT_TRUE(Offsets->isVisible() && Navset->isVisible());
    // Started from the main window, the windows that opened with it left open; a fixed RTK
    // position comes in.
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    ASSERT_TRUE(gps.Write(nvs::test::WithChecksum("GNGGA,100001.00," + nvs::test::NmeaMinutes(41.0, false, 7) + ",N," +
                                                  nvs::test::NmeaMinutes(29.0, true, 7) +
                                                  ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001") +
                          "\r\n"));
    TNorvikCanvas* map = FNav->fcad;
    ASSERT_TRUE(WaitFor([&] { return QString::fromStdString(map->StatusLineText).startsWith("RTK Fix"); }, 20000))
        << map->StatusLineText;
    const QRect box = nvs::CanvasRenderer::StatusBoxRect(*map);
    ASSERT_FALSE(box.isNull());
    const QRect banner(map->mapToGlobal(box.topLeft()), box.size());
    const QRect status(FNav->sStatusBar->mapToGlobal(QPoint(0, 0)), FNav->sStatusBar->size());
    // No window covers them: by geometry, then on the screen.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == FNav || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(WaitFor([&] { return !Frame(w).intersects(banner) && !Frame(w).intersects(status); }, 10000))
            << Describe(Frame(w)).toStdString() << " banner " << Describe(banner).toStdString() << " status bar "
            << Describe(status).toStdString();
    }
    int differing = -1;
    EXPECT_TRUE(MainWindowShownUncovered(banner, &differing)) << differing << " pixels of the banner differ";
    EXPECT_TRUE(MainWindowShownUncovered(status, &differing)) << differing << " pixels of the status bar differ";
    // The windows are where they can be used: whole on the work area, clear of the bars.
    for (QWidget* w : {static_cast<QWidget*>(Offsets), static_cast<QWidget*>(Navset)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(Available().contains(Frame(w))) << Describe(Frame(w)).toStdString();
        EXPECT_FALSE(CoversBars(Frame(w))) << Describe(Frame(w)).toStdString();
    }
    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());
}

// Whether a frame covers any of the main window's title, menu and tool bars, status banner,
// status bar and boat.
bool CoversWhatStaysInSight(const QRect& frame) {
    for (const QRect& area : FNav->UncoveredAreas())
        if (frame.intersects(area)) return true;
    return false;
}

TEST_F(FirstHour, TheRunlineWindowFirstOpensCentredAndComesBackWhereItWasLeft) {
    Start();
    FNav->tbRunline->click();
    ASSERT_TRUE(WaitFor([] { return Framed(fRunline1); }, 30000));
    UntilPlaced(fRunline1);
    // Centred on the work area, unless centring covers what stays in sight of the main window
    // (as on a screen of 1280x1024): then clear of it.
    QRect centred(QPoint(0, 0), Frame(fRunline1).size());
    centred.moveCenter(Available().center());
    if (CoversWhatStaysInSight(centred))
        EXPECT_FALSE(CoversWhatStaysInSight(Frame(fRunline1))) << Describe(Frame(fRunline1)).toStdString();
    else
        EXPECT_LE((Frame(fRunline1).center() - centred.center()).manhattanLength(), 4)
            << Describe(Frame(fRunline1)).toStdString();
    EXPECT_TRUE(Available().contains(Frame(fRunline1))) << Describe(Frame(fRunline1)).toStdString();

    // The user moves it aside and closes it; opened again (menu, then tool button) it is there.
    const QPoint left(Available().left() + 150, Available().top() + 260);
    // A window manager still busy with the window's first mapping may drop a move: the user
    // drags it again until it is there.
    QElapsedTimer lastDrag;
    int settled = 0;  // polls in a row that found it there
    ASSERT_TRUE(WaitFor([&] {
        if (Frame(fRunline1).topLeft() == left) return ++settled >= 50;
        settled = 0;
        if (!lastDrag.isValid() || lastDrag.elapsed() > 200) {
            MoveFrameTo(fRunline1, left);
            lastDrag.start();
        }
        return false;
    }, 20000))
        << Describe(Frame(fRunline1)).toStdString();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fRunline1->bClose->click();
        ASSERT_TRUE(WaitFor([] { return !fRunline1->isVisible(); }, 10000));
        if (round == 0)
            FNav->GenerateRunline1->trigger();
        else
            FNav->tbRunline->click();
        ASSERT_TRUE(WaitFor([] { return Framed(fRunline1); }, 30000));
        EXPECT_TRUE(WaitFor([&] { return Frame(fRunline1).topLeft() == left; }, 10000))
            << Describe(Frame(fRunline1)).toStdString();
    }
    fRunline1->hide();
}

TEST_F(FirstHour, TheSoundVelocityWindowShowsEveryControlAndNamesEachStage) {
    Start();
    for (const char* language : {"en", "tr"}) {
        SCOPED_TRACE(language);
        if (std::string(language) == "tr") {
            fSVP->hide();
            FNav->Turkish1->trigger();
        }
        FNav->SoundVelocityProfile1->trigger();
        ASSERT_TRUE(WaitFor([] { return Framed(fSVP); }, 30000));
        fSVP->raise();
        QList<QWidget*> controls = {fSVP->BitBtn1,  fSVP->bGraph,   fSVP->eSearchString,
                                    fSVP->eMaxDepth, fSVP->rSVFirst, fSVP->rDFirst,
                                    fSVP->cUseSVP,  fSVP->bSaveClose, fSVP->findChild<QLabel*>("lMaxDepth")};
        const struct {
            QToolButton* button;
            const char* stage;
        } stages[] = {{fSVP->bRawToSVV, "Raw SV values"},
                      {fSVP->bSVVtoAveragedSV, "Averaged SV Values"},
                      {fSVP->bAveragedSVtoSVP, "SV Column"}};
        for (const auto& s : stages) {
            controls << s.button;
            const QString expected = nvs::Translator->Translate(QString::fromLatin1(s.stage));
            EXPECT_EQ(s.button->text(), expected);
            if (std::string(language) == "tr") EXPECT_NE(s.button->text(), QString::fromLatin1(s.stage));
            // The whole caption is drawn.
            EXPECT_GE(s.button->width(), s.button->sizeHint().width()) << s.stage;
        }
        for (QWidget* c : controls) {
            ASSERT_NE(c, nullptr);
            SCOPED_TRACE(c->objectName().toStdString());
            const QRect inWindow(c->mapTo(fSVP, QPoint(0, 0)), c->size());
            EXPECT_TRUE(fSVP->rect().contains(inWindow)) << Describe(inWindow).toStdString();
            int differing = -1;
            EXPECT_TRUE(ShownUncovered(c, &differing)) << differing << " pixels differ";
        }
    }
    fSVP->hide();
    FNav->English1->trigger();
}

TEST_F(FirstHour, TheProfileGraphStandsAboveTheSoundVelocityWindow) {
    Start();
    FNav->SoundVelocityProfile1->trigger();
    ASSERT_TRUE(WaitFor([] { return Framed(fSVP); }, 30000));
    fSVP->mSortedAveragedSV->setPlainText(QStringLiteral("1,1500.10,3\n2,1500.40,3\n3,1501.00,2\n4,1501.20,4"));
    ASSERT_TRUE(fSVP->bGraph->isEnabled());
    // The sound-velocity window over the middle of the screen, where the graph opens.
    MoveFrameTo(fSVP, Available().center() - QPoint(Frame(fSVP).width() / 2, Frame(fSVP).height() / 2));
    ASSERT_TRUE(WaitFor([] { return Frame(fSVP).contains(Available().center()); }, 10000));

    bool seen = false;
    int differing = -1;
    QRect common;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([] { return fSVPGraph->isVisible() && Framed(fSVPGraph) && fSVPGraph->windowHandle()->isExposed(); },
                            30000));
        common = Frame(fSVP).intersected(fSVPGraph->geometry());
        // Where the two overlap the screen shows the graph.
        WaitFor([&] {
            const QRect local(fSVPGraph->mapFromGlobal(common.topLeft()), common.size());
            const QImage own = fSVPGraph->grab(local).toImage().convertToFormat(QImage::Format_RGB32);
            differing = Differing(ScreenAt(common), own);
            return differing <= common.width() * common.height() / 20;
        }, 10000);
        seen = true;
        fSVPGraph->reject();
    });
    fSVP->bGraph->click();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(common.isEmpty()) << "the graph did not open over the sound-velocity window";
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, common.width() * common.height() / 20) << "of " << common.width() * common.height();
    fSVP->hide();
}

// ---- Views that say what is true ----

TEST_F(FirstHour, TheRightClickThatEndsADrawingOpensNoMenu) {
    Start();
    FNav->activateWindow();
    TNorvikCanvas* map = FNav->fcad;
    ASSERT_TRUE(WaitFor([&] { return map->isVisible() && map->width() > 200 && map->height() > 200; }, 10000));
    const QPoint c = map->rect().center();
    const struct {
        const char* name;
        std::function<void()> arm;
    } tools[] = {
        {"route", [] { FNav->tbRunline->click(); fRunline1->bDrawRoute->click(); }},
        {"rectangle", [] { FNav->ToolButton21->click(); }},
        {"selection polygon", [] { FNav->bSelectTracks->click(); }},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        tool.arm();
        ASSERT_NE(map->DrawMode, 0);
        QTest::mouseClick(map, Qt::LeftButton, {}, c + QPoint(-60, -40));
        QTest::mouseClick(map, Qt::LeftButton, {}, c + QPoint(50, -30));
        QTest::mouseClick(map, Qt::LeftButton, {}, c + QPoint(40, 50));
        ASSERT_TRUE(map->DrawingActive || map->AnchorPlaced);
        QTest::mouseClick(map, Qt::RightButton, {}, c + QPoint(-30, 40));
        EXPECT_FALSE(map->DrawingActive || map->AnchorPlaced) << "the drawing ended";
        QApplication::processEvents();
        EXPECT_FALSE(FNav->CanvasPopupMenu->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // A plain right click still opens the menu.
        QTest::mouseClick(map, Qt::RightButton, {}, c);
        EXPECT_TRUE(WaitFor([] { return FNav->CanvasPopupMenu->isVisible(); }, 10000));
        FNav->CanvasPopupMenu->hide();
        ASSERT_TRUE(WaitFor([] { return !FNav->CanvasPopupMenu->isVisible(); }, 10000));
    }
    if (fRunline1->isVisible()) fRunline1->hide();
}

TEST_F(FirstHour, FollowVesselShowsItsCheckMark) {
    Start();
    ASSERT_TRUE(FNav->Followvessel1->isCheckable());
    ASSERT_TRUE(FNav->Donotfollowvessel1->isCheckable());
    const struct {
        QAction* chosen;
        bool follows;
    } steps[] = {{nullptr, true},
                 {FNav->Donotfollowvessel1, false},
                 {FNav->Followvessel1, true},
                 {FNav->Followvessel1, true}};
    for (const auto& step : steps) {
        if (step.chosen) step.chosen->trigger();
        SCOPED_TRACE(step.chosen ? step.chosen->objectName().toStdString() : "at start");
        EXPECT_EQ(FNav->FollowVessel, step.follows);
        EXPECT_EQ(FNav->Followvessel1->isChecked(), step.follows);
        EXPECT_EQ(FNav->Donotfollowvessel1->isChecked(), !step.follows);

        // On screen: the check column of the two items differs, and the marks swap with the state.
        QMenu* edit = FNav->Followvessel1->associatedObjects().isEmpty()
                          ? nullptr
                          : qobject_cast<QMenu*>(FNav->Followvessel1->associatedObjects().first());
        ASSERT_NE(edit, nullptr);
        edit->popup(FNav->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(WaitFor([&] { return edit->isVisible() && edit->windowHandle()->isExposed(); }, 10000));
        QImage marks[2];
        ASSERT_TRUE(WaitFor([&] {
            const QRect rows[2] = {edit->actionGeometry(FNav->Followvessel1), edit->actionGeometry(FNav->Donotfollowvessel1)};
            for (int i = 0; i < 2; ++i) {
                const QRect check(edit->mapToGlobal(rows[i].topLeft()), QSize(rows[i].height(), rows[i].height()));
                marks[i] = ScreenAt(check);
            }
            return Differing(marks[0], marks[1]) > 4;
        }, 10000)) << "the two items look alike";
        edit->hide();
        ASSERT_TRUE(WaitFor([&] { return !edit->isVisible(); }, 10000));
    }
}

TEST_F(FirstHour, EachStatusPanelKeepsItsTextInsideItself) {
    Start();
    UntilPlaced(FNav);
    FNav->resize(900, FNav->height());
    ASSERT_TRUE(WaitFor([] { return FNav->width() == 900; }, 10000));
    // What the position, click, project, sounder and map handlers put there on a busy survey.
    const QFontMetrics fm(FNav->sStatusBar->font());
    const QString texts[] = {
        QStringLiteral("Lat: 41.0123456789 N  Lon: 29.0123456789 E  Alt: 12.34"),
        QStringLiteral("E 333456.78  N 4540123.45  Fix: RTK fixed  Sats: 14"),
        QStringLiteral("Clicked: E   333456.78, N  4540123.45"),
        QStringLiteral("/home/surveyor/NVP/2026-12-13/"),
        QStringLiteral("EN"),
        QStringLiteral("$SDDPT,12.345,0.5*6A  $SDDPT,12.346,0.5*6B  $SDDPT,12.347,0.5*6C"),
        QStringLiteral("MAP: OFF"),
    };
    for (int i = 0; i < 7; ++i) {
        FNav->SetStatusPanelText(i, texts[i]);
        FNav->SetStatusPanelWidth(i, fm.horizontalAdvance(texts[i]) + 20);
    }
    ASSERT_TRUE(WaitFor([] {
        QApplication::processEvents();
        const QRect bar = FNav->sStatusBar->rect();
        for (int i = 0; i < 7; ++i) {
            const QLabel* p = FNav->StatusPanel(i);
            if (!bar.contains(QRect(p->mapTo(FNav->sStatusBar, QPoint(0, 0)), p->size()))) return false;
        }
        return true;
    }, 10000));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        auto* p = qobject_cast<nvs::StatusPanelLabel*>(FNav->StatusPanel(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->text(), texts[i]) << "the whole text is kept";
        const QRect mine(p->mapToGlobal(QPoint(0, 0)), p->size());
        for (int j = i + 1; j < 7; ++j) {
            const QLabel* q = FNav->StatusPanel(j);
            EXPECT_FALSE(mine.intersects(QRect(q->mapToGlobal(QPoint(0, 0)), q->size()))) << "panels " << i << " and " << j;
        }
        EXPECT_LE(p->fontMetrics().horizontalAdvance(p->ShownText()), p->contentsRect().width());
        // Nothing else is drawn over the panel.
        int differing = -1;
        EXPECT_TRUE(ShownUncovered(p, &differing)) << differing << " of " << p->width() * p->height();
    }
    // Long texts are shortened visibly, short ones shown whole.
    EXPECT_TRUE(qobject_cast<nvs::StatusPanelLabel*>(FNav->StatusPanel(0))->ShownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(qobject_cast<nvs::StatusPanelLabel*>(FNav->StatusPanel(4))->ShownText(), QStringLiteral("EN"));
}

// ---- Mouse wheel ----

TEST_F(FirstHour, TheWheelZoomsOneStepPerNotchAndNotSideways) {
    Start();
    TNorvikCanvas* map = FNav->fcad;
    ASSERT_TRUE(WaitFor([&] { return map->isVisible() && map->width() > 100; }, 10000));
    const QPoint c = map->rect().center();
    auto wheel = [&](QPoint angle) {
        QWheelEvent e(QPointF(c), QPointF(map->mapToGlobal(c)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(map, &e);
    };
    const double start = map->GetWorldWidth();
    // One notch of a high-resolution wheel: eight events of 15.
    for (int i = 0; i < 7; ++i) wheel(QPoint(0, 15));
    EXPECT_DOUBLE_EQ(map->GetWorldWidth(), start) << "less than a notch";
    wheel(QPoint(0, 15));
    EXPECT_NEAR(map->GetWorldWidth(), start * 0.9, start * 1e-9) << "one step in";
    // Sideways scrolling zooms nothing, however far.
    const double in = map->GetWorldWidth();
    for (int i = 0; i < 4; ++i) wheel(QPoint(-120, 0));
    for (int i = 0; i < 4; ++i) wheel(QPoint(120, 0));
    EXPECT_DOUBLE_EQ(map->GetWorldWidth(), in);
    // A classic wheel: one event per notch; two notches out.
    wheel(QPoint(0, -120));
    wheel(QPoint(0, -120));
    EXPECT_NEAR(map->GetWorldWidth(), in * 1.1 * 1.1, in * 1e-9);
}

}  // namespace
