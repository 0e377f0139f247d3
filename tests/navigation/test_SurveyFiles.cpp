#include <gtest/gtest.h>

#include <limits>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <string>
#include <vector>

#include "navigation/DepthCorrection.h"
#include "navigation/SurveyFileWriter.h"
#include "navigation/SurveyRow.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

using nvs::SurveyFileWriter;
using nvs::SurveyRow;

std::string Read(const std::string& path) {
    return nvs::test::ReadAll(QString::fromStdString(path)).toStdString();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));  // an unterminated tail
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

SurveyRow ExampleRow() {
    SurveyRow r;
    r.time = {2024, 5, 17, 10, 20, 30, 45};
    r.latitude = 41.0123456789;
    r.longitude = 28.987654321;
    r.easting = 665432.125;
    r.northing = 4542123.4;
    const auto c = nvs::DepthCorrection::Correct(10.0, 0.0, 1450.0, 0.5, nullptr);
    r.trueDepthHigh = c.high.trueDepth;
    r.trueDepthLow = c.low.trueDepth;
    r.rawDepthHigh = 10.0;
    r.rawDepthLow = 0.0;
    r.formatName = "NMEA DPT";
    r.soundVelocity = c.rowVelocity;
    r.transducerDraft = 0.5;
    r.fixQuality = 4;
    r.rtkAntennaHeight = 1.234;
    r.manualTide = 0.35;
    r.rtkTide = -0.125;
    return r;
}

const char kHeader[] =
    "Date,Lat,Lon,Easting,Northing,Elevation (Hi),Elevation (Lo),True Depth (Hi),True Depth (Lo),"
    "Raw Depth (Hi),Raw Depth (Lo),Message Format,Sound Velocity,Transducer Draft,GPS, RTK Antenna "
    "Height,Manual Tide,RTK Tide\r\n";
const char kRow[] =
    "2024-05-17 102030045,41.0123456789,28.9876543210,665432.13,4542123.40,-9.82,0.35,10.17,0.00,"
    "10,0,NMEA DPT,1450.00,0.50,4,1.23,0.35,-0.13\r\n";
const char kXyzHeader[] = "Easting,Northing,Elevation\r\n";
const char kXyzRow[] = "665432.13,4542123.40,-9.82\r\n";

struct Paths {
    std::string folder, csv, xyz;
};
Paths MakePaths() {
    const std::string root = nvs::test::MakeTempDir("survey").toStdString();
    // LOG and XYZ folders that do not exist yet: the writer makes them.
    return {root, root + "/2024-05-17/LOG/2024-05-17 Coordinates.csv",
            root + "/2024-05-17/XYZ/2024-05-17 Simple XYZ.csv"};
}

TEST(SurveyRow, CsvAndXyzText) {
    std::string csv, xyz;
    ExampleRow().AppendCsv(csv);
    ExampleRow().AppendXyz(xyz);
    EXPECT_EQ(csv, kRow);
    EXPECT_EQ(xyz, kXyzRow);
    EXPECT_EQ(SurveyRow::CsvHeader(), kHeader);
    EXPECT_EQ(SurveyRow::XyzHeader(), kXyzHeader);
}

// A row without a fix keeps its depth, but its four position columns are empty, its fix
// column 0, and the columns taken from the fix (RTK Antenna Height, RTK Tide) empty; the
// manual tide its elevations were reduced by stays. A fix without a grid position has nothing
// in the grid columns only. Neither is a sounding for the XYZ file. A fix before the first fixed
// RTK epoch has no RTK Antenna Height or RTK Tide: nothing measured them. A survey file holds
// numbers or nothing: a value that is not finite is written as nothing, never "NaN".
TEST(SurveyRow, RowsWithoutAPlaceSaySo) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool hasPosition, hasGrid, hasRtk;
        double easting;
        const char* positionColumns;
        const char* fix;  // GPS, RTK Antenna Height, Manual Tide, RTK Tide
        bool place;
    } cases[] = {
        {"fix and grid", true, true, true, 665432.125, "41.0123456789,28.9876543210,665432.13,4542123.40",
         "4,1.23,0.35,-0.13", true},
        {"no fix", false, true, true, 665432.125, ",,,", "0,,0.35,", false},
        {"no fix, no grid", false, false, true, 665432.125, ",,,", "0,,0.35,", false},
        {"fix without grid", true, false, true, 665432.125, "41.0123456789,28.9876543210,,", "4,1.23,0.35,-0.13",
         false},
        {"fix before any fixed RTK epoch", true, true, false, 665432.125,
         "41.0123456789,28.9876543210,665432.13,4542123.40", "4,,0.35,", true},
        {"a grid position that is not a number", true, true, true, nan, "41.0123456789,28.9876543210,,4542123.40",
         "4,1.23,0.35,-0.13", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyRow r = ExampleRow();
        r.hasPosition = c.hasPosition;
        r.hasGrid = c.hasGrid;
        r.hasRtk = c.hasRtk;
        r.easting = c.easting;
        std::string out;
        r.AppendCsv(out);
        EXPECT_EQ(out, std::string("2024-05-17 102030045,") + c.positionColumns +
                           ",-9.82,0.35,10.17,0.00,10,0,NMEA DPT,1450.00,0.50," + c.fix + "\r\n");
        EXPECT_EQ(out.find("NaN"), std::string::npos);
        EXPECT_EQ(r.HasPlace(), c.place);
    }
}

