/*
 * Checks that a file is replaced as a whole or not at all, both in one call with WriteWholeFile
 * and in parts with WholeFileWriter. Each test works in a temporary folder and looks at the
 * contents, and where it matters at the number of files there, since the new bytes wait in a
 * second file beside the old one. With the writer the order is Open, Write as often as needed,
 * then Commit; the old contents stay in place until that last step.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "platform/WholeFile.h"
#include "platform/WholeFileWriter.h"
#include "support/TestSupport.h"

namespace {

// The mask drops the file type bits, so 0100644 comes back as 0644. If stat fails the zeroed
// struct gives 0, which matches no expected mode.
unsigned ModeOf(const QString& path) {
    struct stat st {};
    ::stat(path.toLocal8Bit().constData(), &st);
    return st.st_mode & 07777;
}

struct ModeCase {
    const char* name;
    int existingMode;  // -1: no file yet
    // The first value is the mode for a new file, the second forces it on an existing one: 0640
    // with {0600, false} stays 0640, while 0644 with {0600, true} becomes 0600.
    nvs::WholeFileMode mode;
    unsigned expected;
};

TEST(WholeFile, ReplacesTheFileWithTheRightMode) {
    const ModeCase cases[] = {
        {"new file, default", -1, {}, 0644},
        {"new private file", -1, {0600, false}, 0600},
        {"existing mode kept", 0640, {0600, false}, 0640},
        {"private forced over an open file", 0644, {0600, true}, 0600},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = nvs::test::MakeTempDir("whole");
        const QString path = dir + "/file.txt";
        if (c.existingMode >= 0) {
            // Longer than the new text, so writing over it in place without cutting it off would
            // leave a visible tail.
            nvs::test::WriteAll(path, "old contents that are longer than the new ones");
            ::chmod(path.toLocal8Bit().constData(), c.existingMode);
        }
        std::string error;
        ASSERT_TRUE(nvs::WriteWholeFile(path.toStdString(), "new\r\n", &error, c.mode)) << error;
        EXPECT_EQ(nvs::test::ReadAll(path), QByteArray("new\r\n"));
        EXPECT_EQ(ModeOf(path), c.expected);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1) << "no temporary file left";
    }
}

TEST(WholeFile, AFailedWriteLeavesTheOldFileAlone) {
    const QString dir = nvs::test::MakeTempDir("whole-ro");
    const QString path = dir + "/file.txt";
    nvs::test::WriteAll(path, "old");
    // A folder that cannot hold the temporary file; root ignores permission bits, so use a
    // path whose folder is a regular file instead.
    std::string error;
    EXPECT_FALSE(nvs::WriteWholeFile((path + "/inside.txt").toStdString(), "new", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(nvs::test::ReadAll(path), QByteArray("old"));
}


// A file written in parts as its bytes are made: the old file stays whole until Commit, and a
// writer let go without it leaves the old file and no temporary file behind.
TEST(WholeFile, WrittenInPartsReplacesTheFileOnlyOnCommit) {
    const QString dir = nvs::test::MakeTempDir("whole-parts");
    const QString path = dir + "/drawing.nvpx";
    nvs::test::WriteAll(path, "old drawing");
    {
        // Goes out of scope without Commit, which is how a writer is abandoned.
        nvs::WholeFileWriter file;
        ASSERT_TRUE(file.Open(path.toStdString())) << file.Failure();
        ASSERT_TRUE(file.Write("first part, ")) << file.Failure();
        ASSERT_TRUE(file.Write("second part")) << file.Failure();
        EXPECT_EQ(nvs::test::ReadAll(path), QByteArray("old drawing"));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2) << "the new bytes wait beside the old file";
    }
    EXPECT_EQ(nvs::test::ReadAll(path), QByteArray("old drawing"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"drawing.nvpx"}) << "no temporary file left";

    nvs::WholeFileWriter file;
    ASSERT_TRUE(file.Open(path.toStdString())) << file.Failure();
    ASSERT_TRUE(file.Write("new ")) << file.Failure();
    ASSERT_TRUE(file.Write("drawing")) << file.Failure();
    ASSERT_TRUE(file.Commit()) << file.Failure();
    // Read while the writer is still alive, so it is Commit that replaced the file and not the
    // destructor.
    EXPECT_EQ(nvs::test::ReadAll(path), QByteArray("new drawing"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"drawing.nvpx"});
}

}  // namespace
