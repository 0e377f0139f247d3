// The program started in-process (offscreen, temporary home): window order, the pointer
// rule during creation, settings folders, dated folders, start-up values, failing creation.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "StartupFixture.h"
#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/Startup.h"
#include "platform/VisualStyles.h"

namespace {

// Runs nvs::RunStartup inside the test process and checks what it leaves behind: windows,
// pointers, overlay values, folders, messages and the exit code. Spied wraps a copy of the
// program's window table so that each creation handler first notes its name and the pointers into
// a CreationSpy; kOrder is the expected order, and its index is also the row in the table and in
// the flags. Each test calls InitSharedDefaults before start-up or folder creation, and tests
// whose start succeeds with real windows end with DestroyWindows, since the window pointers
// outlive a run.
const QStringList kOrder = {"FNav", "Navset", "FShape", "FGPS", "fRealtime", "FMsg",
                            "Offsets", "formAbout", "fSVP", "fRunline1", "fLatency", "fWaterfal",
                            "fTheme", "fJoystick", "fSVPGraph", "frmNTRIPSettings", "fRTCMParsing"};

// What each creation handler saw: which pointers were set while it ran.
struct CreationSpy {
    // Grows in step with pointersSet: entry i of both comes from the same handler call.
    QStringList created;
    QList<QList<bool>> pointersSet;  // per creation, one flag per window of the table
};

// Returns a copy of the program's table in which every creation handler records first and then
// runs the real handler, so the flags show the state on entry. The handlers keep a reference to
// spy, which must therefore live as long as the returned table is used.
std::vector<nvs::WindowCreator> Spied(CreationSpy& spy) {
    std::vector<nvs::WindowCreator> table = nvs::ProgramWindows();
    // Copied before the handlers are wrapped, so the shared copy holds only the real ones. Were it
    // to hold the wrapped handlers, each of which owns it, the two would keep each other alive for
    // ever.
    auto snapshot = std::make_shared<std::vector<nvs::WindowCreator>>(table);
    for (nvs::WindowCreator& c : table) {
        auto inner = c.formCreate;
        const QString name = QString::fromStdString(c.name);
        c.formCreate = [inner, name, snapshot, &spy](QWidget* w) {
            spy.created << name;
            QList<bool> set;
            // current() is asked anew at every creation, so this old copy of the table still shows
            // the pointers of the moment.
            for (const auto& other : *snapshot) set << (other.current() != nullptr);
            spy.pointersSet << set;
            inner(w);
        };
    }
    return table;
}

class Startup : public FreshHome {};

// A complete start with the real windows: order, visibility and names first, then the folders and
// path texts, then the clean-up.
TEST_F(Startup, CreatesWindowsInOrderWithThePointerRule) {
    nvs::InitSharedDefaults();
    CreationSpy spy;
    const auto table = Spied(spy);
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);