TEST(SurveyRow, DateTimeText) {
    EXPECT_EQ(SurveyRow::DateTimeText({2024, 5, 17, 9, 5, 7, 3}), "2024-05-17 090507003");
    EXPECT_EQ(SurveyRow::DateTimeText({2024, 5, 17, 0, 0, 0, 0}), "2024-05-17");
    EXPECT_EQ(SurveyRow::DateTimeText({2024, 12, 31, 0, 0, 0, 1}), "2024-12-31 000000001");
}

TEST(SurveyRow, RawDepthsKeepTheirShortFormAndNegativeDepthIsWritten) {
    SurveyRow r = ExampleRow();
    r.rawDepthHigh = 12.5;
    r.rawDepthLow = -1.5;
    r.trueDepthHigh = 0;
    std::string csv;
    r.AppendCsv(csv);
    EXPECT_NE(csv.find(",0.35,0.35,0.00,0.00,12.5,-1.5,NMEA DPT,"), std::string::npos) << csv;
}

TEST(SurveyFileWriter, FoldersAreMadeAndNewFilesGetTheirHeaders) {
    const Paths p = MakePaths();
    SurveyFileWriter writer(p.csv, p.xyz);
    const SurveyRow row = ExampleRow();
    auto out = writer.WriteLine(&row);
    EXPECT_TRUE(out.csvWritten && out.xyzWritten) << out.failure;
    EXPECT_TRUE(writer.WriteLine(nullptr).failure.empty());  // a zero high depth: no row
    out = writer.WriteLine(&row);
    EXPECT_TRUE(out.csvWritten && out.xyzWritten) << out.failure;
    writer.Close();
    EXPECT_EQ(Read(p.csv), std::string(kHeader) + kRow + kRow);
    EXPECT_EQ(Read(p.xyz), std::string(kXyzHeader) + kXyzRow + kXyzRow);
}

TEST(SurveyFileWriter, LineWithoutRowStillOpensTheCsvAndGivesItsHeader) {
    const Paths p = MakePaths();
    SurveyFileWriter writer(p.csv, p.xyz);
    const auto out = writer.WriteLine(nullptr);
    EXPECT_FALSE(out.csvWritten);
    EXPECT_TRUE(out.failure.empty());
    EXPECT_EQ(Read(p.csv), kHeader);
    EXPECT_FALSE(std::filesystem::exists(p.xyz));
}

TEST(SurveyFileWriter, FileWithTextGetsRowsOnly) {
    const Paths p = MakePaths();
    std::filesystem::create_directories(std::filesystem::path(p.csv).parent_path());
    nvs::test::WriteAll(QString::fromStdString(p.csv), "earlier survey\r\n");
    SurveyFileWriter writer(p.csv, p.xyz);
    const SurveyRow row = ExampleRow();
    writer.WriteLine(&row);
    EXPECT_EQ(Read(p.csv), std::string("earlier survey\r\n") + kRow);
}

TEST(SurveyFileWriter, FileRemovedDuringTheSurveyIsMadeAgain) {
    const Paths p = MakePaths();
    SurveyFileWriter writer(p.csv, p.xyz);
    const SurveyRow row = ExampleRow();
    writer.WriteLine(&row);
    std::filesystem::remove_all(std::filesystem::path(p.csv).parent_path());
    std::filesystem::rename(p.xyz, p.xyz + ".moved");
    const auto out = writer.WriteLine(&row);
    EXPECT_TRUE(out.csvWritten && out.xyzWritten) << out.failure;
    EXPECT_EQ(Read(p.csv), std::string(kHeader) + kRow);
    EXPECT_EQ(Read(p.xyz), std::string(kXyzHeader) + kXyzRow);
    EXPECT_EQ(Read(p.xyz + ".moved"), std::string(kXyzHeader) + kXyzRow);
}

