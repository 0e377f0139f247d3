// The settings file's batches: written without the GUI thread waiting for the disk, read back
// as saved, and a failed write told and tried again.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>

#include <sys/stat.h>

#include "StartupFixture.h"
#include "foundation/SettingsFile.h"
#include "platform/WholeFile.h"
#include "support/FileSizeLimit.h"
#include "support/PtyPort.h"
#include "support/UnwritableFolder.h"
#include "support/ThreadWaits.h"

namespace {

using nvs::test::BytesThisThreadWrote;

class SettingsBatches : public FreshHome {
protected:
    void SetUp() override {
        FreshHome::SetUp();
        nvs::SettingsFile::Main().Reload();
    }
};

// A click that saves settings must not hold the map while the disk flushes the file: the
// batch hands the file to the writing thread, and the GUI thread writes none of it itself.
TEST_F(SettingsBatches, ABatchIsWrittenByAnotherThreadAndReadBackAsSaved) {
    const long long before = BytesThisThreadWrote();
    if (before < 0) GTEST_SKIP() << "the kernel keeps no count of a thread's writes";
    const std::string value(300, 'v');
    {
        nvs::SettingsBatch batch;
        batch.Ini().WriteString("NTRIP", "Password", value);
        batch.Ini().WriteBool("NTRIP", "AutoConnect", false);
    }
    // The event counter that wakes the writing thread is all the GUI thread wrote.
    EXPECT_LT(BytesThisThreadWrote() - before, 100);
    nvs::IniFile disk;
    ASSERT_TRUE(nvs::test::LoadSaved(disk, SettingsPath().toStdString()));
    EXPECT_EQ(disk.ReadString("NTRIP", "Password", ""), value);
    EXPECT_FALSE(disk.ReadBool("NTRIP", "AutoConnect", true));
    EXPECT_EQ(QFile(SettingsPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0)
        << "a file with a password is private";
}

TEST_F(SettingsBatches, AFailedWriteIsToldOnceItEndedAndTheNextBatchWritesAgain) {
    // A folder where the file should be: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));
    {
        nvs::SettingsBatch batch;
        batch.Ini().WriteInteger("FNav", "Left", 10);
    }
    ASSERT_TRUE(nvs::test::WaitFor([] { return !nvs::MessageSink::RecordedTexts().isEmpty(); }, 10000));
    ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].startsWith("Unable to write to " + SettingsPath() + ": "))
        << nvs::MessageSink::RecordedTexts()[0].toStdString();
    ASSERT_TRUE(QDir(SettingsPath()).removeRecursively());
    // Nothing else changed, yet the value that did not reach the disk is written now.
    {
        nvs::SettingsBatch batch;
        batch.Ini().WriteInteger("FNav", "Left", 10);
    }
    nvs::IniFile disk;
    ASSERT_TRUE(nvs::test::LoadSaved(disk, SettingsPath().toStdString()));
    EXPECT_EQ(disk.ReadInteger("FNav", "Left", 0), 10);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
}

