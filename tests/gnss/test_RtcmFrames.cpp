// RTCM 3 framing, station messages, EcefToGeodetic and base-station detection, checked
// against frames the tests encode themselves and against PROJ's cct.
#include "PeerTools.h"
#include "RtcmTestData.h"
#include "gnss/BaseStationDetector.h"
#include "gnss/EcefToGeodetic.h"
#include "gnss/RtcmFrameScanner.h"
#include "gnss/RtcmMessages.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace nvs;
using namespace nvs::test;

namespace {

// The frames are views: their bytes pointer refers into the scanned string, so the caller must
// keep that string alive for as long as it reads a payload. Callers that pass a temporary may use
// only the number of frames.
std::vector<RtcmFrame> Collect(const std::string& bytes, RtcmScanCounts* counts = nullptr) {
    std::vector<RtcmFrame> frames;
    auto c = RtcmFrameScanner::ScanBlock(U8(bytes), bytes.size(), [&](const RtcmFrame& f) { frames.push_back(f); });
    if (counts) *counts = c;
    return frames;
}

}  // namespace

TEST(RtcmCrc, TableMatchesBitwiseReference) {
    std::mt19937 rng(7);
    // 1026 is the longest stretch a frame's CRC can cover: 3 header bytes and the 1023 payload
    // bytes a 10-bit length allows. 0 checks that an empty input leaves the start value alone in
    // both versions.
    for (int len : {0, 1, 3, 19, 100, 1026}) {
        std::string s(len, '\0');
        for (char& ch : s) ch = static_cast<char>(rng());
        EXPECT_EQ(Crc24q(U8(s), s.size()), BitwiseCrc24q(U8(s), s.size())) << len;
    }
    // Continuing over pieces gives the same CRC as one pass.
    std::string s = "Norvik RTCM CRC-24Q";
    // The third argument is the CRC of the first 5 bytes, from which the call goes on over the
    // remaining 14.
    EXPECT_EQ(Crc24q(U8(s) + 5, s.size() - 5, Crc24q(U8(s), 5)), Crc24q(U8(s), s.size()));
}

TEST(RtcmScanner, BadInputTable) {
    StationFields st = StationAt(1005, 2001, 41.01234567, 29.01234567, 35.27);
    const std::string good = StationFrame(st);
    const std::string obs = FillerFrame(1077, 120);
    std::string corrupt = good;
    // Byte 10 lies behind the 3 header bytes, so the claimed length stays right and only the CRC
    // can reveal the damage.
    corrupt[10] ^= 0x01;
    std::string badParity = good;
    badParity.back() ^= 0x80;
    // With all six reserved bits set, the two bytes after the preamble are FC 13 hex. Unmasked
    // they would read as 64531; the low ten bits give the true 19.
    std::string reserved = Frame(StationPayload(st), 0x3F);  // reads as length > 1023 unless masked
    std::string randomBytes;
    std::mt19937 rng(42);
    for (int i = 0; i < 3000; ++i) randomBytes.push_back(static_cast<char>(rng()));
    // The 8 stray bytes claim a frame of 19 + 6 = 25, which reaches 17 bytes into the good frame
    // behind them. After the CRC fails the scanner must go on one byte past the preamble; a jump
    // over the claimed 25 bytes would lose the good frame. The explicit length 3 keeps the zero
    // byte in the string.
    std::string strayPreamble = std::string("\xD3\x00\x13", 3) + std::string(5, 'x');  // truncated, claims 19 bytes

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> numbers;  // good frames expected, in order
        // UINT64_MAX switches the check off for rows where the number of failed candidates is not
        // the point, such as random bytes that hold a 0xD3 by chance.
        uint64_t crcFailures;      // -1 as "don't care"
    };
    // The frame cut to 12 bytes counts as a CRC failure, not as truncated, because the bytes after
    // it fill its claimed 25. In the garbage row each 0xD3 with two more behind it claims 979
    // payload bytes, far more than the 200 there are.
    std::vector<Case> cases = {
        {"one good frame", good, {1005}, 0},
        {"good frames back to back", good + obs + good, {1005, 1077, 1005}, 0},
        {"corrupt payload skipped, next found", corrupt + obs, {1077}, 1},
        {"corrupt parity skipped, next found", badParity + good, {1005}, 1},
        {"random bytes around good frames", randomBytes + good + randomBytes + obs, {1005, 1077}, UINT64_MAX},
        {"truncated frame then good frame", good.substr(0, 12) + obs, {1077}, 1},
        {"stray preamble claiming a length", strayPreamble + good, {1005}, 1},
        {"reserved bits set: 10-bit length", reserved + obs, {1005, 1077}, 0},
        {"only garbage", std::string(200, '\xD3'), {}, UINT64_MAX},
    };
    for (const Case& c : cases) {
        RtcmScanCounts counts;
        auto frames = Collect(c.bytes, &counts);
        std::vector<int> numbers;
        for (auto& f : frames) numbers.push_back(f.messageNumber);
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(counts.frames, c.numbers.size()) << c.name;
        if (c.crcFailures != UINT64_MAX) EXPECT_EQ(counts.crcFailures, c.crcFailures) << c.name;
    }
    RtcmScanCounts counts;
    Collect(reserved, &counts);
    // Set reserved bits do not reject a frame; they are only tallied beside the normal count.
    EXPECT_EQ(counts.reservedBitsSet, 1u);
}