TEST(SurveyFileWriter, AlternativeNameWhileTheMainOneCannotBeOpened) {
    const Paths p = MakePaths();
    EXPECT_EQ(SurveyFileWriter::AlternativeName("/d/LOG/2024-05-17 Coordinates.csv", 1),
              "/d/LOG/2024-05-17 Coordinates_1.csv");
    EXPECT_EQ(SurveyFileWriter::AlternativeName("/d.x/name", 99), "/d.x/name_99");
    std::filesystem::create_directories(p.csv);  // a folder where the file should be
    SurveyFileWriter writer(p.csv, p.xyz);
    const SurveyRow row = ExampleRow();
    auto out = writer.WriteLine(&row);
    EXPECT_TRUE(out.csvWritten) << out.failure;
    const std::string alternative = SurveyFileWriter::AlternativeName(p.csv, 1);
    EXPECT_EQ(writer.CsvPathInUse(), alternative);
    std::filesystem::remove(p.csv);
    out = writer.WriteLine(&row);  // back to the main name as soon as it opens
    EXPECT_TRUE(out.csvWritten);
    EXPECT_EQ(writer.CsvPathInUse(), p.csv);
    EXPECT_EQ(Read(alternative), std::string(kHeader) + kRow);
    EXPECT_EQ(Read(p.csv), std::string(kHeader) + kRow);
}

TEST(SurveyFileWriter, FailureIsReportedAndFlaggedOncePerEpisode) {
    const Paths p = MakePaths();
    // A plain file where the LOG folder should be: no folder, no survey CSV.
    const std::string logFolder = std::filesystem::path(p.csv).parent_path().string();
    std::filesystem::create_directories(std::filesystem::path(logFolder).parent_path());
    nvs::test::WriteAll(QString::fromStdString(logFolder), "x");
    SurveyFileWriter writer(p.csv, p.xyz);
    const SurveyRow row = ExampleRow();
    auto out = writer.WriteLine(&row);
    EXPECT_FALSE(out.csvWritten);
    EXPECT_TRUE(out.xyzWritten);  // the XYZ file is not held back by the CSV
    EXPECT_NE(out.failure.find("could not be created"), std::string::npos) << out.failure;
    EXPECT_TRUE(out.firstFailure);
    out = writer.WriteLine(&row);
    EXPECT_FALSE(out.failure.empty());
    EXPECT_FALSE(out.firstFailure);
    std::filesystem::remove(logFolder);
    out = writer.WriteLine(&row);
    EXPECT_TRUE(out.csvWritten && out.failure.empty()) << out.failure;
    EXPECT_EQ(Read(p.csv), std::string(kHeader) + kRow);
}

// A full disk, as the kernel reports it: writes past a file-size limit fail with EFBIG.
TEST(SurveyFileWriter, WriteFailureIsDetected) {
    const Paths p = MakePaths();
    const int code = nvs::test::RunInChild([&] {
        nvs::test::FileSizeLimit full(1000);
        SurveyFileWriter writer(p.csv, p.xyz);
        const SurveyRow row = ExampleRow();
        for (int i = 0; i < 100; ++i) {
            const auto out = writer.WriteLine(&row);
            if (!out.failure.empty())
                return out.firstFailure && !out.csvWritten &&
                               out.failure.find("could not be written") != std::string::npos
                           ? 0
                           : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
}

// A disk that fills up mid-survey: the row cut short by the full disk is taken out again, the
// rows that could not be written are counted and told once when writing works again, and the
// file holds whole rows only, none glued to another. The full disk is a file-size limit in a
// child process (writes past it fail as on a full disk); the child tells the count it was
// given through its exit code.
TEST(SurveyFileWriter, FullDiskLeavesNoCutRowAndCountsTheLostRows) {
    const Paths p = MakePaths();
    constexpr int kLostWhileFull = 5;
    const int told = nvs::test::RunInChild([&] {
        nvs::test::FileSizeLimit full(1000);  // room for the header and a few rows, the last one cut
        if (!full.ok()) return 100;
        SurveyFileWriter writer(p.csv, p.xyz);
        SurveyRow row = ExampleRow();
        long i = 1;
        int failures = 0;
        for (; failures < kLostWhileFull && i < 100; ++i) {
            row.rawDepthHigh = double(i);
            const auto out = writer.WriteLine(&row);
            if (!out.failure.empty()) ++failures;
            else if (failures > 0) return 101;  // written again while still full
            if (out.rowsLostBefore != 0) return 102;
        }
        if (failures != kLostWhileFull) return 103;
        if (!full.Lift()) return 104;  // space again
        row.rawDepthHigh = double(i++);
        const auto again = writer.WriteLine(&row);
        if (!again.failure.empty() || !again.csvWritten) return 105;
        const long long lost = again.rowsLostBefore;
        row.rawDepthHigh = double(i++);
        if (writer.WriteLine(&row).rowsLostBefore != 0) return 106;  // told once
        return static_cast<int>(lost);
    });
    ASSERT_GE(told, 0) << "the child did not finish";
    ASSERT_LT(told, 100) << "child step " << told;

    const std::string csv = Read(p.csv);
    ASSERT_EQ(csv.substr(csv.size() - 2), "\r\n");
    const auto lines = Lines(csv);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0] + "\r\n", kHeader);
    // Whole rows, raw depths 1..k, then the two written after the disk had room again; the
    // gap is exactly the number told.
    std::vector<long> raws;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& row = lines[i];
        ASSERT_EQ(std::count(row.begin(), row.end(), ','), 17) << "row " << i << " cut or glued: " << row;
        ASSERT_EQ(row.substr(0, 21), "2024-05-17 102030045,") << row;
        ASSERT_EQ(row.substr(row.size() - 6), ",-0.13") << row;
        raws.push_back(std::stol(row.substr(row.find(",10.17,0.00,") + 12)));
    }
    for (size_t k = 1; k + 2 < raws.size(); ++k) ASSERT_EQ(raws[k], raws[k - 1] + 1);
    const long gap = raws[raws.size() - 2] - raws[raws.size() - 3] - 1;
    EXPECT_EQ(gap, told);
    EXPECT_EQ(told, kLostWhileFull);
    EXPECT_EQ(raws.back(), raws[raws.size() - 2] + 1);
    // The XYZ file has whole lines only as well.
    const std::string xyz = Read(p.xyz);
    EXPECT_EQ(xyz.substr(xyz.size() - 2), "\r\n");
    for (const std::string& l : Lines(xyz)) EXPECT_EQ(std::count(l.begin(), l.end(), ','), 2) << l;
}

