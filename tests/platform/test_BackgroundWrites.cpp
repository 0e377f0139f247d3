// Files rewritten whole on the writing thread: order, the newest content, failures told on the
// GUI thread, and the wait of whoever reads the file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <sys/stat.h>

#include "platform/BackgroundWrites.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::BackgroundWrites;

std::string Text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

TEST(BackgroundWrites, EachFileEndsWithItsNewestContentAndEveryWriteIsTold) {
    const QString dir = nvs::test::MakeTempDir("bgw");
    const std::string a = (dir + "/a.ini").toStdString(), b = (dir + "/b.ini").toStdString();
    std::vector<std::string> told;
    const auto tell = [&told](const std::string& what) {
        return [&told, what](bool ok, const std::string&) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << what;
            told.push_back(what + (ok ? " ok" : " failed"));
        };
    };
    BackgroundWrites& writes = BackgroundWrites::Get();
    for (int i = 1; i <= 50; ++i) {
        writes.Write(a, "a" + std::to_string(i), {}, tell("a"));
        writes.Write(b, "b" + std::to_string(i), {}, tell("b"));
    }
    // Spelt another way, a path is the same file: waiting for it waits for its writes.
    writes.Wait((dir + "//./a.ini").toStdString());
    EXPECT_EQ(Text(QString::fromStdString(a)), "a50");
    writes.Wait(b);
    EXPECT_EQ(Text(QString::fromStdString(b)), "b50");
    ASSERT_TRUE(nvs::test::WaitFor([&] {
        return std::count(told.begin(), told.end(), "a ok") > 0 && std::count(told.begin(), told.end(), "b ok") > 0;
    }));
    for (const std::string& t : told) EXPECT_TRUE(t == "a ok" || t == "b ok") << t;
    // A file written once more after all that is written again: the thread goes on.
    writes.Write(a, "last", {}, nullptr);
    writes.Wait({});
    EXPECT_EQ(Text(QString::fromStdString(a)), "last");
}

TEST(BackgroundWrites, AFailedWriteIsToldWithItsReasonAndLeavesTheOldFile) {
    const QString dir = nvs::test::MakeTempDir("bgw");
    // A folder where the file should be: it cannot be replaced.
    const QString path = dir + "/settings.ini";
    ASSERT_TRUE(QDir().mkdir(path));
    bool told = false, ok = true;
    std::string reason;
    BackgroundWrites::Get().Write(path.toStdString(), "new", {}, [&](bool result, const std::string& why) {
        told = true;
        ok = result;
        reason = why;
    });
    ASSERT_TRUE(nvs::test::WaitFor([&] { return told; }));
    EXPECT_FALSE(ok);
    EXPECT_NE(reason.find("cannot replace the file"), std::string::npos) << reason;
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(dir).entryList({"settings.ini.tmp*"}, QDir::Files).isEmpty()) << "no temporary file is left";
}

TEST(BackgroundWrites, FinishLandsEveryWriteAndALaterWriteStartsAgain) {
    const QString dir = nvs::test::MakeTempDir("bgw");
    const std::string path = (dir + "/p.ini").toStdString();
    BackgroundWrites& writes = BackgroundWrites::Get();
    for (int round = 0; round < 3; ++round) {
        writes.Write(path, "round " + std::to_string(round), nvs::WholeFileMode{0600, true}, nullptr);
        writes.Finish();
        EXPECT_EQ(Text(QString::fromStdString(path)), "round " + std::to_string(round));
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the mode given goes with the write";
}

}  // namespace
