// Settings saved while the program runs reach the disk from the writing thread: the GUI thread
// writes none of the file, so a click that saves settings never holds the map while the disk
// flushes it (the kernel's count of the bytes a thread passed to write() shows it), and a failure
// is said once it is known. Only the end of the program waits for the disk; a failure there is
// said, with its reason, and logged, and the program ends all the same.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>

#include "gnss/NorvikNTRIPClient.h"
#include "gnss/TestCaster.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/UnwritableFolder.h"
#include "tools/TNavset.h"
#include "tools/TfRunline1.h"
#include "support/ThreadWaits.h"

namespace {

using nvs::test::BytesThisThreadWrote;

// The names of this process's threads now.
QStringList ThreadNames() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

class SettingsWritesOfTheRun : public nvs::test::ProgramFixture {
protected:
    SettingsWritesOfTheRun() : ProgramFixture("setrun") {}
};

// Every save made while the program runs, each through the control the surveyor uses, with a
// settings file of 256 KB: written on the GUI thread, the file would show in that thread's count
// whole. What the GUI thread may write besides (the Events log's record, the project file of an
// empty map) is far less than half of it.
TEST_F(SettingsWritesOfTheRun, NoSaveWhileTheProgramRunsWritesTheFileOnTheGuiThread) {
    if (BytesThisThreadWrote() < 0) GTEST_SKIP() << "the kernel keeps no count of a thread's writes";
    QByteArray settings = "[FNav]\nLeft=10\n[EVENTS]\nEvent Number=4\n[Padding]\n";
    for (int i = 0; settings.size() < 256 * 1024; ++i)
        settings += "Key" + QByteArray::number(i) + "=" + QByteArray(100, 'p') + "\n";
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowSettingsOnce(settings));
    struct Save {
        const char* name;
        std::function<void()> run;
        const char *section, *key, *value;  // what reaches the disk; no value: any
    };
    const Save saves[] = {
        {"Edit > Mark Event", [] { FNav->MarkEvent1->trigger(); }, "EVENTS", "Event Number", "5"},
        {"Reset Events",
         [] {
             nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Yes);
             FNav->btEventResetClick();
         },
         "EVENTS", "Event Number", "0"},
        {"a moved tool window hidden",
         [] {
             Navset->show();
             Navset->move(Navset->pos() + QPoint(37, 0));
             Navset->hide();
         },
         "Navset", "WindowState", "0"},
        {"the settings window's lock ticked", [] { FGPS->LockStateCheck1->click(); }, "LOCK SETTINGS",
         "Lock Settings", "1"},
        {"a boat's name typed",
         [] {
             FGPS->edV1Nm->setText("Pilot");
             FGPS->VesselControlChanged();
         },
         "GPS2", "Name", "Pilot"},
        {"a boat's port chosen",
         [] {
             FGPS->cbV1Pt->addItem("COM7");
             FGPS->cbV1Pt->setCurrentText("COM7");
             FGPS->VesselPortChange(FGPS->cbV1Pt);
         },
         "GPS2", "Port", "COM7"},
        {"File > Save (the project's name)", [] { FNav->Save1Click(); }, "FILE", "Last File Saved", nullptr},
        {"runlines generated",
         [] {
             fRunline1->SetRoute({{1000, 2000}, {1095, 2000}});
             fRunline1->eSpacing->setText("12");
             fRunline1->bGenerateClick();
         },
         "RUNLINE", "Spacing", "12"},
    };
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        nvs::MessageSink::ClearRecorded();
        const long long before = BytesThisThreadWrote();
        s.run();
        const long long wrote = BytesThisThreadWrote() - before;
        EXPECT_LT(wrote, settings.size() / 2) << "bytes the GUI thread wrote";
        nvs::IniFile disk;
        ASSERT_TRUE(nvs::test::LoadSaved(disk, SettingsPath().toStdString()));
        if (s.value != nullptr)
            EXPECT_EQ(disk.ReadString(s.section, s.key, "<missing>"), s.value);
        else
            EXPECT_NE(disk.ReadString(s.section, s.key, ""), "");
        EXPECT_EQ(disk.ReadSection("Padding").size(), nvs::SettingsFile::Main().Ini().ReadSection("Padding").size());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().filter("Unable to write").isEmpty())
            << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    }
}

// A mark whose number cannot be stored is said once the write has failed, with the reason,
// and the next mark stores the number it reached once the folder can be written again.
TEST_F(SettingsWritesOfTheRun, AMarkWhoseNumberCannotBeStoredIsSaidWithTheReason) {
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowSettingsOnce("[EVENTS]\nEvent Number=4\n"));
    nvs::test::UnwritableFolder folder(QFileInfo(SettingsPath()).path());
    ASSERT_TRUE(folder.ok()) << "a folder that cannot be written could not be made here";
    nvs::MessageSink::ClearRecorded();
    FNav->MarkEvent1->trigger();
    ASSERT_TRUE(nvs::test::WaitFor(
        [] { return !nvs::MessageSink::RecordedTexts().filter("could not be stored").isEmpty(); }, 10000));
    const QString told = nvs::MessageSink::RecordedTexts().filter("could not be stored").first();
    EXPECT_TRUE(told.startsWith("Event 5 is marked, but its number could not be stored: Unable to write to " +
                                SettingsPath() + ": "))
        << told.toStdString();
    EXPECT_TRUE(told.contains("the folder is read-only")) << told.toStdString();
    EXPECT_TRUE(told.contains("[EVENTS]")) << told.toStdString();
    EXPECT_TRUE(EventsLog().contains("Unable to write to " + SettingsPath().toUtf8())) << EventsLog().toStdString();
    folder.Restore();
    FNav->MarkEvent1->trigger();
    nvs::IniFile disk;
    ASSERT_TRUE(nvs::test::LoadSaved(disk, SettingsPath().toStdString()));
    EXPECT_EQ(disk.ReadInteger("EVENTS", "Event Number", 0), 6);
}