TEST(RtcmScanner, BlockEdge) {
    std::string good = StationFrame(StationAt(1005, 7, 10, 20, 5));
    EXPECT_EQ(Collect(good).size(), 1u) << "last parity byte is the block's last byte";
    RtcmScanCounts counts;
    EXPECT_EQ(Collect(good.substr(0, good.size() - 1), &counts).size(), 0u);
    // At least one, not exactly one: after giving up on the cut frame the scanner tries the bytes
    // inside it, and a 0xD3 among them would count as truncated too.
    EXPECT_GE(counts.truncatedFrames, 1u);
}

TEST(RtcmScanner, StreamKeepsFramesSplitAcrossFeeds) {
    std::string stream;
    // The fixed seed also settles how the stream ends. A stray 0xD3 in the last junk that claimed
    // more bytes than follow would keep the final frame waiting, so another seed could fail
    // without any fault in the scanner.
    std::mt19937 rng(3);
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) {
        std::string junk(rng() % 40, '\0');
        for (char& ch : junk) ch = static_cast<char>(rng());
        stream += junk;
        int number = (i % 3 == 0) ? 1005 : 1074;
        stream += number == 1005 ? StationFrame(StationAt(1005, 100 + i, 41, 29, 30)) : FillerFrame(1074, 30 + i * 3);
        expected.push_back(number);
    }
    // Pieces of 1 byte split even the header, while 4095 bytes bring several frames in one call.
    for (size_t piece : {1u, 7u, 100u, 4095u}) {
        // A new scanner for each piece size, since it carries unfinished bytes and counts from one
        // Feed to the next.
        RtcmFrameScanner scanner;
        std::vector<int> seen;
        for (size_t at = 0; at < stream.size(); at += piece)
            scanner.Feed(U8(stream) + at, std::min(piece, stream.size() - at),
                         [&](const RtcmFrame& f) { seen.push_back(f.messageNumber); });
        EXPECT_EQ(seen, expected) << "piece " << piece;
        EXPECT_EQ(scanner.Counts().frames, expected.size());
    }
}

