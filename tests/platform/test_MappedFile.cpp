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
#include "support/TestSupport.h"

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
    };
    const std::string empty;
    const Case cases[] = {
        {"a list of megabytes, NUL and all", dir + "/list.xyz", &binary, true},
        {"an empty file", dir + "/empty.xyz", &empty, true},
        {"a missing file", dir + "/missing.xyz", nullptr, false},
        {"a folder", dir, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.contents) std::ofstream(c.path, std::ios::binary) << *c.contents;
        nvs::MappedFile f;
        ASSERT_EQ(f.Open(c.path), c.opens);
        EXPECT_TRUE(f.Failure().empty()) << f.Failure();
        EXPECT_EQ(f.Bytes(), c.contents && c.opens ? std::string_view(*c.contents) : std::string_view());
        // The file itself is never mapped: another program cutting it short cannot reach
        // the bytes being read.
        EXPECT_FALSE(ProcessMaps(c.path));
        f.Close();
        EXPECT_TRUE(f.Bytes().empty());
    }
}

// What cannot be mapped is read: a file of /proc (its size reads as 0) and a pipe.
TEST(MappedFile, ReadsWhatCannotBeMapped) {
    nvs::MappedFile proc;
    ASSERT_TRUE(proc.Open("/proc/self/status"));
    EXPECT_NE(proc.Bytes().find("VmRSS:"), std::string_view::npos);

    const std::string fifo = nvs::test::MakeTempDir("mapped").toStdString() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sent(200000, 'z');
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << sent; });
    nvs::MappedFile piped;
    const bool opened = piped.Open(fifo);
    writer.join();
    ASSERT_TRUE(opened);
    EXPECT_EQ(piped.Bytes(), sent);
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

}  // namespace