// The settings folder made read-only during a survey with the caster connected, then the program
// closed by File > Exit or by the window manager: the failure is said, with its reason, what was
// not saved and that the next save tries again, and logged; then the program ends: its event
// loop returns, the caster's connection is closed and the writing thread is gone.
TEST_F(SettingsWritesOfTheRun, ClosingWithTheSettingsFolderReadOnlyEndsTheProgram) {
    struct Close {
        const char* name;
        std::function<void()> run;
    };
    const Close closes[] = {
        {"File > Exit", [] { FNav->Exit1->trigger(); }},
        {"the window manager's close", [] { FNav->windowHandle()->close(); }},
    };
    for (const Close& c : closes) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> casterSawTheEnd{false};
        nvs::test::TestCaster caster([&casterSawTheEnd](nvs::test::TestCaster& k, int fd, int) {
            k.ReadRequest(fd);
            nvs::test::TestCaster::SendAll(fd, "ICY 200 OK\r\n");
            const std::string frame("\xD3\x00\x04\x3E\xE0\x00\x00\x00\x00\x00", 10);
            while (!k.Stopping()) {
                nvs::test::TestCaster::SendAll(fd, frame);
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                char buffer[512];
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0) {
                    casterSawTheEnd = true;
                    return;
                }
            }
        });
        WriteSettings("[FNav]\nLeft=10\n");
        QByteArray onDisk;
        nvs::MessageSink::ClearRecorded();
        table_ = nvs::ProgramWindows();
        std::unique_ptr<nvs::test::UnwritableFolder> folder;
        bool folderMade = true, endedByTheTest = false;
        int step = 0;
        QTimer drive;
        drive.setInterval(20);
        QObject::connect(&drive, &QTimer::timeout, [&] {
            if (step == 0 && FNav != nullptr && FNav->isVisible() && frmNTRIPSettings != nullptr) {
                TfrmNTRIPSettings* w = frmNTRIPSettings;
                w->edtServer->setText(QStringLiteral("127.0.0.1"));
                w->edtPort->setText(QString::number(caster.Port()));
                w->edtUsername->setText(QStringLiteral("user"));
                w->edtPassword->setText(QStringLiteral("secret"));
                w->boxMountpoint->clear();
                w->boxMountpoint->addItem(QStringLiteral("MNT"));
                w->btnConnect->click();
                step = 1;
            } else if (step == 1 && frmNTRIPSettings->NtripClient->Connected() &&
                       frmNTRIPSettings->NtripClient->TotalBytesReceived() > 0) {
                // What the file holds when its folder becomes read-only stays.
                nvs::SettingsFile::Main().WaitForWrites();
                onDisk = nvs::test::ReadAll(SettingsPath());
                folder = std::make_unique<nvs::test::UnwritableFolder>(QFileInfo(SettingsPath()).path());
                folderMade = folder->ok();
                step = 2;
                drive.stop();
                c.run();
            }
        });
        drive.start();
        // Should the program stay behind its close, this ends it, and the flag shows it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            endedByTheTest = true;
            QCoreApplication::quit();
        });
        guard.start(20000);
        nvs::RunStartup(*qApp, table_, nvs::StartupMode::RunEventLoop);
        guard.stop();
        drive.stop();
        if (folder) folder->Restore();
        ASSERT_TRUE(folderMade) << "a folder that cannot be written could not be made here";
        ASSERT_EQ(step, 2) << "the caster's stream never came";
        EXPECT_FALSE(endedByTheTest) << "the program went on after its close";
        const QStringList failures = nvs::MessageSink::RecordedTexts().filter("Unable to write to");
        ASSERT_FALSE(failures.isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        const QString said = failures.last();
        EXPECT_TRUE(said.startsWith("Unable to write to " + SettingsPath() + ": ")) << said.toStdString();
        EXPECT_TRUE(said.contains("the folder is read-only")) << said.toStdString();
        EXPECT_TRUE(said.contains("Not saved: the changes to [")) << said.toStdString();
        EXPECT_TRUE(said.endsWith("The next save tries again.")) << said.toStdString();
        EXPECT_TRUE(EventsLog().contains(said.toUtf8())) << EventsLog().toStdString();
        EXPECT_EQ(nvs::test::ReadAll(SettingsPath()), onDisk);
        EXPECT_TRUE(nvs::test::WaitFor([&] { return casterSawTheEnd.load(); }, 5000))
            << "the caster's connection stayed open";
        EXPECT_FALSE(ThreadNames().contains("file-writer"));
        for (const nvs::WindowCreator& w : table_) EXPECT_EQ(w.current(), nullptr) << w.name;
    }
}

}  // namespace
