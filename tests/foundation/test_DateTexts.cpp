// Dated names and the date-time text, for fixed local moments.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "foundation/SharedGlobals.h"
#include "support/TestSupport.h"

namespace {

std::chrono::system_clock::time_point Local(int y, int mo, int d, int h, int mi, int s, int ms) {
    return nvs::test::LocalMoment(y, mo, d, h, mi, s, ms);
}

TEST(DateTexts, FolderNamesAndDateTimeText) {
    struct Case { const char* name; std::chrono::system_clock::time_point when; const char* folder; const char* dateTime; };
    // The time is nine digits after one space, with hours, minutes, seconds and milliseconds run
    // together and padded with zeros: 13:04:05.123 becomes 130405123, and 9:00 with 7 ms becomes
    // 090000007.
    const Case cases[] = {
        {"March", Local(2025, 3, 7, 13, 4, 5, 123), "2025-03-07", "2025-03-07 130405123"},
        {"January fifth", Local(2025, 1, 5, 9, 0, 0, 7), "2025-01-05", "2025-01-05 090000007"},
        {"Christmas", Local(2025, 12, 25, 23, 59, 59, 999), "2025-12-25", "2025-12-25 235959999"},
        {"exactly midnight: date only", Local(2025, 12, 25, 0, 0, 0, 0), "2025-12-25", "2025-12-25"},
        {"one millisecond after midnight", Local(2025, 12, 25, 0, 0, 0, 1), "2025-12-25", "2025-12-25 000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nvs::DateFolderName(c.when), c.folder);
        // The time is left out only when all its parts are zero. One millisecond past midnight
        // brings back all nine digits, so this text equals the folder name at exact midnight
        // alone.
        EXPECT_EQ(nvs::DateTimeText(c.when), c.dateTime);
    }
}

}  // namespace
