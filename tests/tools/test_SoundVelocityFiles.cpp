/*
 * Checks how the text files of a sound velocity profile are named, decoded, written, loaded and
 * probed for their column layout. The file tests work on real files in temporary folders; Read and
 * Write go past the code under test and move raw bytes, so line ends are compared exactly. The
 * four lists travel as one array in stage order: raw, extracted, averaged, column. On loading, a
 * dated copy in the day's folder goes before the copy in the program folder. Format detection
 * works on lines in memory and needs no file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tools/SoundVelocityFiles.h"

namespace {

using nvs::SoundVelocityFiles;
using Lines = std::vector<std::string>;

std::string Read(const std::string& path) {
    return nvs::test::ReadAll(QString::fromStdString(path)).toStdString();
}
void Write(const std::string& path, const std::string& bytes) {
    nvs::test::WriteAll(QString::fromStdString(path), QByteArray::fromStdString(bytes));
}

TEST(SoundVelocityFiles, StageFileNames) {
    EXPECT_EQ(SoundVelocityFiles::ProgramCopyPath("/opt/nvs", SoundVelocityFiles::RawData),
              "/opt/nvs/mRawSVData.ini");
    // One separator stands between folder and name whether or not the folder ends in one. The date
    // in the file name comes from its own argument: a folder of the 17th can hold a file of the
    // 18th.
    EXPECT_EQ(SoundVelocityFiles::DatedCopyPath("/d/2024-05-17/SVP/", "2024-05-18",
                                                SoundVelocityFiles::Column),
              "/d/2024-05-17/SVP/2024-05-18 mSVPColumn.ini");
    EXPECT_EQ(SoundVelocityFiles::DatedCopyPath("/s", "2024-05-17", SoundVelocityFiles::Averaged),
              "/s/2024-05-17 mSortedAveragedSV.ini");
    EXPECT_EQ(SoundVelocityFiles::ProgramCopyPath("/p/", SoundVelocityFiles::Extracted),
              "/p/mRawSVExtracted.ini");
}

TEST(SoundVelocityFiles, DecodeLineEndsAndEncodings) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
        bool bom, utf8;
    };
    // A final line end adds no empty line, while an empty line in the middle stays. 0xFD cannot
    // occur in UTF-8, so that row is read whole as Windows-1254, even though 0xD0 0x80 on its own
    // would be a valid UTF-8 pair.
    const Case cases[] = {
        {"CrLf", "a\r\nb\r\n", {"a", "b"}, false, true},
        {"Lf", "a\nb", {"a", "b"}, false, true},
        {"Cr", "a\rb\r", {"a", "b"}, false, true},
        {"EmptyLineKept", "a\r\n\r\nb", {"a", "", "b"}, false, true},
        {"Bom", "\xEF\xBB\xBFSV,Depth\r\n", {"SV,Depth"}, true, true},
        {"Utf8Turkish", "\xC4\xB1\xC5\x9F", {"\xC4\xB1\xC5\x9F"}, false, true},
        {"Windows1254", "Derinlik \xFD\xFE\xD0\x80", {"Derinlik \xC4\xB1\xC5\x9F\xC4\x9E\xE2\x82\xAC"}, false, false},
        {"Empty", "", {}, false, true},
    };
    for (const Case& c : cases) {
        const auto t = SoundVelocityFiles::DecodeText(c.bytes);
        EXPECT_EQ(t.lines, c.lines) << c.name;
        EXPECT_EQ(t.hadByteOrderMark, c.bom) << c.name;
        EXPECT_EQ(t.wasUtf8, c.utf8) << c.name;
    }
}

TEST(SoundVelocityFiles, WriteIsWholeAndCrLf) {
    const std::string folder = nvs::test::MakeTempDir("svp").toStdString();
    const std::string path = folder + "/2024-05-17 mSVPColumn.ini";
    // Old content, so that a write that appended would be seen.
    Write(path, "old\r\n");
    std::string error;
    ASSERT_TRUE(SoundVelocityFiles::WriteTextFile(path, {"1500.00", "1500.50"}, &error)) << error;
    EXPECT_EQ(Read(path), "1500.00\r\n1500.50\r\n");
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
    const auto back = SoundVelocityFiles::ReadTextFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->lines, (Lines{"1500.00", "1500.50"}));
    // A missing folder is not made on the way; the write fails and says so.
    EXPECT_FALSE(SoundVelocityFiles::WriteTextFile(folder + "/missing/x.ini", {"1"}, &error));
    EXPECT_NE(error.find("could not be written"), std::string::npos);
    EXPECT_FALSE(SoundVelocityFiles::ReadTextFile(folder + "/none.ini").has_value());
}

TEST(SoundVelocityFiles, LoadTakesTheDatedCopyOverTheProgramCopy) {
    const std::string program = nvs::test::MakeTempDir("prog").toStdString();
    const std::string svp = nvs::test::MakeTempDir("svpday").toStdString();
    Write(program + "/mRawSVData.ini", "program raw\r\n");
    Write(program + "/mSVPColumn.ini", "1500.00\r\n");
    Write(svp + "/2024-05-17 mSVPColumn.ini", "1490.00\n1491.00\n");
    // A folder under the file's name exists but cannot be read as text, so its list stays empty,
    // as does one that has no file in either place.
    std::filesystem::create_directories(svp + "/2024-05-17 mSortedAveragedSV.ini");  // unreadable
    const auto lists = SoundVelocityFiles::LoadLists(program, svp, "2024-05-17");
    EXPECT_EQ(lists[0], (Lines{"program raw"}));
    EXPECT_TRUE(lists[1].empty());
    EXPECT_TRUE(lists[2].empty());
    EXPECT_EQ(lists[3], (Lines{"1490.00", "1491.00"}));

    const std::array<Lines, 4> out = {Lines{"r"}, Lines{"0,1500.000"}, Lines{"0,1500.000,1"}, Lines{"1500.00"}};
    // These calls return the error text, so an empty string means that the lists were written.
    EXPECT_EQ(SoundVelocityFiles::SaveDatedLists(out, svp, "2024-05-18"), "");
    EXPECT_EQ(Read(svp + "/2024-05-18 mSortedAveragedSV.ini"), "0,1500.000,1\r\n");
    EXPECT_NE(SoundVelocityFiles::SaveDatedLists(out, svp + "/gone", "2024-05-18"), "");
    EXPECT_EQ(SoundVelocityFiles::SaveProgramLists(out, program), "");
    EXPECT_EQ(Read(program + "/mRawSVExtracted.ini"), "0,1500.000\r\n");
}

TEST(SoundVelocityFiles, DetectFormatTable) {
    struct Case {
        const char* name;
        Lines source;
        bool found;
        const char* pattern;
        bool svFirst;
        int svColumn, depthColumn;  // from 1, as reported
    };
    // A pressure column goes before a depth column: the first header has both, in 4 and 3, and 4
    // is taken. The pattern then skips three fields and reads the two after them, depth first.
    // Without a delimiter the line is a single field, so both columns are 1.
    const Case cases[] = {
        {"SixFields", {"Cast", "Date,Time,Depth (m),Pressure (dbar),SV (m/s),Temp", "1,2,3,4,5,6"}, true,
         "%*[^,],%*[^,],%*[^,],%lf,%lf", false, 5, 4},
        {"Semicolon", {"SV;DEPTH"}, true, "%lf;%lf", true, 1, 2},
        {"NoDelimiter", {"SV DEPTH"}, true, "%lf,%lf", false, 1, 1},
        {"Tab", {"time\tdepth\tsound velocity"}, true, "%*[^\t]\t%lf\t%lf", false, 3, 2},
        {"NotFound", {"time,temperature", "1,2"}, false, "", true, 0, 0},
    };
    for (const Case& c : cases) {
        const auto d = SoundVelocityFiles::DetectFormat(c.source);
        EXPECT_EQ(d.found, c.found) << c.name;
        if (!c.found) {
            EXPECT_EQ(d.message.english,
                      "Could not find header line with SV and Pressure/Depth columns.\nPlease set "
                      "search string manually.");
            continue;
        }
        EXPECT_EQ(d.pattern, c.pattern) << c.name;
        EXPECT_EQ(d.svFirst, c.svFirst) << c.name;
        // Results count columns from 0, the table and the message from 1.
        EXPECT_EQ(d.svColumn + 1, c.svColumn) << c.name;
        EXPECT_EQ(d.depthColumn + 1, c.depthColumn) << c.name;
    }
    const auto six = SoundVelocityFiles::DetectFormat(cases[0].source);
    EXPECT_EQ(six.message.english,
              "Auto-detected format:\n- Header at line: 2\n- Delimiter: ,\n- SV column: 5\n- Pressure "
              "column: 4\n- Search string: %*[^,],%*[^,],%*[^,],%lf,%lf");
    // The position found must equal the length of the two lines before it, so the delimiter line
    // comes directly after them.
    EXPECT_EQ(SoundVelocityFiles::DetectFormat({"a\tSV\tDEPTH"}).message.english.find("- Delimiter: TAB"),
              std::string("Auto-detected format:\n- Header at line: 1\n").size());
    EXPECT_EQ(SoundVelocityFiles::DetectFormat({}).message.english, "No data loaded. Please load a file first.");
}

}  // namespace
