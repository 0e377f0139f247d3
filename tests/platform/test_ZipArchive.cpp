// Archives written by ZipArchive::Write, read back by Python's zipfile (which checks every
// entry's checksum while inflating) and by ZipArchive itself: large entries, packed on several
// threads, must come back byte for byte next to small ones.
#include <gtest/gtest.h>


#include <string>

#include "platform/WholeFile.h"
#include "platform/ZipArchive.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// Text that compresses like an exported track: repeated markup around changing numbers.
std::string TrackText(std::size_t bytes, unsigned seed) {
    std::string s;
    s.reserve(bytes + 128);
    unsigned x = seed;
    while (s.size() < bytes) {
        x = x * 1103515245u + 12345u;
        s += "<Placemark>\r\n<coordinates>" + std::to_string(x % 1000003) + "," + std::to_string(x >> 7) +
             ",0</coordinates>\r\n</Placemark>\r\n";
    }
    s.resize(bytes);
    return s;
}

struct SizeCase {
    const char* name;
    std::size_t bytes;
};

class ZipWriteRead : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ZipWriteRead, EntriesComeBackWholeThroughPythonAndLibzip) {
    const std::string big = TrackText(GetParam().bytes, 7);
    const std::string small = "<kml>small</kml>\r\n";
    std::string archive, error;
    ASSERT_TRUE(nvs::ZipArchive::Write({{"doc.kml", big}, {"files/note.txt", small}}, 1, archive, error)) << error;

    const QString dir = nvs::test::MakeTempDir(QStringLiteral("zip"));
    const QString path = dir + "/out.kmz";
    std::string writeError;
    ASSERT_TRUE(nvs::WriteWholeFile(path.toStdString(), archive, &writeError)) << writeError;
    nvs::test::WriteAll(dir + "/doc.expected", QByteArray(big.data(), static_cast<qsizetype>(big.size())));

    const nvs::test::ProcessResult py = nvs::test::RunProcess(
        QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "bad = z.testzip()\n"
                             "assert bad is None, bad\n"
                             "info = z.getinfo('doc.kml')\n"
                             "assert info.compress_type == zipfile.ZIP_DEFLATED, info.compress_type\n"
                             "assert z.read('doc.kml') == open(sys.argv[2], 'rb').read()\n"
                             "assert z.read('files/note.txt') == sys.argv[3].encode()\n"
                             "print(len(z.namelist()))\n"),
              path, dir + "/doc.expected", QString::fromStdString(small)});
    EXPECT_EQ(py.exitCode, 0) << py.err.toStdString();
    EXPECT_EQ(py.out.trimmed(), "2");

    nvs::ZipArchive reader;
    ASSERT_TRUE(reader.Open(archive)) << reader.Error();
    ASSERT_EQ(reader.Entries().size(), 2u);
    std::string out;
    ASSERT_TRUE(reader.Read(reader.Entries()[0], big.size(), out)) << reader.Error();
    EXPECT_TRUE(out == big);
    ASSERT_TRUE(reader.Read(reader.Entries()[1], 1000, out)) << reader.Error();
    EXPECT_EQ(out, small);
    // Packed, not stored.
    EXPECT_LT(archive.size(), big.size() / 2);
}

// Below, at and around the piece boundaries of the packer, and one of many pieces.
INSTANTIATE_TEST_SUITE_P(Sizes, ZipWriteRead,
                         ::testing::Values(SizeCase{"OneMegabyte", std::size_t{1} << 20},
                                           SizeCase{"FourMegabytesExactly", std::size_t{4} << 20},
                                           SizeCase{"FourMegabytesAndOne", (std::size_t{4} << 20) + 1},
                                           SizeCase{"ThirtyMegabytesOdd", (std::size_t{30} << 20) + 12345}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

}  // namespace
