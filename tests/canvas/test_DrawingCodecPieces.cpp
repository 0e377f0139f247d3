// A drawing text large enough to be deflated in several pieces on several threads still makes
// one ordinary zlib stream: an independent inflater (Python's zlib) reads it back byte for
// byte, and the program's own reader does too, within its size cap.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <random>
#include <string>

#include "canvas/CanvasModel.h"
#include "canvas/DrawingCodec.h"
#include "canvas/DrawingFile.h"
#include "canvas/DrawingText.h"
#include "SurveyLikeText.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

std::string SurveyLikeText(std::size_t bytes) { return nvs::test::SurveyLikeText(bytes, 5); }

}  // namespace

TEST(DrawingCodecPieces, ManyPiecesMakeOneStreamAnyInflaterReads) {
    const std::string text = SurveyLikeText(13u << 20);  // four pieces
    const std::optional<std::string> bytes = nvs::DrawingCodec::Compress(text);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->compare(0, 4, "NVP1"), 0);
    EXPECT_LT(bytes->size(), text.size() / 2);

    const QString path = nvs::test::MakeTempDir("codec") + "/day.nvpx";
    nvs::test::WriteAll(path, QByteArray::fromStdString(*bytes));
    const nvs::test::ProcessResult python =
        nvs::test::RunProcess("/usr/bin/python3",
                              {"-c", "import sys, zlib, hashlib; d = open(sys.argv[1], 'rb').read(); "
                                     "t = zlib.decompress(d[4:]); print(len(t), hashlib.sha256(t).hexdigest())",
                               path},
                              {}, 60000);
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    const QByteArray sha = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(python.out.trimmed(), QByteArray::number(qulonglong(text.size())) + " " + sha);

    const std::optional<std::string> back = nvs::DrawingCodec::Decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == text);
}

TEST(DrawingCodecPieces, DamagedTruncatedAndOversizedStreamsAreRefused) {
    const std::string text = SurveyLikeText(9u << 20);
    const std::string bytes = *nvs::DrawingCodec::Compress(text);
    struct Row {
        const char* what;
        std::string bytes;
        std::size_t cap;
    };
    std::string flipped = bytes;
    flipped[flipped.size() - 2] ^= 0x5A;  // the checksum no longer matches
    const Row rows[] = {
        {"truncated in the middle", bytes.substr(0, bytes.size() / 2), nvs::DrawingCodec::MaxTextBytes},
        {"last byte missing", bytes.substr(0, bytes.size() - 1), nvs::DrawingCodec::MaxTextBytes},
        {"checksum damaged", flipped, nvs::DrawingCodec::MaxTextBytes},
        {"one byte over the cap", bytes, text.size() - 1},
    };
    for (const Row& r : rows) EXPECT_FALSE(nvs::DrawingCodec::Decode(r.bytes, r.cap)) << r.what;
    EXPECT_TRUE(nvs::DrawingCodec::Decode(bytes, text.size())) << "exactly at the cap";
    // The empty drawing text is a valid stream too.
    const std::optional<std::string> empty = nvs::DrawingCodec::Compress("");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(nvs::DrawingCodec::Decode(*empty));
    EXPECT_TRUE(nvs::DrawingCodec::Decode(*empty)->empty());
}

// A drawing of more shapes than one formatting range: the file written on several threads
// holds exactly the text one pass over the records gives, and loads back shape for shape.
TEST(DrawingCodecPieces, BigDrawingTextEqualsOnePass) {
    nvs::CanvasModel map;
    const int plan = map.AddLayer("Plan"), track = map.AddLayer("track_fix");
    for (int i = 0; i < 150000; ++i) {
        const double x = 500000 + (i % 1000) * 2.5, y = 4500000 + (i / 1000) * 2.5;
        if (i % 3 == 0)
            map.AddText(plan, std::to_string(i / 10.0), x, y, 0);
        else
            map.AddLine(x, y, x + 2.5, y, i % 3 == 1 ? track : plan);
    }
    map.SelectShape(7, false);
    for (const bool selectedOnly : {false, true}) {
        const QString path = nvs::test::MakeTempDir("big") + "/big.nvp";
        ASSERT_TRUE(nvs::DrawingFile::SaveDrawing(map, path.toStdString(), selectedOnly, "2024-05-17 10:00:00", true));
        std::string expected;
        nvs::DrawingText::AppendHeader(expected, "2024-05-17 10:00:00");
        for (const nvs::DrawingRecord& r : nvs::DrawingFile::Capture(map, selectedOnly).records)
            nvs::DrawingText::AppendRecord(expected, r);
        EXPECT_TRUE(nvs::test::ReadAll(path).toStdString() == expected) << "selected only: " << selectedOnly;
        nvs::CanvasModel back;
        ASSERT_TRUE(nvs::DrawingFile::LoadDrawing(back, path.toStdString(), false));
        EXPECT_EQ(back.ShapeCount(), selectedOnly ? 1 : 150000);
    }
}