    EXPECT_EQ(spy.created, kOrder);
    // A window's own pointer is set before its handler runs, and those of later windows are still
    // null. For Offsets, i is 6, so flags 0 to 6 must be true and 7 to 16 false.
    for (int i = 0; i < spy.pointersSet.size(); ++i) {
        SCOPED_TRACE(kOrder[i].toStdString());
        for (int j = 0; j < kOrder.size(); ++j)
            EXPECT_EQ(spy.pointersSet[i][j], j <= i) << "pointer " << kOrder[j].toStdString();
    }
    for (int i = 0; i < kOrder.size(); ++i) {
        QWidget* w = table[static_cast<size_t>(i)].current();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), kOrder[i]) << "component name equals the pointer name";
        // Only these two are on screen when start-up returns; the other 15 windows exist but stay
        // hidden.
        const bool shownAtStart = kOrder[i] == "Navset" || kOrder[i] == "fJoystick";
        EXPECT_EQ(w->isVisible(), shownAtStart) << kOrder[i].toStdString();
    }
    EXPECT_EQ(QApplication::applicationName(), "Norvik VS");
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    // The settings folder exists; the dated names are today's, below the data root.
    EXPECT_TRUE(QFileInfo(root_ + "/config/Norvik/NVS").isDir());
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Ends with a slash, as the folder values of the program do, so sub-folder and file names are
    // appended with no separator: day + "LOG/" + file name.
    const std::string day = (root_ + "/data/" + today + "/").toStdString();
    EXPECT_EQ(nvs::DateFolderName(), today.toStdString());
    EXPECT_EQ(nvs::StartDateText, today.toStdString());
    EXPECT_EQ(nvs::DayFolder, day);
    EXPECT_EQ(nvs::ProjectFolder, day + "NVP/");
    EXPECT_EQ(nvs::LogFolder, day + "LOG/");
    EXPECT_EQ(nvs::XyzFolder, day + "XYZ/");
    EXPECT_EQ(nvs::SvpFolder, day + "SVP/");
    EXPECT_EQ(nvs::SurveyCsvPath, day + "LOG/" + today.toStdString() + " Coordinates.csv");
    EXPECT_EQ(nvs::EventsLogPath(), day + "LOG/" + today.toStdString() + " Events.log");
    EXPECT_EQ(nvs::SensorForwardUdpIp, "127.0.0.1");
    EXPECT_EQ(nvs::SensorForwardSerialPort, "COM1");
    for (const char* sub : {"NVP", "LOG", "XYZ", "SVP", "JPG", "MP4"})
        EXPECT_TRUE(QFileInfo(QString::fromStdString(day) + sub).isDir()) << sub;

    // The pointers must be null again afterwards, as other tests in this process check which ones
    // are set while windows are created.
    nvs::DestroyWindows(table);
    for (const auto& c : table) EXPECT_EQ(c.current(), nullptr);
}

