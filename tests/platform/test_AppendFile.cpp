// The append writer on a disk that fills up: the file-size limit of a child process stands in
// for the full disk (writes past it fail as they would there). Read back by the parent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/AppendFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

// A text that does not fit is taken out again: the file ends with the last whole text, and
// once there is room the next text follows it directly, never glued onto a cut one.
TEST(AppendFile, TextThatDoesNotFitLeavesNothingBehind) {
    const std::string path = (nvs::test::MakeTempDir("append") + "/rows.txt").toStdString();
    const std::string row = "0123456789,abcdefghij,0123456789\r\n";  // 34 bytes
    const int code = nvs::test::RunInChild([&] {
        nvs::test::FileSizeLimit full(100);  // two whole rows and a cut third
        if (!full.ok()) return 10;
        nvs::AppendFile file;
        if (!file.Open(path)) return 11;
        if (!file.Append(row) || !file.Append(row)) return 12;
        if (file.Append(row)) return 13;   // partly written, then refused
        if (file.Size() != 68) return 14;  // the cut part is gone
        if (file.Append(row)) return 15;   // still full
        if (file.Error().find("could not be written") == std::string::npos) return 16;
        if (!full.Lift()) return 17;
        if (!file.Append("last\r\n")) return 18;
        return 0;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(nvs::test::ReadAll(QString::fromStdString(path)).toStdString(), row + row + "last\r\n");
}

}  // namespace
