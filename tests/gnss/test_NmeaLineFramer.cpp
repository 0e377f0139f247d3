#include <gtest/gtest.h>

#include <random>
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
        FramerCase{"sounder_line", "DPT 12.34\r\n", {"DPT 12.34"}, ""},
        // Binary frames mixed with NMEA: a sentence start behind bytes no sentence holds
        // begins a new line; the binary bytes stay a line of their own.
        FramerCase{"sentence_behind_binary", "\xb5\x62\x01\x07\x10\0ab$GPGGA,1\r\n"s,
                   {"\xb5\x62\x01\x07\x10" "ab", "$GPGGA,1"}, ""},
        FramerCase{"bang_behind_binary", "\x01\x02xyz!AIVDM,1\r\n", {"xyz", "!AIVDM,1"}, ""},
        FramerCase{"high_bytes_then_sentence", "\xff\xfe$A,1\r\n$B,2\r\n", {"\xff\xfe", "$A,1", "$B,2"}, ""},
        FramerCase{"dollar_inside_a_frame_resyncs_at_the_next",
                   "\xff$\x01\x02$GPGGA,2\r\n", {"\xff", "$", "$GPGGA,2"}, ""},
        FramerCase{"binary_tail_pending", "$A,1\r\n\xb5\x62$B", {"$A,1", "\xb5\x62"}, "$B"},
        // A '$' inside printable text is part of the line (two-part sounder sentences).
        FramerCase{"dollar_in_text_stays", "$XDHI001,10.5,$XDLO001,11.25\r\n", {"$XDHI001,10.5,$XDLO001,11.25"}, ""},
        FramerCase{"tab_is_text", "$A,\t1,$B\r\n", {"$A,\t1,$B"}, ""}),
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

// A mixed recording as RTK receivers send it: binary frames (sync bytes, length, payload,
// checksum) right before each RMC sentence, without a line end between them. Every RMC comes
// out whole, whatever the read sizes.
TEST(NmeaLineFramer, EverySentenceBehindBinaryFramesIsFound) {
    std::mt19937 random(655);
    std::uniform_int_distribution<int> byte(0, 255), length(8, 120);
    std::string stream;
    std::vector<std::string> sentences;
    for (int i = 0; i < 655; ++i) {
        std::string frame = "\xb5\x62";
        const int n = length(random);
        for (int k = 0; k < n; ++k) frame.push_back(static_cast<char>(byte(random)));
        frame.push_back(static_cast<char>(0x80 | byte(random)));  // the checksum's high byte
        char body[96];
        std::snprintf(body, sizeof body, "$GNRMC,%06d.00,A,4100.%04d,N,02900.0000,E,5.0,90.0,121226,,,A*00", i, i);
        sentences.emplace_back(body);
        stream += frame + body + "\r\n";
    }
    for (size_t piece : {size_t(1), size_t(7), size_t(1024), stream.size()}) {
        NmeaLineFramer framer;
        std::vector<std::string> found;
        for (size_t at = 0; at < stream.size(); at += piece)
            framer.Feed(stream.substr(at, piece), [&](std::string_view l) {
                if (l.substr(0, 6) == "$GNRMC") found.emplace_back(l);
            });
        EXPECT_EQ(found, sentences) << "piece " << piece;
    }
}

}  // namespace
