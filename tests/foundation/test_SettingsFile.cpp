// The settings file's batches: written without the GUI thread waiting for the disk, read back
// as saved, and a failed write told and tried again.
#include <QDir>
#include <QFile>

#include "StartupFixture.h"
#include "foundation/SettingsFile.h"
#include "support/PtyPort.h"

namespace {

// Bytes the calling thread has passed to write() and its kin, by the kernel's count; -1 when
// the kernel does not keep it.
long long BytesThisThreadWrote() {
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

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
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{"Unable to write to " + SettingsPath()});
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

}  // namespace
