// The append writer on a disk that fills up: the file-size limit of a child process stands in
// for the full disk (writes past it fail as they would there). Read back by the parent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/AppendFile.h"
#include "support/TestSupport.h"

namespace {

// A text that does not fit is taken out again: the file ends with the last whole text, and
// once there is room the next text follows it directly, never glued onto a cut one.
TEST(AppendFile, TextThatDoesNotFitLeavesNothingBehind) {
    const std::string path = (nvs::test::MakeTempDir("append") + "/rows.txt").toStdString();
    const std::string row = "0123456789,abcdefghij,0123456789\r\n";  // 34 bytes
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit was {};
        getrlimit(RLIMIT_FSIZE, &was);
        struct rlimit full = was;
        full.rlim_cur = 100;  // two whole rows and a cut third
        if (setrlimit(RLIMIT_FSIZE, &full) != 0) _exit(10);
        nvs::AppendFile file;
        if (!file.Open(path)) _exit(11);
        if (!file.Append(row) || !file.Append(row)) _exit(12);
        if (file.Append(row)) _exit(13);   // partly written, then refused
        if (file.Size() != 68) _exit(14);  // the cut part is gone
        if (file.Append(row)) _exit(15);   // still full
        if (file.Error().find("could not be written") == std::string::npos) _exit(16);
        if (setrlimit(RLIMIT_FSIZE, &was) != 0) _exit(17);
        if (!file.Append("last\r\n")) _exit(18);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(nvs::test::ReadAll(QString::fromStdString(path)).toStdString(), row + row + "last\r\n");
}

}  // namespace
