// Garbage from the caster (runs of preamble bytes, random bytes, broken frames) mixed with
// real frames: the scanner finds exactly the frames a plain byte-by-byte reference finds,
// and a flood of preamble bytes costs time linear in its size, so the window that scans
// every received block stays responsive.
#include "RtcmTestData.h"
#include "gnss/BaseStationDetector.h"
#include "gnss/RtcmFrameScanner.h"

#include <gtest/gtest.h>
#include <random>
#include <time.h>

using namespace nvs;
using namespace nvs::test;

namespace {

struct Found {
    size_t offset = 0;
    size_t size = 0;
    int message = 0;
    bool operator==(const Found& o) const { return offset == o.offset && size == o.size && message == o.message; }
};

// The plain reading of the framing: at every preamble, check the whole candidate with the
// bitwise CRC; on a match take the frame and jump past it, otherwise try the next byte.
std::vector<Found> ReferenceFrames(const std::string& s, RtcmScanCounts* counts) {
    std::vector<Found> out;
    const uint8_t* d = U8(s);
    size_t j = 0;
    while (j < s.size()) {
        if (d[j] != 0xD3) {
            ++counts->skippedBytes;
            ++j;
            continue;
        }
        size_t left = s.size() - j;
        size_t length = left >= 3 ? ((static_cast<size_t>(d[j + 1] & 3) << 8) | d[j + 2]) : 0;
        if (left < 3 || left < length + 6) {
            ++counts->truncatedFrames;
            ++counts->skippedBytes;
            ++j;
            continue;
        }
        uint32_t parity = (static_cast<uint32_t>(d[j + length + 3]) << 16) |
                          (static_cast<uint32_t>(d[j + length + 4]) << 8) | d[j + length + 5];
        if (BitwiseCrc24q(d + j, length + 3) != parity) {
            ++counts->crcFailures;
            ++counts->skippedBytes;
            ++j;
            continue;
        }
        ++counts->frames;
        out.push_back({j, length + 6, RtcmMessageNumber(d + j + 3, static_cast<int>(length))});
        j += length + 6;
    }
    return out;
}

// Random bytes, runs of preamble bytes, frames cut short or with a wrong parity byte, and
// good frames in between (some right after a run of preambles).
std::string MixedGarbage(size_t size, std::vector<std::string>* goodFrames) {
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < size) {
        switch (rng() % 5) {
        case 0:
            for (size_t n = rng() % 300; n; --n) s.push_back(static_cast<char>(rng()));
            break;
        case 1:
            s.append(1 + rng() % 2000, static_cast<char>(0xD3));
            break;
        case 2: {
            std::string f = FillerFrame(1074 + static_cast<int>(rng() % 4) * 10, 2 + static_cast<int>(rng() % 900),
                                        static_cast<uint8_t>(rng()));
            if (rng() % 2) f.resize(rng() % f.size());
            else f.back() = static_cast<char>(f.back() ^ 0x40);
            s += f;
            break;
        }
        default: {
            std::string f = FillerFrame(1074 + static_cast<int>(rng() % 4) * 10, 2 + static_cast<int>(rng() % 1000),
                                        static_cast<uint8_t>(rng()));
            goodFrames->push_back(f);
            s += f;
        }
        }
    }
    return s;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

StationFields Station() {
    StationFields s;
    s.message = 1006;
    s.stationId = 2001;
    s.x = 4212154.779;
    s.y = 3663164.0289;
    s.z = 3075115.0148;
    s.antennaHeight = 1.5;
    return s;
}

}  // namespace

TEST(RtcmGarbage, MixedGarbageGivesTheReferenceFramesInBlockAndStreamScans) {
    std::vector<std::string> good;
    const std::string s = MixedGarbage(400000, &good);
    RtcmScanCounts want;
    const std::vector<Found> reference = ReferenceFrames(s, &want);
    ASSERT_GE(reference.size(), good.size()) << "every good frame put in is found by the reference";

    std::vector<Found> block;
    RtcmScanCounts got = RtcmFrameScanner::ScanBlock(U8(s), s.size(), [&](const RtcmFrame& f) {
        block.push_back({static_cast<size_t>(f.bytes - U8(s)), f.size, f.messageNumber});
    });
    EXPECT_TRUE(block == reference);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.crcFailures, want.crcFailures);
    EXPECT_EQ(got.truncatedFrames, want.truncatedFrames);
    EXPECT_EQ(got.skippedBytes, want.skippedBytes);

    // Stream scanning in uneven pieces: the same frames with the same bytes, in order.
    for (size_t piece : {1u, 7u, 1000u, 4095u}) {
        RtcmFrameScanner scanner;
        std::vector<std::string> frames;
        for (size_t at = 0; at < s.size(); at += piece)
            scanner.Feed(U8(s) + at, std::min(piece, s.size() - at),
                         [&](const RtcmFrame& f) { frames.emplace_back(reinterpret_cast<const char*>(f.bytes), f.size); });
        ASSERT_EQ(frames.size(), reference.size()) << "pieces of " << piece;
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_EQ(frames[i], s.substr(reference[i].offset, reference[i].size)) << "pieces of " << piece << ", frame " << i;
        EXPECT_LE(scanner.PendingBytes(), RtcmFrameScanner::kMaxFrameSize) << "buffering is bounded by one frame";
    }
}

// 3 MB of preamble bytes took over 20 s when each candidate's CRC was computed over its
// whole claimed length. The bound checked is generous for a loaded machine and a
// sanitizer build: under 2 s of this thread's CPU time for the 3 MB, block by block as
// the caster window scans them; the station that follows is still noted.
TEST(RtcmGarbage, PreambleFloodIsScannedQuicklyAndTheStationAfterItIsNoted) {
    const std::string flood(3u << 20, static_cast<char>(0xD3));
    const std::string station = FillerFrame(1074, 300) + StationFrame(Station()) + FillerFrame(1084, 150);
    BaseStationDetector detector;
    const double start = ThreadCpuSeconds();
    size_t notes = 0;
    for (size_t at = 0; at < flood.size(); at += 4095)
        notes += detector.ScanBlock(U8(flood) + at, std::min<size_t>(4095, flood.size() - at)).size();
    const double seconds = ThreadCpuSeconds() - start;
    EXPECT_LT(seconds, 2.0) << "3 MB of 0xD3 bytes";
    EXPECT_EQ(notes, 0u);
    // The last block of the flood running into real frames, as a caster's garbage would.
    const std::string tail = flood.substr(0, 2000) + station;
    auto found = detector.ScanBlock(U8(tail), tail.size());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].stationId, 2001);

    // The stream scanner over flood and frames in one go. A preamble near the flood's end
    // claims up to 979 bytes beyond it, so the frames are handed out once that many more
    // have arrived: a long frame follows, as the live stream would go on.
    RtcmFrameScanner scanner;
    std::vector<int> messages;
    const double streamStart = ThreadCpuSeconds();
    const std::string all = flood + station + FillerFrame(1077, 1000);
    for (size_t at = 0; at < all.size(); at += 4095)
        scanner.Feed(U8(all) + at, std::min<size_t>(4095, all.size() - at),
                     [&](const RtcmFrame& f) { messages.push_back(f.messageNumber); });
    EXPECT_LT(ThreadCpuSeconds() - streamStart, 2.0) << "3 MB of 0xD3 bytes fed to the stream scanner";
    EXPECT_EQ(messages, (std::vector<int>{1074, 1006, 1084, 1077}));
    EXPECT_EQ(scanner.PendingBytes(), 0u);
}