// Each case is a settings file and the values a start must take from it. A value that is missing
// or cannot be read gives its own default (Light, 40, 8388608, 0) without spoiling the others.
TEST_F(Startup, ReadsLookAndOverlayValuesWithDefaults) {
    struct Case {
        const char* name;
        QByteArray file;  // empty: no file at all
        const char* style;
        int fontSize;
        unsigned depthColor;
        unsigned speedColor;
        QStringList messages;
    };
    // Section and key names match in any case, and numbers may be hexadecimal: 0xFF gives 255 and
    // 0x10 gives 16, while 12pt and navy are no numbers and give 40 and 0. Style names also match
    // in any case (light gives Light), but the name that stands for no style must match exactly:
    // in lower case it is looked up as a style and reported as not found.
    const Case cases[] = {
        {"no settings file", {}, "Light", 40, 8388608, 0, {}},
        {"values as stored",
         "[APPLICATION]\nThemeStyle=Carbon\n[OVERLAY_SETTINGS]\nFontSize=28\nDepthColor=255\nSpeedColor=65280\n",
         "Carbon", 28, 255, 65280, {}},
        {"junk and hex", "[overlay_settings]\nfontsize=12pt\nDEPTHCOLOR=0xFF\nSpeedColor=navy\n", "Light", 40, 255, 0, {}},
        {"hexadecimal font size", "[OVERLAY_SETTINGS]\nFontSize=0x10\n", "Light", 16, 8388608, 0, {}},
        {"no style", "[APPLICATION]\nThemeStyle=Norvik VS - Default\n", "", 40, 8388608, 0, {}},
        {"no-style name in lower case is a style name", "[APPLICATION]\nThemeStyle=norvik vs - default\n", "", 40,
         8388608, 0, {"Style 'norvik vs - default' not found"}},
        {"style name in lower case", "[APPLICATION]\nThemeStyle=light\n", "Light", 40, 8388608, 0, {}},
        {"empty style name", "[APPLICATION]\nThemeStyle=\n", "", 40, 8388608, 0, {"Style '' not found"}},
        {"empty file", "\n", "Light", 40, 8388608, 0, {}},
        {"binary file", QByteArray("\x00\xFF\xFE[\x01\x02]\n\x80\x81=\x00\x00\n", 13), "Light", 40, 8388608, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the file of the case before; empty bytes mean no file. The case for an empty
        // file therefore holds a single line break, or it would never be written.
        QFile::remove(SettingsPath());
        if (!c.file.isEmpty()) WriteSettings(c.file);
        nvs::MessageSink::ClearRecorded();
        nvs::InitSharedDefaults();
        // With an empty table no window is created, so the values and messages come from
        // start-up's own reading alone.
        std::vector<nvs::WindowCreator> none;
        EXPECT_EQ(nvs::RunStartup(*qApp, none, nvs::StartupMode::CreateOnly), 0);
        EXPECT_EQ(nvs::CurrentVisualStyle(), c.style);
        EXPECT_EQ(nvs::OverlayFontSize, c.fontSize);
        EXPECT_EQ(nvs::OverlayDepthColor, c.depthColor);
        EXPECT_EQ(nvs::OverlaySpeedColor, c.speedColor);
        // The whole list is compared, so a message that no case expects fails as well.
        EXPECT_EQ(nvs::MessageSink::RecordedTexts(), c.messages);
        // Start-up only reads: an existing file is never rewritten or shortened.
        if (!c.file.isEmpty()) EXPECT_EQ(nvs::test::ReadAll(SettingsPath()), c.file);
    }
}

TEST_F(Startup, UnreadableSettingsFileGivesDefaultsAndIsNeverOverwritten) {
    QDir().mkpath(SettingsPath());  // a folder where the file should be: it cannot be read
    nvs::InitSharedDefaults();
    CreationSpy spy;
    const auto table = Spied(spy);
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    // Start-up goes on without its settings: all windows are created and it returns 0.
    EXPECT_EQ(spy.created.size(), 17);
    EXPECT_EQ(nvs::OverlayFontSize, 40);
    EXPECT_TRUE(nvs::SettingsFile::Main().LoadFailed());
    // Gives Flush a change to write. It must throw rather than replace what could not be read, and
    // the folder must still be there afterwards.
    nvs::SettingsFile::Main().Ini().WriteInteger("X", "y", 1);
    EXPECT_THROW(nvs::SettingsFile::Main().Flush(), nvs::SettingsWriteError);
    EXPECT_TRUE(QFileInfo(SettingsPath()).isDir());
    nvs::DestroyWindows(table);
}

// What one failing start leaves for the checks. The handlers in its table write to its other two
// fields, so it must outlive the run.
struct FailingStart {
    std::vector<nvs::WindowCreator> table;
    QList<bool> pointersAtFailure;
    int laterCreations = 0;
};

TEST_F(Startup, FailingCreationShowsErrorOnceAndExitsNonZero) {
    // inConstructor picks the step that throws, stdException what is thrown. A standard exception
    // is shown by its own text, anything else as "Unknown error".
    struct Case { const char* name; bool inConstructor; bool stdException; QString shown; };
    const Case cases[] = {
        {"creation handler throws", false, true, "Settings section unreadable"},
        {"constructor throws a non-standard value", true, false, "Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        nvs::InitSharedDefaults();
        auto run = std::make_shared<FailingStart>();
        run->table = nvs::ProgramWindows();
        // Taken before the failing step is put in, so the handlers that capture it carry the
        // untouched table and not themselves.
        auto snapshot = run->table;
        auto fail = [c] {
            if (c.stdException) throw std::runtime_error("Settings section unreadable");
            throw 7;
        };
        // The creators live in run->table, so they hold run by plain pointer, not by owner.
        FailingStart* r = run.get();
        // Row 4 is fRealtime: four windows are complete before it and twelve would follow.
        nvs::WindowCreator& fifth = run->table[4];
        if (c.inConstructor) {
            // The flags are taken before the throw. No widget is ever returned, so this window's
            // own pointer must still be null; the return only satisfies the signature.
            fifth.construct = [fail, snapshot, r]() -> QWidget* {
                for (const auto& w : snapshot) r->pointersAtFailure << (w.current() != nullptr);
                fail();
                return nullptr;
            };
        } else {
            // Here the window has been constructed and its pointer set, so the failure leaves one
            // more window to clear away than a throwing constructor does.
            fifth.formCreate = [fail, snapshot, r](QWidget*) {
                for (const auto& w : snapshot) r->pointersAtFailure << (w.current() != nullptr);
                fail();
            };
        }
        // Counts each creation handler after the failing one; the count must stay at 0.
        for (size_t i = 5; i < run->table.size(); ++i) {
            auto inner = run->table[i].formCreate;
            run->table[i].formCreate = [inner, r](QWidget* w) {
                ++r->laterCreations;
                inner(w);
            };
        }
        // Should start-up wrongly enter the event loop, this ends it, and the time shows it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
        // Far beyond what a start-up that fails takes on a busy machine.
        guard.start(20000);
        QElapsedTimer clock;
        clock.start();
        // In this mode a start that succeeded would stay in the event loop until the guard ends it
        // at 20000 ms, which the limit of 15000 ms below would catch.
        const int code = nvs::RunStartup(*qApp, run->table, nvs::StartupMode::RunEventLoop);
        EXPECT_LT(clock.elapsed(), 15000) << "no event loop ran";
        EXPECT_NE(code, 0);
        EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{c.shown});
        EXPECT_EQ(nvs::MessageSink::Recorded().first().kind, nvs::MessageKind::Error);
        EXPECT_EQ(run->laterCreations, 0);
        ASSERT_EQ(run->pointersAtFailure.size(), 17);
        // A throwing constructor leaves pointers 0 to 3 set, a throwing handler 0 to 4.
        for (int j = 0; j < 17; ++j)
            EXPECT_EQ(run->pointersAtFailure[j], c.inConstructor ? j < 4 : j <= 4) << kOrder[j].toStdString();
        // RunStartup itself must destroy the windows made before the failure; the test does not
        // call DestroyWindows here.
        for (size_t j = 0; j < run->table.size(); ++j)
            EXPECT_EQ(run->table[j].current(), nullptr) << kOrder[static_cast<int>(j)].toStdString();
    }
}

TEST_F(Startup, DataRootThatCannotBeCreatedIsReportedNotFatal) {
    nvs::test::WriteAll(root_ + "/blocker", "a file, not a folder");
    // The data root lies below a plain file, so no folder can be made there. It is set before the
    // defaults and the start, which must both see it.
    qputenv("NVS_DATA_ROOT", (root_ + "/blocker/NVP").toUtf8());
    nvs::InitSharedDefaults();
    CreationSpy spy;
    const auto table = Spied(spy);
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    EXPECT_EQ(spy.created.size(), 17);
    const QStringList shown = nvs::MessageSink::RecordedTexts();
    // Several folders are wanted, but one call gives one message. The direct call of
    // EnsureDataFolders below returns false and again tells it once.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Cannot create log folder ")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(". Check if you are authorized create folder at this address."));
    nvs::MessageSink::ClearRecorded();
    EXPECT_FALSE(nvs::EnsureDataFolders());
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    EXPECT_EQ(nvs::test::ReadAll(root_ + "/blocker"), QByteArray("a file, not a folder"));
    nvs::DestroyWindows(table);
}

// Calls EnsureDataFolders with no start-up around it. The XYZ folder, which a full start does
// leave behind, is not made by this call.
TEST_F(Startup, EnsureDataFoldersMakesTodaysFoldersButNotXyz) {
    nvs::InitSharedDefaults();
    ASSERT_TRUE(nvs::EnsureDataFolders());
    const QString day = root_ + "/data/" + QDate::currentDate().toString("yyyy-MM-dd");
    for (const char* sub : {"NVP", "LOG", "SVP"}) EXPECT_TRUE(QFileInfo(day + "/" + sub).isDir()) << sub;
    EXPECT_FALSE(QFileInfo(day + "/XYZ").exists());
    ASSERT_TRUE(nvs::EnsureDataFolders()) << "all present: nothing to do";
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
}

// A write cut short by a crash leaves "<settings>.tmpXXXXXX" beside the settings; the next start
// removes it. A write in progress (another copy of the program saving now, which holds its
// file's lock) and files of other names are left alone.
TEST_F(Startup, TemporaryFilesLeftByAnEarlierWriteAreRemovedAtStart) {
    // Left differs from the value in the leftover, so reading 10 at the end shows that the
    // settings file itself was used.
    WriteSettings("[FNav]\nLeft=10\n");
    const QString left = SettingsPath() + ".tmpQ7x2Lm";
    const QString leftEmpty = SettingsPath() + ".tmpAAAAAA";
    const QString inProgress = SettingsPath() + ".tmpW0rk1n";
    // A leftover has exactly six characters after ".tmp". These names have none, eight, another
    // ending or another file's name in front, and must all stay.
    const QString others[] = {SettingsPath() + ".tmp", SettingsPath() + ".tmpTooLong7", SettingsPath() + ".bak",
                              root_ + "/config/Norvik/NVS/Other.ini.tmpQ7x2Lm"};
    nvs::test::WriteAll(left, "[FNav]\nLeft=1");
    nvs::test::WriteAll(leftEmpty, "");
    nvs::test::WriteAll(inProgress, "[FNav]\nLe");
    for (const QString& o : others) nvs::test::WriteAll(o, "kept");
    // An flock lock belongs to this opening of the file, so a second opening conflicts with it
    // even in the same process. That lets the test play the other copy of the program; the
    // descriptor stays open until the checks are done, since closing it drops the lock.
    const int held = ::open(QFile::encodeName(inProgress).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    nvs::InitSharedDefaults();
    CreationSpy spy;
    const auto table = Spied(spy);
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(leftEmpty));
    EXPECT_TRUE(QFileInfo::exists(inProgress));
    for (const QString& o : others) EXPECT_TRUE(QFileInfo::exists(o)) << o.toStdString();
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadInteger("FNav", "Left", 0), 10);
    ::close(held);
    nvs::DestroyWindows(table);
}