// What is saved before a Commit is not written over by it, nor does Commit's own write wait
// behind a stale one: the file holds the newest values when Commit returns.
TEST_F(SettingsBatches, CommitWritesAfterTheBatchesBeforeIt) {
    for (int i = 1; i <= 20; ++i) {
        nvs::SettingsBatch batch;
        batch.Ini().WriteInteger("FNav", "Left", i);
    }
    nvs::SettingsBatch last;
    last.Ini().WriteInteger("FNav", "Top", 7);
    last.Commit();
    QFile f(SettingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Left=20")) << text.toStdString();
    EXPECT_TRUE(text.contains("Top=7")) << text.toStdString();
}

// A write that fails says why (a read-only folder, a full disk, else the system's words), what
// was not saved and that the next save tries again, and it is written down where the program
// logs (the Events log, through the failure log the main window sets); the file on disk stays
// as it was, and the next batch writes what was not saved.
TEST_F(SettingsBatches, AFailureSaysWhyWhatWasNotSavedAndThatTheNextSaveTriesAgain) {
    struct Fault {
        const char* name;
        const char* why;  // words the reason holds
        std::function<std::function<void()>(const QString& settings)> put;  // returns the undo
    };
    const Fault faults[] = {
        {"a read-only folder", "the folder is read-only",
         [](const QString& settings) -> std::function<void()> {
             auto folder = std::make_shared<nvs::test::UnwritableFolder>(QFileInfo(settings).path());
             if (!folder->ok()) return nullptr;
             return [folder] { folder->Restore(); };
         }},
        {"a full disk (a file no larger than 64 bytes may be made)", "File too large",
         [](const QString&) -> std::function<void()> {
             auto limit = std::make_shared<nvs::test::FileSizeLimit>(64);
             if (!limit->ok()) return nullptr;
             return [limit] { limit->Lift(); };
         }},
        {"a folder in the file's place", "Is a directory",
         [](const QString& settings) -> std::function<void()> {
             QFile::remove(settings);
             QDir().mkpath(settings);
             return [settings] {
                 QDir(settings).removeRecursively();
                 nvs::test::WriteAll(settings, "[FNav]\nLeft=1\n");
             };
         }},
    };
    std::vector<std::string> logged;
    nvs::SettingsFile::SetFailureLog([&logged](const std::string& text) { logged.push_back(text); });
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        const QByteArray old = "[FNav]\nLeft=1\n";
        WriteSettings(old);
        nvs::SettingsFile::Main().Reload();
        nvs::MessageSink::ClearRecorded();
        logged.clear();
        const std::function<void()> undo = f.put(SettingsPath());
        if (!undo) {
            ADD_FAILURE() << "the fault could not be made here";
            continue;
        }
        {
            nvs::SettingsBatch batch;
            batch.Ini().WriteInteger("EVENTS", "Event Number", 5);
            batch.Ini().WriteString("NTRIP", "Mountpoint", std::string(80, 'm'));
        }
        const bool told = nvs::test::WaitFor([] { return !nvs::MessageSink::RecordedTexts().isEmpty(); }, 10000);
        nvs::SettingsFile::Main().WaitForWrites();
        undo();
        ASSERT_TRUE(told);
        const QString text = nvs::MessageSink::RecordedTexts().value(0);
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
        EXPECT_EQ(nvs::MessageSink::Recorded().value(0).kind, nvs::MessageKind::Error);
        EXPECT_TRUE(text.startsWith("Unable to write to " + SettingsPath() + ": ")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(f.why))) << text.toStdString();
        EXPECT_TRUE(text.contains("Not saved: the changes to [EVENTS], [NTRIP] since the last save."))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith("The next save tries again.")) << text.toStdString();
        EXPECT_EQ(logged, std::vector<std::string>{text.toStdString()});
        EXPECT_EQ(nvs::test::ReadAll(SettingsPath()), old);
        // No temporary file is left beside the settings.
        EXPECT_EQ(QDir(QFileInfo(SettingsPath()).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // The next save writes what was not saved, with its own change.
        {
            nvs::SettingsBatch batch;
            batch.Ini().WriteInteger("FNav", "Top", 2);
        }
        nvs::IniFile disk;
        ASSERT_TRUE(nvs::test::LoadSaved(disk, SettingsPath().toStdString()));
        EXPECT_EQ(disk.ReadInteger("EVENTS", "Event Number", 0), 5);
        EXPECT_EQ(disk.ReadInteger("FNav", "Top", 0), 2);
        EXPECT_EQ(disk.ReadInteger("FNav", "Left", 0), 1);
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    }
    nvs::SettingsFile::SetFailureLog(nullptr);
}

// A batch that tells its own failure hears the outcome of the write that carried its change,
// also when a newer batch replaced that write before it started, and nothing else shows it.
TEST_F(SettingsBatches, ABatchThatTellsItsOwnFailureHearsTheWriteThatCarriedIt) {
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));
    std::vector<std::string> heard(3, "<not yet>");
    for (int i = 0; i < 3; ++i) {
        nvs::SettingsBatch batch;
        batch.Ini().WriteInteger("EVENTS", "Event Number", i + 1);
        batch.Save([&heard, i](const std::string& failure) { heard[i] = failure; });
    }
    ASSERT_TRUE(nvs::test::WaitFor([&] { return heard[2] != "<not yet>"; }, 10000));
    nvs::SettingsFile::Main().WaitForWrites();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    for (const std::string& h : heard) EXPECT_TRUE(h.rfind("Unable to write to ", 0) == 0) << h;
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    ASSERT_TRUE(QDir(SettingsPath()).removeRecursively());
    std::string last = "<not yet>";
    {
        nvs::SettingsBatch batch;
        batch.Ini().WriteInteger("EVENTS", "Event Number", 4);
        batch.Save([&last](const std::string& failure) { last = failure; });
    }
    ASSERT_TRUE(nvs::test::WaitFor([&] { return last != "<not yet>"; }, 10000));
    EXPECT_EQ(last, "");
}

}  // namespace
