#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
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
        bool mapped;
    };
    const std::string empty;
    const Case cases[] = {
        {"a list of megabytes, NUL and all", dir + "/list.xyz", &binary, true, true},
        {"an empty file", dir + "/empty.xyz", &empty, true, false},
        {"a missing file", dir + "/missing.xyz", nullptr, false, false},
        {"a folder", dir, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.contents) std::ofstream(c.path, std::ios::binary) << *c.contents;
        nvs::MappedFile f;
        ASSERT_EQ(f.Open(c.path), c.opens);
        EXPECT_EQ(f.Mapped(), c.mapped);
        EXPECT_EQ(f.Bytes(), c.contents && c.opens ? std::string_view(*c.contents) : std::string_view());
        EXPECT_EQ(ProcessMaps(c.path), c.mapped);
        f.Close();
        EXPECT_TRUE(f.Bytes().empty());
        EXPECT_FALSE(ProcessMaps(c.path)) << "the file's pages stay in the process after Close";
    }
}

// What cannot be mapped is read: a file of /proc (its size reads as 0) and a pipe.
TEST(MappedFile, ReadsWhatCannotBeMapped) {
    nvs::MappedFile proc;
    ASSERT_TRUE(proc.Open("/proc/self/status"));
    EXPECT_FALSE(proc.Mapped());
    EXPECT_NE(proc.Bytes().find("VmRSS:"), std::string_view::npos);

    const std::string fifo = nvs::test::MakeTempDir("mapped").toStdString() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sent(200000, 'z');
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << sent; });
    nvs::MappedFile piped;
    const bool opened = piped.Open(fifo);
    writer.join();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(piped.Mapped());
    EXPECT_EQ(piped.Bytes(), sent);
}

}  // namespace
