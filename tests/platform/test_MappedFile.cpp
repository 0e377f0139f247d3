#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <QDir>

#include "platform/MappedFile.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/UnusableFiles.h"

namespace {

// Whether the process maps the file at that path now.
bool ProcessMaps(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
    return false;
}

TEST(MappedFile, GivesEveryByteOfWhatCanBeOpened) {
    const std::string dir = nvs::test::MakeTempDir("mapped").toStdString();
    std::string binary = "Easting,Northing,Elevation\r\n";
    binary += std::string("\0\xff\r", 3);
    for (int i = 0; i < 100000; ++i) binary += "500000.00,4500000.00," + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string path;
        const std::string* contents;  // written first; null: nothing written
        bool opens;
        const char* failure;  // what Failure() says when it does not open
    };
    const std::string empty;
    const Case cases[] = {
        {"a list of megabytes, NUL and all", dir + "/list.xyz", &binary, true, ""},
        {"an empty file", dir + "/empty.xyz", &empty, true, ""},
        {"a missing file", dir + "/missing.xyz", nullptr, false, "it cannot be opened: No such file or directory"},
        {"a folder", dir, nullptr, false, "it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.contents) std::ofstream(c.path, std::ios::binary) << *c.contents;
        nvs::MappedFile f;
        ASSERT_EQ(f.Open(c.path), c.opens);
        EXPECT_EQ(f.Failure(), c.failure);
        EXPECT_EQ(f.Bytes(), c.contents && c.opens ? std::string_view(*c.contents) : std::string_view());
        // The file itself is never mapped: another program cutting it short cannot reach
        // the bytes being read.
        EXPECT_FALSE(ProcessMaps(c.path));
        f.Close();
        EXPECT_TRUE(f.Bytes().empty());
        // A file picked to be imported must hold something; the rest is read alike.
        EXPECT_EQ(f.Open(c.path, nvs::MappedFile::kNoLimit, nvs::MappedFile::Empty::Refused),
                  c.opens && c.contents && !c.contents->empty());
        EXPECT_EQ(f.Failure(), c.contents == &empty ? nvs::MappedFile::kEmptyFailure : c.failure);
        EXPECT_EQ(f.Bytes().size(), c.contents && f.Failure().empty() ? c.contents->size() : 0u);
    }
}

// What cannot be mapped is read: a file of /proc (its size reads as 0), up to the most bytes
// the caller takes.
TEST(MappedFile, ReadsWhatCannotBeMapped) {
    nvs::MappedFile proc;
    ASSERT_TRUE(proc.Open("/proc/self/status"));
    EXPECT_NE(proc.Bytes().find("VmRSS:"), std::string_view::npos);
    EXPECT_FALSE(proc.Open("/proc/self/status", 100));
    EXPECT_EQ(proc.Failure(), "it is longer than the 100 bytes that can be read from it");
}

// Only a regular file is read, and no more of it than the caller takes: anything else is
// refused at once, with its kind, before a byte is read. A named pipe with no writer would
// hold the open for good, and a device such as /dev/zero gives bytes without end.
TEST(MappedFile, OnlyARegularFileIsReadAndNoMoreThanAsked) {
    const std::string dir = nvs::test::MakeTempDir("mappedkinds").toStdString();
    const std::string fifo = dir + "/pipe.xyz";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = dir + "/large.xyz";
    std::ofstream(large, std::ios::binary) << std::string(1001, '7');
    struct Case {
        const char* name;
        std::string path;
        std::size_t most;
        const char* failure;
    };
    const Case cases[] = {
        {"a named pipe no program writes", fifo, nvs::MappedFile::kNoLimit, "it is a named pipe (FIFO), not a file"},
        {"a device that never ends", "/dev/zero", nvs::MappedFile::kNoLimit, "it is a character device, not a file"},
        {"a file larger than asked", large, 1000,
         "it is 1001 bytes long, more than the 1000 bytes that can be read from it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MappedFile f;
        {
            // Should the open wait for a writer, one comes long after, so the test ends.
            nvs::test::PipeRescue rescue(QString::fromStdString(fifo));
            EXPECT_FALSE(f.Open(c.path, c.most));
        }
        EXPECT_EQ(f.Failure(), c.failure);
        EXPECT_TRUE(f.Bytes().empty());
    }
    nvs::MappedFile f;
    ASSERT_TRUE(f.Open(large, 1001));
    EXPECT_EQ(f.Bytes().size(), 1001u);
}

// Another program changes the file while it is read: cut short (or emptied), grown, or
// rewritten with as many bytes. The read is refused with the reason, nothing stays open, and
// the same file reads whole once it is left alone.
TEST(MappedFile, AFileChangedWhileItIsReadIsRefused) {
    const std::string dir = nvs::test::MakeTempDir("mappedchange").toStdString();
    const std::string path = dir + "/list.xyz";
    const std::string contents(3 * nvs::MappedFile::kChunkBytes + 100, '7');
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* reason;
    };
    const Case cases[] = {
        {"cut short", [&] { ASSERT_EQ(::truncate(path.c_str(), 1000), 0); }, "became shorter"},
        {"emptied", [&] { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }, "became shorter"},
        {"removed and cut short", [&] {
             ASSERT_EQ(::truncate(path.c_str(), 10), 0);
             ASSERT_EQ(::unlink(path.c_str()), 0);
         }, "became shorter"},
        {"grown", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "500000 4500000 12\n"; }, "grew"},
        {"rewritten", [&] {
             std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(10);
             f << "x";
             f.close();
             // The change must show even where the clock's tick is coarse.
             struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }, "changed"},
        {"rewritten with its time put back", [&] {
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             // A write within the same step of the system's coarse clock would keep the change
             // time: the clock is let past it first.
             const std::string probe = path + ".clock";
             for (;;) {
                 std::ofstream(probe) << "x";
                 struct stat now {};
                 ASSERT_EQ(::stat(probe.c_str(), &now), 0);
                 if (now.st_ctim.tv_sec != before.st_ctim.tv_sec || now.st_ctim.tv_nsec != before.st_ctim.tv_nsec) break;
                 std::this_thread::yield();
             }
             std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(10);
             f << "x";
             f.close();
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }, "changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        int calls = 0;
        nvs::MappedFile::SetAfterEachRead([&](const std::string& read) {
            EXPECT_EQ(read, path);
            if (calls++ == 0) c.change();
        });
        nvs::MappedFile f;
        EXPECT_FALSE(f.Open(path));
        nvs::MappedFile::SetAfterEachRead({});
        EXPECT_GE(calls, 1);
        EXPECT_NE(f.Failure().find(c.reason), std::string::npos) << f.Failure();
        EXPECT_TRUE(f.Bytes().empty());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        ASSERT_TRUE(f.Open(path));
        EXPECT_EQ(f.Bytes(), contents);
        EXPECT_TRUE(f.Failure().empty());
    }
}

// A file written over with its size kept and its old modification time put back, as a copy
// that keeps times (cp -p) leaves it, is another version: the change time, which nothing sets
// back, tells it.
TEST(MappedFile, AStampTellsAFileWrittenOverWithItsTimePutBack) {
    const std::string dir = nvs::test::MakeTempDir("mappedstamp").toStdString();
    const std::string path = dir + "/list.xyz", other = dir + "/other.xyz";
    std::ofstream(path, std::ios::binary) << "500000 4500000 12\n";
    nvs::FileStamp first;
    ASSERT_TRUE(nvs::MappedFile::StampOf(path, first));
    {
        nvs::MappedFile f;
        ASSERT_TRUE(f.Open(path));
        EXPECT_EQ(f.Stamp(), first);
    }
    struct stat was {};
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    std::ofstream(other, std::ios::binary) << "500000 4500000 13\n";
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    // Past the coarse clock's step of the first write.
    for (;;) {
        std::ofstream(dir + "/clock") << "x";
        struct stat now {};
        ASSERT_EQ(::stat((dir + "/clock").c_str(), &now), 0);
        if (now.st_ctim.tv_sec != was.st_ctim.tv_sec || now.st_ctim.tv_nsec != was.st_ctim.tv_nsec) break;
        std::this_thread::yield();
    }
    const nvs::test::ProcessResult cp =
        nvs::test::RunProcess(QStringLiteral("/bin/cp"), {QStringLiteral("-p"), QString::fromStdString(other),
                                                          QString::fromStdString(path)});
    ASSERT_EQ(cp.exitCode, 0) << cp.err.toStdString();
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    ASSERT_EQ(now.st_size, was.st_size);
    ASSERT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
    ASSERT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    ASSERT_EQ(now.st_ino, was.st_ino);
    nvs::FileStamp second;
    ASSERT_TRUE(nvs::MappedFile::StampOf(path, second));
    EXPECT_FALSE(second == first);
    nvs::MappedFile f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_EQ(f.Stamp(), second);
}

}  // namespace
