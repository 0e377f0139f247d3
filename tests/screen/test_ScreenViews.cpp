// What the views say, read back from a real X display: the head-up helmsman map turned to a
// southbound heading shows its chainage labels upright, pixel for pixel as an unturned map
// draws them; a dark look leaves the map the colour its setting names and every text of the
// navigation settings window readable on its face.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStyleOption>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cmath>
#include <map>
#include <memory>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "navigation/HelmDrawing.h"
#include "navigation/TFNav.h"
#include "tools/ColorBox.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfTheme.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "support/TestSupport.h"
#include "support/TextContrast.h"

namespace {

// Transverse Mercator about 29 E (no grid convergence on the meridian the boat sails).
const QByteArray kSettings =
    NVS_BOAT_ON_TM29
    "[NAVIGATION_SETTINGS]\nVesselColor=255\nVesselWidth=3\nBackgroundColor=16777215\n"
    NVS_VESSEL_TWO_CIRCLES
    "[HELMSMAN]\nFollow=1\nHeadUp=1\nFollowTarget=0\n";

// The ink of a text as an unturned map draws it: its pixels that are not the background,
// relative to the box they fill.
struct Ink {
    QSize size;
    std::vector<QPoint> at;
    QRgb colour = 0;
};

Ink InkOf(const std::string& text, unsigned colour) {
    nvs::CanvasModel m;
    m.SetControlSize(300, 100);
    m.SetWorldWindow(0, 100, 300, 0);
    const int layer = m.AddLayer("labels");
    const int n = m.AddText(layer, text, 50, 50, 0);
    m.SetShapePenColor(n, colour);
    nvs::CanvasRenderer r;
    m.Redraw();
    r.UpdatePicture(m);
    const QImage& img = r.Picture();
    Ink ink;
    QRect box;
    for (int y = 0; y < 60; ++y)  // above the scale bar
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box = box.united(QRect(x, y, 1, 1));
    ink.size = box.size();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                ink.at.push_back(QPoint(x, y) - box.topLeft());
                ink.colour = img.pixel(x, y) & 0xFFFFFF;
            }
    return ink;
}

// Whether the ink appears somewhere in the picture, every pixel of it in its colour.
bool Shows(const QImage& picture, const Ink& ink) {
    for (int y = 0; y + ink.size.height() <= picture.height(); ++y)
        for (int x = 0; x + ink.size.width() <= picture.width(); ++x) {
            bool all = true;
            for (const QPoint& p : ink.at)
                if ((picture.pixel(x + p.x(), y + p.y()) & 0xFFFFFF) != ink.colour) {
                    all = false;
                    break;
                }
            if (all) return true;
        }
    return false;
}

class ViewsOnScreen : public nvs::test::ProgramFixture {
protected:
    ViewsOnScreen() : ProgramFixture("views") {}
    void Fix(double lat, double lon, double heading) {
        const long long before = FNav->Position.State().validFixes;
        char time[16];
        std::snprintf(time, sizeof time, "10%04d.00", ++second_);
        const std::string gga = nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + nvs::test::NmeaMinutes(lat, false, 7) +
                                                        ",N," + nvs::test::NmeaMinutes(lon, true, 7) + ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001");
        char hdt[32];
        std::snprintf(hdt, sizeof hdt, "HEHDT,%.1f,T", heading);
        ASSERT_TRUE(pty_->Write(gga + "\r\n" + nvs::test::WithChecksum(hdt) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return FNav->Position.State().validFixes == before + 1 && FNav->Position.State().heading == heading;
        }));
        FNav->tMapTimer();
    }
    std::unique_ptr<nvs::test::PtyPort> pty_;
    int second_ = 0;
};

TEST_F(ViewsOnScreen, HeadUpHelmsmanMapShowsItsChainageLabelsUpright) {
    pty_ = std::make_unique<nvs::test::PtyPort>(7);
    ASSERT_TRUE(pty_->ok());
    WriteSettings(kSettings);
    LaunchProgram();
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning());
    // Southbound: head-up turns the map half round.
    Fix(41.0, 29.0, 180.0);
    FNav->HelsmanWindow1Click();
    TNorvikCanvas* helm = FNav->HelmCanvas;
    ASSERT_NE(helm, nullptr);
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->HelmForm->isVisible() && FNav->HelmForm->windowHandle() != nullptr &&
                                                 FNav->HelmForm->windowHandle()->isExposed(); }, 20000));
    const double e = nvs::FixEasting, n = nvs::FixNorthing;
    // A runline ahead of the boat, 240 m long: KP0 20 m ahead, KP100 120 m ahead.
    FNav->HelmRunlines = {{{e, n - 20}, {e, n - 260}}};
    helm->SetWorldWindow(e - 200, n + 150, e + 200, n - 150);
    QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);
    ASSERT_TRUE(tick.wait(30000));
    ASSERT_TRUE(tick.wait(30000));
    ASSERT_NEAR(helm->Rotation, 180.0, 1e-6);
    QApplication::processEvents();
    // The helm map as the screen shows it.
    const QRect where(helm->mapToGlobal(QPoint(0, 0)), helm->size());
    QImage onScreen;
    ASSERT_TRUE(nvs::test::WaitFor([&] {
        QApplication::processEvents();
        onScreen = QGuiApplication::primaryScreen()->grabWindow(0, where.x(), where.y(), where.width(), where.height()).toImage();
        return Shows(onScreen, InkOf("KP0", nvs::kCorridorTickColor)) && Shows(onScreen, InkOf("KP100", nvs::kCorridorTickColor));
    }, 20000)) << "the chainage labels are not on the screen upright";
    // And not as a text standing on its head would show.
    const Ink upright = InkOf("KP100", nvs::kCorridorTickColor);
    Ink turned = upright;
    for (QPoint& p : turned.at) p = QPoint(upright.size.width() - 1 - p.x(), upright.size.height() - 1 - p.y());
    EXPECT_FALSE(Shows(onScreen, turned));
}