// A surveyor's rows survive the process being killed: every row that was handed to the
// writer before the kill is on disk, in order, once, and at most the row being written
// at that instant is missing from one of the two files.
TEST(SurveyFileWriter, SigkillLosesAtMostTheRowBeingWritten) {
    const Paths p = MakePaths();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        SurveyFileWriter writer(p.csv, p.xyz);
        SurveyRow row = ExampleRow();
        for (long i = 1;; ++i) {
            row.rawDepthHigh = double(i);
            row.easting = double(i);
            writer.WriteLine(&row);
            if (i == 2000) (void)!write(ready[1], "r", 1);
        }
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    close(ready[0]);

    // A row that crosses a page of the file may be cut by the kill inside its one write
    // (the kernel stops between pages for a fatal signal): an unterminated last line is the
    // row being written, and must be the start of the row that follows.
    std::string csvText = Read(p.csv), xyzText = Read(p.xyz);
    std::string csvTail, xyzTail;
    const auto cutTail = [](std::string& text, std::string& tail) {
        const size_t end = text.rfind("\r\n");
        const size_t keep = end == std::string::npos ? 0 : end + 2;
        tail = text.substr(keep);
        text.resize(keep);
    };
    cutTail(csvText, csvTail);
    cutTail(xyzText, xyzTail);
    const auto csv = Lines(csvText);
    const auto xyz = Lines(xyzText);
    ASSERT_GE(csv.size(), 2001u);
    ASSERT_GE(xyz.size(), 2001u);
    EXPECT_EQ(csv[0] + "\r\n", kHeader);
    EXPECT_EQ(xyz[0] + "\r\n", kXyzHeader);
    // Rows 1..n, consecutive: none lost, none doubled. Every row is one write, so no
    // partial line is left either.
    for (size_t i = 1; i < csv.size(); ++i) {
        ASSERT_EQ(csv[i].substr(0, 20), "2024-05-17 102030045") << i;
        const std::string raw = std::to_string(i);
        EXPECT_NE(csv[i].find(",10.17,0.00," + raw + ",0,NMEA DPT,"), std::string::npos) << csv[i];
        EXPECT_EQ(csv[i].substr(csv[i].size() - 5), "-0.13") << i;
    }
    for (size_t i = 1; i < xyz.size(); ++i) EXPECT_EQ(xyz[i].substr(0, xyz[i].find(',')), std::to_string(i) + ".00");
    // The CSV row of a line is written before its XYZ row.
    EXPECT_TRUE(csv.size() == xyz.size() || csv.size() == xyz.size() + 1)
        << csv.size() << " " << xyz.size();
    if (!csvTail.empty()) {
        EXPECT_EQ(csv.size(), xyz.size()) << "a cut CSV row, yet its XYZ row is there";
        EXPECT_EQ(csvTail, std::string("2024-05-17 102030045").substr(0, csvTail.size())) << csvTail;
    }
    if (!xyzTail.empty()) {
        EXPECT_EQ(csv.size(), xyz.size() + 1) << "a cut XYZ row without its CSV row";
        const std::string next = std::to_string(xyz.size()) + ".00";
        EXPECT_EQ(xyzTail.substr(0, std::min(xyzTail.size(), next.size())), next.substr(0, std::min(xyzTail.size(), next.size())))
            << xyzTail;
    }
}

}  // namespace