TEST(RtcmStation, DecodesEncodedFieldsAndGeodeticMatchesCct) {
    struct Case {
        const char* name;
        int message, id;
        double lat, lon, h;
    };
    // The third and fourth places have a negative x, which a plain arctangent of y/x would put on
    // the wrong side of the Earth. 4095 is the largest value the 12-bit station id can hold.
    const Case cases[] = {
        {"Bosphorus 1005", 1005, 2001, 41.01234567, 29.01234567, 35.27},
        {"id 4095, west and south, 1006", 1006, 4095, -33.91234567, -70.61234567, 512.3456},
        {"more than 90 deg from Greenwich", 1006, 1, 64.1, 150.25, -20.5},
        {"near the pole", 1005, 12, 89.5, -179.9, 3.0},
    };
    for (const Case& c : cases) {
        StationFields s = StationAt(c.message, c.id, c.lat, c.lon, c.h);
        s.galileo = true;
        s.computed = c.message == 1006;
        std::string frame = StationFrame(s);
        auto frames = Collect(frame);
        ASSERT_EQ(frames.size(), 1u) << c.name;
        auto p = DecodeStationPosition(frames[0].Payload(), frames[0].payloadLength);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->stationId, c.id) << c.name;
        EXPECT_EQ(p->itrfYear, 14);
        EXPECT_TRUE(p->gps && p->glonass && p->galileo);
        EXPECT_EQ(p->computedStation, c.message == 1006);
        // The message carries coordinates in steps of 0.1 mm, so agreement to 1e-9 m needs s.x to
        // lie on that grid before it is encoded.
        EXPECT_NEAR(p->x, s.x, 1e-9) << c.name;
        EXPECT_NEAR(p->y, s.y, 1e-9) << c.name;
        EXPECT_NEAR(p->z, s.z, 1e-9) << c.name;
        EXPECT_EQ(p->hasAntennaHeight, c.message == 1006);
        // The height StationAt uses when none is passed; its last digit is one step of the field.
        if (c.message == 1006) EXPECT_NEAR(p->antennaHeight, 1.2345, 1e-9);
        GeodeticPosition g = EcefToGeodetic(p->x, p->y, p->z);
        // cct gets the decoded coordinates and not the table's latitude and longitude, so rounding
        // in the message cannot disturb the comparison.
        auto ref = Cct("-I +proj=cart +ellps=WGS84", p->x, p->y, p->z);  // lon lat h
        ASSERT_EQ(ref.size(), 3u);
        // 0.1 mm on the ground is about 9e-10 degree of latitude.
        EXPECT_NEAR(g.latitude, ref[1], 9e-10) << c.name;
        // Scaling by the cosine of the latitude keeps the tolerance at 0.1 mm on the ground. At
        // 89.5 degrees the cosine is about 0.0087, so the longitude itself may differ by about
        // 1e-7 degree.
        EXPECT_NEAR(g.longitude * std::cos(ref[1] * M_PI / 180), ref[0] * std::cos(ref[1] * M_PI / 180), 9e-10)
            << c.name;
        EXPECT_NEAR(g.height, ref[2], 1e-4) << c.name;
    }
}

TEST(RtcmStation, MessageNames) {
    EXPECT_STREQ(RtcmMessageName(1005), "Station ARP (Antenna Reference Point)");
    EXPECT_STREQ(RtcmMessageName(1077), "GPS MSM7 (Full GPS)");
    EXPECT_STREQ(RtcmMessageName(1084), "GLONASS MSM4");
    EXPECT_STREQ(RtcmMessageName(1127), "BeiDou MSM7 (Full BeiDou)");
    EXPECT_STREQ(RtcmMessageName(1137), "NavIC MSM7");
    // 1080 and 1078 lie in the gap between the GPS group ending at 1077 and the GLONASS group
    // starting at 1081, so a lookup by range must not stretch a group.
    EXPECT_STREQ(RtcmMessageName(1080), "Unknown");
    EXPECT_STREQ(RtcmMessageName(1078), "Unknown");
    EXPECT_STREQ(RtcmMessageName(4073), "u-blox Proprietary");
    EXPECT_STREQ(RtcmMessageName(9999), "Unknown");
}

// Gives each test a temporary folder of its own and an Events log path that is handed to the
// detector, so neither the date nor the real log folder matters.
class BaseStationDetection : public ::testing::Test {
protected:
    // Creates the folder but not the log file: one test relies on the file being absent until a
    // station is noted.
    void SetUp() override {
        dir_ = MakeTempDir("base").toStdString();
        QDir().mkpath(QString::fromStdString(dir_ + "/LOG"));
        events_ = dir_ + "/LOG/2026-12-12 Events.log";
    }
    std::string ReadEvents() { return ReadAll(QString::fromStdString(events_)).toStdString(); }
    std::string dir_, events_;
};