using nvs::test::TextContrast;

TEST_F(ViewsOnScreen, DarkLooksLeaveTheMapAsSetAndTheSettingsReadable) {
    WriteSettings(kSettings);
    LaunchProgram();
    ASSERT_TRUE(nvs::test::WaitFor([] { return Navset->isVisible() && Navset->windowHandle() && Navset->windowHandle()->isExposed(); }, 20000));
    Offsets->hide();  // it may open over the settings window
    ASSERT_EQ(Navset->fcadColor->Selected(), 0xFFFFFFu);
    for (const char* look : {"Carbon", "Aqua Graphite", "Light"}) {
        SCOPED_TRACE(look);
        fTheme->show();
        const auto items = fTheme->lbThemeList->findItems(QString::fromLatin1(look), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        fTheme->lbThemeList->scrollToItem(items.front());
        QTest::mouseClick(fTheme->lbThemeList->viewport(), Qt::LeftButton, {}, fTheme->lbThemeList->visualItemRect(items.front()).center());
        fTheme->close();  // the look stays for this run
        Navset->raise();
        // The texts' boxes on the screen, where they are when the screen is read: the window
        // manager may frame the window late on a busy machine, and the window is then placed
        // again, so boxes taken earlier would read the frame or the desktop beside a text.
        const auto textBoxes = [] {
            std::vector<std::pair<QString, QRect>> boxes;
            for (QWidget* w : Navset->findChildren<QWidget*>()) {
                if (!w->isVisible()) continue;
                const QPoint at = w->mapToGlobal(QPoint(0, 0));
                if (auto* l = qobject_cast<QLabel*>(w)) {
                    boxes.push_back({l->text(), QRect(at, l->size())});
                } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
                    QStyleOptionButton option;
                    option.initFrom(c);
                    option.text = c->text();
                    boxes.push_back({c->text(), c->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, c).translated(at)});
                } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
                    QStyleOptionGroupBox option;
                    option.initFrom(g);
                    option.text = g->title();
                    option.subControls = QStyle::SC_GroupBoxLabel;
                    boxes.push_back({g->title(), g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g).translated(at)});
                }
            }
            return boxes;
        };
        ASSERT_GE(textBoxes().size(), 8u);
        // Read back from the screen once the look has reached it.
        const QColor face = QApplication::palette().color(QPalette::WindowText);
        QImage screen;
        std::string why;
        const bool readable = nvs::test::WaitFor([&] {
            QApplication::processEvents();
            // What is read is the settings window's own face: any other window the program
            // put up meanwhile (a note, a panel shown at start) is sent below it again.
            Navset->raise();
            QApplication::processEvents();
            const QRect settingsFrame = Navset->frameGeometry();
            const QPoint mapPoint = FNav->fcad->mapToGlobal(QPoint(FNav->fcad->width() * 2 / 3, FNav->fcad->height() * 2 / 3));
            if (settingsFrame.contains(mapPoint)) {
                why = "the settings window stands over the map's point";
                return false;
            }
            const auto boxes = textBoxes();
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            if (screen.pixelColor(mapPoint) != QColor(Qt::white)) {
                why = "the map is not white as its setting says";
                return false;
            }
            for (const auto& [text, box] : boxes)
                if (TextContrast(screen, box) < 4.5) {
                    why = "unreadable: " + text.toStdString();
                    for (QWidget* other : QApplication::topLevelWidgets())
                        if (other != Navset && other->isVisible() && other->frameGeometry().intersects(box))
                            why += " (under " + other->objectName().toStdString() + " " +
                                   other->metaObject()->className() + ")";
                    return false;
                }
            return true;
        }, 20000);
        EXPECT_TRUE(readable) << why << " (text colour " << face.name().toStdString() << ")";
    }
}

}  // namespace
