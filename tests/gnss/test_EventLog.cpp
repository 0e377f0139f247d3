// The Events log: CR LF entries appended, never truncated, nothing lost to concurrent writers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "support/TestSupport.h"

namespace {

// The time part is optional and only its shape is checked: nine digits after a blank.
const QString kStamp = R"(\d{4}-\d\d-\d\d( \d{9})?)";

TEST(EventLog, EntriesAreCrLfLinesAppended) {
    const QString dir = nvs::test::MakeTempDir("events");
    const std::string path = (dir + "/2026-01-01 Events.log").toStdString();
    nvs::AppendEventLog("Port COM3 opened", path);
    nvs::AppendEventLog("Project saved", path);
    const QString text = QString::fromUtf8(nvs::test::ReadAll(QString::fromStdString(path)));
    // The break comes before each entry, not after it, so the file opens with CR LF and ends on
    // the last message.
    const QRegularExpression whole("^\\r\\nAuto Event:\\t" + kStamp + "\\tPort COM3 opened\\r\\nAuto Event:\\t" + kStamp +
                                   "\\tProject saved$");
    EXPECT_TRUE(whole.match(text).hasMatch()) << text.toStdString();

    // An existing file is appended to, never truncated; a message is written unchanged.
    const QString other = dir + "/kept.log";
    // This text already ends in CR LF and the entry brings its own, hence the blank line expected
    // below.
    nvs::test::WriteAll(other, "earlier entries\r\n");
    nvs::AppendEventLog("tab\there\nand a break", other.toStdString());
    const QByteArray kept = nvs::test::ReadAll(other);
    EXPECT_TRUE(kept.startsWith("earlier entries\r\n\r\nAuto Event:\t"));
    EXPECT_TRUE(kept.endsWith("\ttab\there\nand a break"));
}

TEST(EventLog, MissingFolderDropsTheEntry) {
    const QString dir = nvs::test::MakeTempDir("events-missing");
    const QString path = dir + "/LOG/x Events.log";
    nvs::AppendEventLog("lost", path.toStdString());
    // Looking for LOG rather than the file shows that the folder was not created either.
    EXPECT_FALSE(QFileInfo::exists(dir + "/LOG"));
}

TEST(EventLog, ConcurrentAppendsLoseNothing) {
    const QString dir = nvs::test::MakeTempDir("events-conc");
    const std::string path = (dir + "/Events.log").toStdString();
    constexpr int kThreads = 8, kEach = 200, kProcesses = 2;
    // Two child processes write at the same time as the threads of this one.
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The fork comes before any thread starts, since a child gets only the calling thread and
        // could inherit a lock that another one held.
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < kEach; ++i) nvs::AppendEventLog("proc " + std::to_string(p) + " entry " + std::to_string(i), path);
            // _exit ends the child here, so it neither runs the rest of the test nor the exit
            // handlers copied from the parent.
            _exit(0);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &path] {
            for (int i = 0; i < kEach; ++i)
                nvs::AppendEventLog("thread " + std::to_string(t) + " entry " + std::to_string(i), path);
        });
    for (auto& th : threads) th.join();
    // Reading before the children have ended could miss entries still to be written; a child that
    // died early shows in the line count.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    const QString text = QString::fromUtf8(nvs::test::ReadAll(QString::fromStdString(path)));
    QStringList lines = text.split("\r\n");
    // The leading CR LF gives an empty first piece; after it, (8 + 2) * 200 = 2000 entries must
    // remain.
    ASSERT_EQ(lines.takeFirst(), QString());
    ASSERT_EQ(lines.size(), (kThreads + kProcesses) * kEach);
    const QRegularExpression line("^Auto Event:\\t" + kStamp + "\\t(thread|proc) \\d+ entry \\d+$");
    QSet<QString> messages;
    for (const QString& l : lines) {
        EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
        // Field 2 onward is the message without its stamp; the set merges repeats, so 2000
        // messages mean none was written twice.
        messages.insert(l.section('\t', 2));
    }
    EXPECT_EQ(messages.size(), (kThreads + kProcesses) * kEach) << "every entry once";
}

TEST(EventLog, DayPathLiesInTheStartDaysLogFolder) {
    nvs::InitSharedDefaults();
    // The expected path is built from LogFolder and DateFolderName() instead of a literal, so no
    // date or root is fixed here.
    EXPECT_EQ(nvs::EventsLogPath(), nvs::LogFolder + nvs::DateFolderName() + " Events.log");
}

}  // namespace
