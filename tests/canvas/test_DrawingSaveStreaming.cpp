// A project drawing is written as its text is made. The file holds the same bytes as the text
// made whole and compressed in one go (the form every stored project has and the reader
// expects), it reads back, and the save holds only a bounded buffer beside the map, however
// big the map, and gives it back when the file is written.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/DrawingCodec.h"
#include "canvas/DrawingDeflater.h"
#include "canvas/DrawingFile.h"
#include "canvas/DrawingText.h"
#include "SurveyLikeText.h"
#include "support/TestSupport.h"

namespace {

constexpr std::size_t kPiece = nvs::DrawingDeflater::kPiece;
constexpr std::size_t kWindow = nvs::DrawingDeflater::kWindow;
constexpr char kStamp[] = "2024-05-17 10:00:00";

// Exactly `bytes` long, cut where it falls.
std::string SurveyLikeText(std::size_t bytes) {
    std::string text = nvs::test::SurveyLikeText(bytes, 11);
    text.resize(bytes);
    return text;
}

// The bytes a deflater gives for text handed over in parts of `chunk` bytes.
std::string Streamed(std::string_view text, std::size_t chunk, std::size_t piecesAtOnce) {
    std::string bytes;
    nvs::DrawingDeflater deflater(
        [&bytes](std::string_view b) {
            bytes.append(b);
            return true;
        },
        piecesAtOnce);
    for (std::size_t at = 0; at < text.size(); at += chunk)
        EXPECT_TRUE(deflater.Append(text.substr(at, chunk)));
    EXPECT_TRUE(deflater.Finish());
    EXPECT_EQ(deflater.TextBytes(), text.size());
    return bytes;
}

// One figure of /proc/self/status in bytes; -1 where it cannot be read.
long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            long long kib = -1;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace

// Text given in parts of any size, with any number of pieces held at once, comes out as the
// very bytes of the whole text compressed in one go: at piece boundaries, one byte either
// side of them, with the text that primes a piece inside the held text or kept from the round
// before, and for no text at all.
TEST(DrawingSaveStreaming, DeflatedInPartsGivesTheBytesOfTheWholeText) {
    const std::string big = SurveyLikeText(2 * kPiece + kWindow + 3);
    const std::size_t sizes[] = {0, 1, 5000, kPiece, kPiece + 1, big.size()};
    for (const std::size_t size : sizes) {
        const std::string_view text = std::string_view(big).substr(0, size);
        const std::optional<std::string> whole = nvs::DrawingCodec::Compress(text);
        ASSERT_TRUE(whole);
        const bool small = size <= 5000;
        for (const std::size_t pieces : {std::size_t(1), std::size_t(2), std::size_t(8)}) {
            if (!small && pieces == 8) continue;  // one round, as for the small texts
            for (const std::size_t chunk : {small ? std::size_t(1) : kPiece + 7, std::size_t(4099)})
                EXPECT_TRUE(Streamed(text, chunk, pieces) == *whole)
                    << size << " bytes of text in parts of " << chunk << ", " << pieces << " pieces at once";
        }
    }
}

// A write that fails stops the deflater: it says so and hands over nothing more.
TEST(DrawingSaveStreaming, AFailedWriteStopsTheDeflater) {
    const std::string text = SurveyLikeText(3 * kPiece);
    int calls = 0;
    nvs::DrawingDeflater deflater([&calls](std::string_view) { return ++calls < 2; }, 1);
    bool ok = true;
    for (std::size_t at = 0; at < text.size() && ok; at += 65536) ok = deflater.Append(std::string_view(text).substr(at, 65536));
    EXPECT_FALSE(ok && deflater.Finish());
    EXPECT_EQ(calls, 2) << "the head, then the first piece refused, then nothing";
    EXPECT_FALSE(deflater.Append("more"));
}

// A map of more shapes than many formatting rounds: the compressed file is the one-pass text
// compressed in one go, the plain file is that text, and both load back shape for shape.
TEST(DrawingSaveStreaming, SavedFileIsTheWholeTextCompressedAndReadsBack) {
    nvs::CanvasModel map;
    const int plan = map.AddLayer("Plan"), track = map.AddLayer("track_fix"), depths = map.AddLayer("Depths");
    for (int i = 0; i < 120000; ++i) {
        const double x = 500000 + (i % 1000) * 2.5, y = 4500000 + (i / 1000) * 2.5;
        switch (i % 4) {
            case 0: map.AddText(depths, std::to_string(i / 10.0), x, y, 0); break;
            case 1: map.AddLine(x, y, x + 2.5, y, plan); break;
            case 2: map.AddPoint(x, y, depths); break;
            default: {
                std::vector<nvs::TNPoint2> v;
                for (int k = 0; k < 1 + i % 40; ++k) v.push_back({x + k * 0.5, y + k * 0.25});
                map.AddPolyline(v, track, 0);
                break;
            }
        }
    }
    std::string expected;
    nvs::DrawingText::AppendHeader(expected, kStamp);
    for (const nvs::DrawingRecord& r : nvs::DrawingFile::Capture(map, false).records)
        nvs::DrawingText::AppendRecord(expected, r);
    ASSERT_GT(expected.size(), 2 * kPiece) << "the text spans several pieces";

    const QString dir = nvs::test::MakeTempDir("stream");
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "compressed");
        const std::string path = (dir + (plain ? "/plain.nvp" : "/packed.nvpx")).toStdString();
        ASSERT_TRUE(nvs::DrawingFile::SaveDrawing(map, path, false, kStamp, plain)) << nvs::DrawingFile::LastFailure();
        const QByteArray bytes = nvs::test::ReadAll(QString::fromStdString(path));
        EXPECT_TRUE(bytes.toStdString() == (plain ? expected : *nvs::DrawingCodec::Compress(expected)));
        nvs::CanvasModel back;
        ASSERT_TRUE(nvs::DrawingFile::LoadDrawing(back, path, false)) << nvs::DrawingFile::LastFailure();
        EXPECT_EQ(back.ShapeCount(), map.ShapeCount());
    }
}