// A start-up that fails after a window saved its settings still tells a write of them that
// failed, before it returns: after it the program ends, and a write told later is told to no one.
TEST_F(Startup, AWriteThatFailsAtAFailedStartIsTold) {
    nvs::InitSharedDefaults();
    QDir().mkpath(QFileInfo(SettingsPath()).path());
    // Row 3 (FGPS) saves settings that cannot be written, and row 4 (fRealtime) then throws, so
    // the start fails with a write still to be told.
    auto table = nvs::ProgramWindows();
    auto save = table[3].formCreate;
    const QString settings = SettingsPath();
    table[3].formCreate = [save, settings](QWidget* w) {
        save(w);
        // The file's place is taken by a folder: the write of the batch below fails.
        QDir().mkpath(settings);
        // The batch ends with the handler and hands over its write there, when the folder is
        // already in the file's place.
        nvs::SettingsBatch batch;
        batch.Ini().WriteInteger("FGPS", "Left", 5);
    };
    table[4].formCreate = [](QWidget*) { throw std::runtime_error("Settings section unreadable"); };
    EXPECT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::RunEventLoop), 1);
    // Read at once: nothing of the test's own loop has run since.
    const QStringList shown = nvs::MessageSink::RecordedTexts();
    // Start-up's own error comes first and the failed write second. Were RunStartup to return
    // without waiting for the write, the second could be absent here.
    ASSERT_EQ(shown.size(), 2) << shown.join("|").toStdString();
    EXPECT_EQ(shown[0], "Settings section unreadable");
    EXPECT_TRUE(shown[1].startsWith("Unable to write to " + SettingsPath() + ": ")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("[FGPS]")) << shown[1].toStdString();
}

}  // namespace
