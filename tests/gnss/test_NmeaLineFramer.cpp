#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnss/NmeaLineFramer.h"

namespace {

using nvs::NmeaLineFramer;

std::vector<std::string> FeedInPieces(NmeaLineFramer& framer, const std::string& bytes, size_t piece) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < bytes.size(); i += piece)
        framer.Feed(bytes.substr(i, piece), [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

struct FramerCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
    std::string pending;
};

class NmeaLineFramerCases : public ::testing::TestWithParam<FramerCase> {};

// Every case gives the same lines whether the bytes come in one read, one byte at a time, or
// in odd-sized pieces.
TEST_P(NmeaLineFramerCases, SameLinesForAnySplit) {
    const FramerCase& c = GetParam();
    for (size_t piece : {c.input.size() + 1, size_t(1), size_t(2), size_t(7), size_t(64)}) {
        NmeaLineFramer framer;
        EXPECT_EQ(FeedInPieces(framer, c.input, piece), c.lines) << "piece " << piece;
        EXPECT_EQ(framer.Pending(), c.pending) << "piece " << piece;
    }
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Cases, NmeaLineFramerCases,
    ::testing::Values(
        FramerCase{"lf", "$A,1\n$B,2\n", {"$A,1", "$B,2"}, ""},
        FramerCase{"crlf", "$A,1\r\n$B,2\r\n", {"$A,1", "$B,2"}, ""},
        FramerCase{"bare_cr", "$A,1\r$B,2\r", {"$A,1", "$B,2"}, ""},
        FramerCase{"mixed", "$A,1\r\n$B,2\n$C,3\r$D,4\n\r$E,5\r\n", {"$A,1", "$B,2", "$C,3", "$D,4", "$E,5"}, ""},
        FramerCase{"partial_tail_stays", "$A,1\r\n$B,", {"$A,1"}, "$B,"},
        FramerCase{"blank_lines_dropped", "\r\n\n  \r\n\t\r\n$A\n", {"$A"}, ""},
        FramerCase{"trimmed", "  \x01$A,1 \t\r\n", {"$A,1"}, ""},
        FramerCase{"nul_bytes_dropped_only", "$A,\0\0001\r\n$B,2\0\r\n"s, {"$A,1", "$B,2"}, ""},
        FramerCase{"nul_between_sentences", "$A,1\r\n\0$B,2\r\n"s, {"$A,1", "$B,2"}, ""},
        FramerCase{"empty_fields_kept", "$GPGGA,,,,,,0,00,,,M,,M,,*66\r\n", {"$GPGGA,,,,,,0,00,,,M,,M,,*66"}, ""},
        FramerCase{"sounder_line", "DPT 12.34\r\n", {"DPT 12.34"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// 5000 bytes without a line end: once 4097 are pending only the last 2048 stay; the next bytes
// go on from there, so the pending text never passes 4096 bytes, whatever the read sizes.
TEST(NmeaLineFramer, OverlongLineIsBounded) {
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>('a' + i % 26);
    for (size_t piece : {size_t(5000), size_t(1), size_t(1000)}) {
        NmeaLineFramer framer;
        EXPECT_TRUE(FeedInPieces(framer, garbage, piece).empty());
        // Cut at byte 4097 to 2048, then 903 more.
        EXPECT_EQ(framer.Pending(), garbage.substr(4097 - 2048));
        EXPECT_LE(framer.Pending().size(), NmeaLineFramer::kMaxPending);
        // A good sentence after the garbage still comes through once a line end arrives.
        std::vector<std::string> lines;
        framer.Feed(std::string_view("\r\n$GPZDA,1*00\r\n"), [&](std::string_view l) { lines.emplace_back(l); });
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], garbage.substr(4097 - 2048));
        EXPECT_EQ(lines[1], "$GPZDA,1*00");
    }
}

TEST(NmeaLineFramer, OverlongLineInOneReadIsCutTheSame) {
    const std::string longLine(6000, 'x');
    NmeaLineFramer a, b;
    EXPECT_EQ(FeedInPieces(a, longLine + "\n", 10000), FeedInPieces(b, longLine + "\n", 1));
}

}  // namespace