TEST_F(BaseStationDetection, NotesNewStationOnceAndAppendsOneEventLine) {
    StationFields s5 = StationAt(1005, 2001, 41.01234567, 29.01234567, 35.27);
    StationFields s6 = s5;
    s6.message = 1006;
    // Entries begin with a line break and do not end with one, so the next entry can be appended
    // directly to this text.
    WriteAll(QString::fromStdString(events_), QByteArray("\r\nAuto Event:\t2026-12-12 080000000\tEarlier entry"));
    BaseStationDetector detector;
    std::string block = FillerFrame(1074, 80) + StationFrame(s5) + FillerFrame(1084, 60) + StationFrame(s6);
    auto notes = detector.ScanBlock(U8(block), block.size(), events_);
    ASSERT_EQ(notes.size(), 1u) << "1005 and 1006 of one station at one place give one note";
    EXPECT_EQ(notes[0].logText, "Base #2001: 41.01234567, 29.01234567, 35.27m");
    EXPECT_EQ(detector.Memory().stationId, 2001);
    EXPECT_NEAR(detector.Memory().latitude, 41.01234567, 1e-9);

    std::string events = ReadEvents();
    // rfind with position 0 can match only at the start, which makes it a starts-with test.
    EXPECT_EQ(events.rfind("\r\nAuto Event:\t2026-12-12 080000000\tEarlier entry", 0), 0u) << "existing text kept";
    std::string tail = events.substr(std::string("\r\nAuto Event:\t2026-12-12 080000000\tEarlier entry").size());
    ASSERT_EQ(tail.rfind("\r\nAuto Event:\t", 0), 0u) << tail;
    EXPECT_NE(tail.find("\tNTRIP Base Station #2001: 41.01234567, 29.01234567, 35.27m"), std::string::npos);
    // The search starts at 2 to pass over the CR LF that opens the entry itself.
    EXPECT_EQ(tail.find('\n', 2), std::string::npos) << "exactly one line appended";

    // Same station, same place: nothing new; moved by more than 0.00001 deg: noted again.
    EXPECT_TRUE(detector.ScanBlock(U8(block), block.size(), events_).empty());
    // The latitude goes from 41.01234567 to 41.01236, a step of 0.0000143 degree and so just above
    // the limit.
    StationFields moved = StationAt(1005, 2001, 41.01236, 29.01234567, 35.27);
    std::string m = StationFrame(moved);
    EXPECT_EQ(detector.ScanBlock(U8(m), m.size(), events_).size(), 1u);
    // Same place as the station just remembered, so the id alone must cause the note.
    StationFields other = StationAt(1005, 2002, 41.01236, 29.01234567, 35.27);
    std::string o = StationFrame(other);
    EXPECT_EQ(detector.ScanBlock(U8(o), o.size(), events_).size(), 1u) << "another station id";
}

TEST_F(BaseStationDetection, FalseFramesGiveNoStation) {
    StationFields s = StationAt(1005, 2001, 41.01234567, 29.01234567, 35.27);
    std::string frame = StationFrame(s);
    std::string corrupt = frame;
    corrupt[8] ^= 0x10;  // still a plausible radius, but the CRC no longer matches
    BaseStationDetector detector;
    EXPECT_TRUE(detector.ScanBlock(U8(corrupt), corrupt.size(), events_).empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(events_)));
    // A frame split across two blocks is not seen (each block on its own).
    std::string a = frame.substr(0, 10), b = frame.substr(10);
    // The first part has the header but not the claimed length, and the second has lost its
    // preamble. The detector keeps no bytes between calls, unlike RtcmFrameScanner::Feed.
    EXPECT_TRUE(detector.ScanBlock(U8(a), a.size(), events_).empty());
    EXPECT_TRUE(detector.ScanBlock(U8(b), b.size(), events_).empty());
    // A valid CRC but a position that cannot be on the ground.
    StationFields space = s;
    // These coordinates lie about 374 m from the Earth's centre.
    space.x = 100.0;
    space.y = 200.0;
    space.z = 300.0;
    std::string f = StationFrame(space);
    EXPECT_TRUE(detector.ScanBlock(U8(f), f.size(), events_).empty());
}

TEST_F(BaseStationDetection, MissingLogFolderWritesNothing) {
    std::string missing = dir_ + "/NOPE/LOG/2026-12-12 Events.log";
    std::string f = StationFrame(StationAt(1005, 5, 10, 10, 10));
    BaseStationDetector detector;
    // The note does not depend on the log: the caller still gets it when nothing can be written.
    EXPECT_EQ(detector.ScanBlock(U8(f), f.size(), missing).size(), 1u) << "still noted";
    // Looks at the topmost missing folder, so creating even part of the path would show.
    EXPECT_FALSE(QDir(QString::fromStdString(dir_ + "/NOPE")).exists());
}