// A map whose drawing text is hundreds of megabytes: the save's peak resident size stays within
// the map plus a bounded buffer (the text made whole would be 120 MB and more), nothing of it
// stays resident once the file is written, and the file is still the whole text compressed.
TEST(DrawingSaveStreaming, PeakStaysWithinTheMapAndABoundedBuffer) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer keeps freed memory aside for its checks, so resident memory tells nothing here";
#endif
    nvs::CanvasModel map;
    const int track = map.AddLayer("track_fix");
    std::vector<nvs::TNPoint2> v(10000);
    for (int line = 0; line < 400; ++line) {
        for (std::size_t k = 0; k < v.size(); ++k)
            v[k] = {500000.125 + line * 3.5 + k * 0.0625, 4500000.375 + k * 0.03125 + line};
        map.AddPolyline(v, track, 0);
    }
    std::vector<nvs::TNPoint2>().swap(v);
    if (!ResetPeak()) GTEST_SKIP() << "the kernel's peak resident count cannot be reset here";

    // Generous against the deflater's few pieces of text, the formatting's few ranges and
    // zlib's own state, and far below the text made whole.
    constexpr long long kBound = 96LL << 20;
    const QString dir = nvs::test::MakeTempDir("stream-peak");
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "compressed");
        const std::string path = (dir + (plain ? "/day.nvp" : "/day.nvpx")).toStdString();
        const long long before = StatusBytes("VmRSS:");
        ASSERT_TRUE(ResetPeak());
        ASSERT_TRUE(nvs::DrawingFile::SaveDrawing(map, path, false, kStamp, plain)) << nvs::DrawingFile::LastFailure();
        const long long peak = StatusBytes("VmHWM:") - before, after = StatusBytes("VmRSS:") - before;
        const long long written = nvs::test::ReadAll(QString::fromStdString(path)).size();
        if (plain) ASSERT_GT(written, 110LL << 20) << "the drawing text is not as big as meant";
        EXPECT_LT(peak, kBound) << "the save took " << (peak >> 20) << " MiB above the map";
        EXPECT_LT(after, 16LL << 20) << (after >> 20) << " MiB stayed resident after the save";
    }
    const QByteArray text = nvs::test::ReadAll(dir + "/day.nvp");
    EXPECT_TRUE(nvs::test::ReadAll(dir + "/day.nvpx").toStdString() ==
                *nvs::DrawingCodec::Compress(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))));
}
