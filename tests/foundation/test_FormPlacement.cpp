// Window placement through the settings file.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "StartupFixture.h"
#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"

namespace {

class Placement : public FreshHome {
protected:
    void SetUp() override {
        FreshHome::SetUp();
        // Has to follow the base SetUp, which points the settings folder at a new directory; the
        // settings are then read anew and nothing from the test before remains in memory.
        nvs::SettingsFile::Main().Reload();
    }
};

// Saves a window, compares the file byte for byte, then restores two other widgets of the same
// object name. The object name is the section name, which is how a new widget finds the place of
// the old one.
TEST_F(Placement, RoundTripIsOneWriteOfFiveKeys) {
    QWidget saved;
    saved.setObjectName("fRealtime");
    saved.setGeometry(100, 120, 300, 200);
    const int writes = nvs::SettingsFile::Main().WriteCount();
    nvs::SaveFormPlacement(&saved);
    EXPECT_EQ(nvs::SettingsFile::Main().WriteCount(), writes + 1);
    // Position and size are both those of the frame, title bar and borders included, so the
    // expected text must not be built from geometry().
    const QRect frame = saved.frameGeometry();
    const QByteArray expected = QString("[fRealtime]\nWindowState=0\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
                                    .arg(frame.left()).arg(frame.top()).arg(frame.width()).arg(frame.height())
                                    .toUtf8();
    EXPECT_EQ(nvs::test::ReadAll(SettingsPath()), expected);

    QWidget restored;
    restored.setObjectName("fRealtime");
    // A size unlike the saved one, so that the equal frames below prove the size came from the
    // file.
    restored.resize(50, 40);
    nvs::RestoreFormPlacement(&restored, true);
    EXPECT_EQ(restored.frameGeometry(), frame);

    QWidget positionOnly;
    positionOnly.setObjectName("fRealtime");
    positionOnly.resize(50, 40);
    // With false only the position is taken over and the window keeps its own size.
    nvs::RestoreFormPlacement(&positionOnly, false);
    EXPECT_EQ(positionOnly.frameGeometry().topLeft(), frame.topLeft());
    EXPECT_EQ(positionOnly.size(), QSize(50, 40));
}

TEST_F(Placement, OffScreenJunkAndMaximised) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case { const char* name; QByteArray section; bool withSize; QPoint pos; QSize size; };
    // The right and bottom edges of a QRect are its last pixels, so a window 40 high that just
    // fits has its top at bottom - 39: on a screen 600 high, bottom is 599 and the window takes
    // rows 560 to 599. The same goes for right - 49 with a width of 50. A value such as 12pt
    // counts as junk as a whole and is not read as 12.
    const Case cases[] = {
        {"left of every screen", "Left=-500\nTop=30\n", false, QPoint(screen.left(), 30), QSize(50, 40)},
        {"below every screen: moved up until it fits", QString("Left=40\nTop=%1\n").arg(screen.bottom() + 1).toUtf8(),
         false, QPoint(40, screen.bottom() - 39), QSize(50, 40)},
        {"partly beyond the right edge: moved left until it fits",
         QString("Left=%1\nTop=0\n").arg(screen.right()).toUtf8(), false, QPoint(screen.right() - 49, 0), QSize(50, 40)},
        {"one past the right edge", QString("Left=%1\nTop=0\n").arg(screen.right() + 1).toUtf8(), false,
         QPoint(screen.right() - 49, 0), QSize(50, 40)},
        {"whole and on screen: exactly where it was", "Left=123\nTop=77\nWidth=90\nHeight=70\n", true, QPoint(123, 77),
         QSize(90, 70)},
        {"junk values give defaults", "Left=12pt\nTop=abc\nWidth=wide\nHeight=\n", true, screen.topLeft(), QSize(50, 40)},
        {"minimised comes back at its place", "WindowState=1\nLeft=-20\nTop=15\n", false, QPoint(0, 15), QSize(50, 40)},
        {"hex values read", "Left=0x10\nTop=0x20\nWidth=0x100\nHeight=0x80\n", true, QPoint(16, 32), QSize(256, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.section.isEmpty() ? QByteArray() : "[Navset]\n" + c.section);
        // The file was written directly and not through its owner, so the owner has to read it
        // again before the restore can see the new section.
        nvs::SettingsFile::Main().Reload();
        QWidget w;
        w.setObjectName("Navset");
        w.resize(50, 40);
        nvs::RestoreFormPlacement(&w, c.withSize);
        EXPECT_EQ(w.frameGeometry().topLeft(), c.pos);
        EXPECT_EQ(w.size(), c.size);
        // Checked for every case, but it matters for WindowState=1: a window saved minimised must
        // not come back hidden from the user.
        EXPECT_FALSE(w.windowState().testFlag(Qt::WindowMinimized));
    }

    // State 2 is maximised. The stored place and size differ from those of the widget, so that
    // taking them over by mistake would show in the checks below.
    WriteSettings("[fWaterfal]\nWindowState=2\nLeft=300\nTop=300\nWidth=10\nHeight=10\n");
    nvs::SettingsFile::Main().Reload();
    QWidget maximised;
    maximised.setObjectName("fWaterfal");
    maximised.resize(50, 40);
    nvs::RestoreFormPlacement(&maximised, true);
    EXPECT_TRUE(maximised.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(maximised.size(), QSize(50, 40)) << "saved size ignored";
    EXPECT_NE(maximised.pos(), QPoint(300, 300)) << "saved position ignored";
}

// Without a stored section the place is worked out from the work area and the windows already
// open, so the order matters: each window is shown and placed before the next, and the centred one
// comes last, with two windows to avoid.
TEST_F(Placement, AWindowWithoutAStoredPlaceIsCascadedWholeOnTheWorkArea) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget first, second, centred;
    first.setObjectName("fRealtime");
    second.setObjectName("fSVP");
    centred.setObjectName("fRunline1");
    for (QWidget* w : {&first, &second, &centred}) w->resize(300, 200);
    // Has to be set before the window is first placed, since the restore below is what acts on it.
    nvs::SetFirstPlacement(&centred, nvs::FirstPlacement::Centred);
    for (QWidget* w : {&first, &second, &centred}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Placed as it is shown, as the windows do; a cascade steps past the windows on screen.
        w->show();
        nvs::RestoreFormPlacement(w, true);
        EXPECT_TRUE(available.contains(w->frameGeometry()));
        EXPECT_EQ(w->size(), QSize(300, 200)) << "size kept";
    }
    EXPECT_NE(second.frameGeometry().topLeft(), first.frameGeometry().topLeft()) << "cascaded";
    // Centred, unless that covers a window open before it: then off them both.
    QRect middle(QPoint(0, 0), centred.frameGeometry().size());
    middle.moveCenter(available.center());
    // Which branch runs depends on the size of the screen the test runs on: on a small one the
    // centre overlaps a cascaded window, on a large one it is free.
    if (middle.intersects(first.frameGeometry()) || middle.intersects(second.frameGeometry())) {
        EXPECT_FALSE(centred.frameGeometry().intersects(first.frameGeometry()));
        EXPECT_FALSE(centred.frameGeometry().intersects(second.frameGeometry()));
    } else {
        EXPECT_EQ(centred.frameGeometry().center(), available.center());
    }
    // Placed again in the same run: the same place, not the next cascade step.
    const QPoint again = first.frameGeometry().topLeft();
    // The first window now has two others on screen beside it, so a placement worked out afresh
    // could differ from the one it got.
    nvs::RestoreFormPlacement(&first, false);
    EXPECT_EQ(first.frameGeometry().topLeft(), again);
}

// Works on plain rectangles, so the expected frames do not depend on the screen. The slot is the
// step of the cascade, and each step moves a window 30 pixels right and 30 down from the first
// free corner.
TEST_F(Placement, CascadeKeepsClearOfTheBarsAndWithinTheWorkArea) {
    const QRect available(0, 0, 1280, 1000);
    const std::vector<QRect> bars = {QRect(0, 20, 987, 22), QRect(0, 42, 987, 30), QRect(0, 72, 36, 500)};
    // A main window of 989x576 in the corner: its title bar, menu and tool bars, the band of
    // the map holding the status banner and the status bar.
    const std::vector<QRect> mainWindow = {QRect(0, 0, 989, 20),  QRect(1, 20, 987, 77),  QRect(1, 97, 84, 474),
                                           QRect(85, 99, 903, 32), QRect(85, 552, 903, 19)};
    struct Case { const char* name; QSize size; std::vector<QRect> bars; int slot; QRect expected; };
    // With a height of 900 in a work area of 1000, the offsets 0, 30, 60 and 90 fit, so slot 5
    // wraps round to the second step, 30,30. In the main window, the space between banner and
    // status bar runs from 99 + 32 = 131 to 552, which is 421 rows: 300 fits and 429 does not.
    // Below it, 571 + 429 = 1000 just fits, while a height of 500 does not and goes to the right,
    // where 989 + 280 = 1269 stays within 1280.
    const Case cases[] = {
        {"first: below the bars across, right of the bar down the left", {400, 300}, bars, 0, QRect(36, 72, 400, 300)},
        {"second: one title bar further", {400, 300}, bars, 1, QRect(66, 102, 400, 300)},
        {"no bars: the work area's corner", {400, 300}, {}, 0, QRect(0, 0, 400, 300)},
        {"steps that would leave the work area start over", {400, 900}, {}, 5, QRect(30, 30, 400, 900)},
        {"too tall to miss the bars: whole on screen, covering the least of them", {400, 990}, bars, 0, QRect(880, 0, 400, 990)},
        {"between the status banner and the status bar where it fits", {400, 300}, mainWindow, 0, QRect(85, 131, 400, 300)},
        {"too tall for between them: below the main window", {317, 429}, mainWindow, 0, QRect(0, 571, 317, 429)},
        {"nor below it: beside it", {280, 500}, mainWindow, 0, QRect(989, 0, 280, 500)},
        {"larger than the work area: its top-left corner shown", {1400, 1100}, {}, 3, QRect(0, 0, 1400, 1100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect r = nvs::CascadeFrame(c.size, available, c.bars, c.slot);
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // A frame larger than the work area cannot lie inside it, so the last case is left out of
        // this check.
        if (c.size.width() <= available.width() && c.size.height() <= available.height())
            EXPECT_TRUE(available.contains(r));
    }
}

// Off the main window's bars first, then off the other windows open where there is room
// for both; with no room clear of both, the bars still come first.
TEST_F(Placement, CascadeKeepsOffTheOtherWindowsWhereThereIsRoom) {
    const QRect available(0, 0, 1280, 1000);
    const std::vector<QRect> mainWindow = {QRect(0, 0, 989, 20),  QRect(1, 20, 987, 77),  QRect(1, 97, 84, 474),
                                           QRect(85, 99, 903, 32), QRect(85, 552, 903, 19)};
    struct Case { const char* name; QSize size; std::vector<QRect> others; QRect expected; };
    // The places are tried in turn. With 85,131 taken, the window goes below the main window at
    // row 571; with that taken too, it goes right of the first, at 85 + 400 = 485, where it still
    // ends above the status bar at 552. If another window covers the whole work area, the result
    // is the same as with no other window.
    const Case cases[] = {
        {"no other window: between the status banner and the status bar", {400, 300}, {}, QRect(85, 131, 400, 300)},
        {"one there: below the main window", {400, 300}, {QRect(85, 131, 400, 300)}, QRect(0, 571, 400, 300)},
        {"one there and one below: beside the first", {400, 300}, {QRect(85, 131, 400, 300), QRect(0, 571, 400, 300)},
         QRect(485, 131, 400, 300)},
        {"no room clear of both: clear of the bars all the same", {400, 300}, {QRect(0, 0, 1280, 1000)},
         QRect(85, 131, 400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect r = nvs::CascadeFrame(c.size, available, mainWindow, 0, c.others);
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

// With no room off the other windows, their title bars stay in sight: by them the user reaches
// a window under another.
TEST_F(Placement, CascadeLeavesTheOtherWindowsTitleBarsInSight) {
    const QRect available(0, 0, 1000, 1000);
    // One window as large as the work area, one over the bottom-left quarter; their title bars.
    const std::vector<QRect> others = {QRect(0, 0, 1000, 1000), QRect(0, 500, 500, 500)};
    const std::vector<QRect> titles = {QRect(0, 0, 1000, 30), QRect(0, 500, 500, 30)};
    struct Case { const char* name; QSize size; std::vector<QRect> titles; QRect expected; };
    // At row 30 a window 500 high reaches row 529 and would cover the second title bar, rows 500
    // to 529, unless it starts at column 500. A height of 990 leaves only rows 0 to 10 to start
    // from; starting at 10 covers 20 rows of the large window's title bar instead of 30.
    const Case cases[] = {
        {"title bars not given: the corner, over the large one's title bar", {500, 500}, {}, QRect(0, 0, 500, 500)},
        {"below the large one's title bar, beside the other", {500, 500}, titles, QRect(500, 30, 500, 500)},
        {"too tall to leave them in sight: as little of them as can be", {500, 990}, titles, QRect(500, 10, 500, 990)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect r = nvs::CascadeFrame(c.size, available, {}, 0, others, c.titles);
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

// A window made to be centred stays centred unless centring covers the main window's bars;
// then it goes where a cascaded window goes.
TEST_F(Placement, ACentredWindowMovesOnlyOffTheBars) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A strip 40 pixels high along the top of the work area stands in for the bars. It is made at
    // the origin and then moved, as the work area need not start at 0,0.
    QRect bars(QPoint(0, 0), QSize(available.width(), 40));
    bars.moveTopLeft(available.topLeft());
    const struct {
        const char* name;
        QSize size;
        bool centred;
    } cases[] = {{"small: centred", {300, 200}, true}, {"as tall as the work area: off the bars", {300, available.height() - 60}, false}};
    // The tall window is 60 lower than the work area, so centring it leaves about 30 rows above
    // and would cover the last 10 of the strip. Moved down to row 40 it still fits, with 20 rows
    // to spare.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The areas are handed over as a function and have to be in place before the window is
        // placed.
        nvs::SetKeepClearAreas([bars] { return std::vector<QRect>{bars}; });
        QWidget w;
        w.setObjectName("HelmForm");
        w.resize(c.size);
        nvs::SetFirstPlacement(&w, nvs::FirstPlacement::Centred);
        w.show();
        nvs::RestoreFormPlacement(&w, true);
        const QRect frame = w.frameGeometry();
        if (c.centred)
            EXPECT_EQ(frame.center(), available.center());
        else
            EXPECT_FALSE(frame.intersects(bars)) << frame.x() << "," << frame.y();
        EXPECT_TRUE(available.contains(frame));
        // The areas belong to no single window, so they are taken away again; otherwise later
        // placements in the same process would go on avoiding this strip.
        nvs::SetKeepClearAreas({});
    }
}

TEST_F(Placement, OtherSectionsSurviveAndBatchesWriteOnce) {
    // The comment line and the CRLF line ends are there to be kept: saving placements may add
    // sections but must leave the existing bytes as they are.
    WriteSettings("; kept\r\n[APPLICATION]\r\nThemeStyle=Carbon\r\n");
    nvs::SettingsFile::Main().Reload();
    const int writes = nvs::SettingsFile::Main().WriteCount();
    {
        // Holds back the writes until it goes out of scope, so the inner block decides when the
        // file is written: three windows saved, one write at the closing brace.
        nvs::SettingsBatch outer;
        for (const char* name : {"Offsets", "Navset", "FNav"}) {
            QWidget w;
            w.setObjectName(name);
            nvs::SaveFormPlacement(&w);
        }
        EXPECT_EQ(nvs::SettingsFile::Main().WriteCount(), writes) << "nothing written inside the batch";
    }
    EXPECT_EQ(nvs::SettingsFile::Main().WriteCount(), writes + 1);
    const QByteArray text = nvs::test::ReadAll(SettingsPath());
    // New sections follow the existing text in the order they were saved, and take over its CRLF
    // line ends.
    EXPECT_TRUE(text.startsWith("; kept\r\n[APPLICATION]\r\nThemeStyle=Carbon\r\n[Offsets]\r\n"));
    EXPECT_TRUE(text.contains("[FNav]\r\nWindowState=0\r\n"));
    EXPECT_EQ(&nvs::SettingsFile::Main(), &nvs::SettingsFile::ForPath(SettingsPath().toStdString()))
        << "one owner per settings file";
}

}  // namespace
