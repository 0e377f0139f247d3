// The language file format: decoding, JSON reading, the written layout, and agreement with
// Python's own JSON reader and Windows-1254 codec.
#include <gtest/gtest.h>

#include "foundation/LanguageFile.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace nvs {
namespace {

using Entries = LanguageFile::Entries;

// Runs /usr/bin/python3 with a script, feeding stdin; returns stdout (empty on failure).
QByteArray RunPython(const QString& script, const QByteArray& input, int* exitCode = nullptr) {
    const nvs::test::ProcessResult python = nvs::test::RunProcess("/usr/bin/python3", {"-c", script}, input, 30000);
    if (exitCode != nullptr) *exitCode = python.exitCode;
    return python.out;
}

struct ParseCase {
    const char* name;
    std::string bytes;
    bool parses;
    Entries expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class LanguageFileParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LanguageFileParse, ReadsWhatTheFileHolds) {
    const ParseCase& c = GetParam();
    const auto entries = LanguageFile::Read(c.bytes);
    ASSERT_EQ(entries.has_value(), c.parses);
    if (c.parses) EXPECT_EQ(*entries, c.expected);
}

const ParseCase kParseCases[] = {
    {"Plain", R"({"Start": "Başlat", "Stop": "Durdur"})", true, {{"Start", "Başlat"}, {"Stop", "Durdur"}}},
    {"EmptyObject", "{}", true, {}},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF{\r\n  \"Start\": \"Başlat\"\r\n}\r\n", true, {{"Start", "Başlat"}}},
    {"LaterDuplicateWins", R"({"Start": "A", "Start": "B"})", true, {{"Start", "B"}}},
    {"ScalarsAsWritten", R"({"n": -12.50e+3, "z": 0, "t": true, "f": false, "x": null})", true,
     {{"n", "-12.50e+3"}, {"z", "0"}, {"t", "true"}, {"f", "false"}, {"x", "null"}}},
    {"NestedGiveEmptyText", R"({"o": {"a": [1, {"b": []}]}, "a": [], "s": "v"})", true,
     {{"o", ""}, {"a", ""}, {"s", "v"}}},
    {"Escapes", R"({"q\"b\\s\/": "\b\f\n\r\t", "u": "\u0130\u0131\u00e7"})", true,
     {{"q\"b\\s/", "\b\f\n\r\t"}, {"u", "İıç"}}},
    {"SurrogatePair", R"({"k": "\ud83d\ude00"})", true, {{"k", "\xF0\x9F\x98\x80"}}},
    {"LoneSurrogateReplaced", R"({"k": "\ud83dx"})", true, {{"k", "\xEF\xBF\xBDx"}}},
    {"NulEscape", R"({"k": "a\u0000b"})", true, {{"k", std::string("a\0b", 3)}}},
    // Files written by earlier versions hold raw control characters in strings.
    {"RawControlCharactersTolerated", "{\"a\x01\": \"b\x1f\"}", true, {{"a\x01", "b\x1f"}}},
    // Windows-1254 bytes: "Ba\xFElat" is not UTF-8, read as the code page instead.
    {"Windows1254Fallback", "{\"Start\": \"Ba\xFElat\", \"\xDD\xFE" "aret\": \"\xFD\xF0\"}", true,
     {{"Start", "Başlat"}, {"İşaret", "ığ"}}},
    {"NotJson", "Start = Başlat\n", false, {}},
    {"Empty", "", false, {}},
    {"TopLevelArray", R"([{"Start": "Başlat"}])", false, {}},
    {"TopLevelString", R"("Start")", false, {}},
    {"TrailingGarbage", R"({"a": "b"} x)", false, {}},
    {"TrailingComma", R"({"a": "b",})", false, {}},
    {"UnterminatedString", R"({"a": "b)", false, {}},
    {"BadEscape", R"({"a": "\x"})", false, {}},
    {"BadNumber", R"({"a": 01})", false, {}},
    {"MissingColon", R"({"a" "b"})", false, {}},
    {"DeepNestingRefused", "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}", false, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LanguageFileParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A text that is no language file says where it breaks, as an editor counts lines (LF, CR LF
// and CR each end one) and columns (characters, not bytes), both from 1.
TEST(LanguageFileParse, SaysWhereTheTextBreaks) {
    const struct {
        const char* text;
        size_t line, column;
    } rows[] = {
        {"", 1, 1},
        {"{\"a\": \"b\",}", 1, 11},
        {"{\n  \"x\": tru\n}", 2, 8},
        {"{\r\n\"\xC3\xA7\": 1 2}", 2, 8},
        {"{\r\r  \"Stop\" \"Dur\"\r}", 3, 10},
        {"{\r\n  \"Start\": \"Ba\xC5\x9Fla\",\r\n  \"Stop\" \"Dur\"\r\n}", 3, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        LanguageFile::ParseFailure where;
        EXPECT_FALSE(LanguageFile::Parse(row.text, &where).has_value());
        EXPECT_EQ(where.line, row.line);
        EXPECT_EQ(where.column, row.column);
    }
    LanguageFile::ParseFailure untouched{7, 7, 7};
    EXPECT_TRUE(LanguageFile::Parse("{\"a\": \"b\"}", &untouched).has_value());
    EXPECT_EQ(untouched.line, 7u);
}

TEST(LanguageFileFormat, LayoutIsBomBracesAndOneEntryPerLine) {
    EXPECT_EQ(LanguageFile::Format({}), "\xEF\xBB\xBF{\r\n}\r\n");
    EXPECT_EQ(LanguageFile::Format({{"Stop", "Durdur"}, {"Start", ""}}),
              "\xEF\xBB\xBF{\r\n  \"Start\": \"\",\r\n  \"Stop\": \"Durdur\"\r\n}\r\n");
}

struct QuoteCase {
    const char* name;
    std::string text;
    std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class LanguageFileQuote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(LanguageFileQuote, EscapesOnlyWhatJsonNeeds) {
    EXPECT_EQ(LanguageFile::QuoteJson(GetParam().text), GetParam().quoted);
}

const QuoteCase kQuoteCases[] = {
    {"Plain", "Start", "\"Start\""},
    {"ShortEscapes", "\"\\\b\t\n\f\r", R"("\"\\\b\t\n\f\r")"},
    {"OtherControlsAsUnicodeEscapes", std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000B\u001F")"},
    {"SlashAndDelKept", "a/b\x7f", "\"a/b\x7f\""},
    {"TurkishUnchanged", "İşaret ığ", "\"İşaret ığ\""},
    {"InvalidUtf8Replaced", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, LanguageFileQuote, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageFileFormat, EveryControlCharacterGivesJsonThatPythonReadsBack) {
    Entries entries;
    for (int c = 0; c < 0x20; ++c) {
        entries["key " + std::to_string(c) + std::string(1, static_cast<char>(c))] =
            std::string(1, static_cast<char>(c)) + "value";
    }
    entries["Turkish İşaret"] = "ğüşıöç ĞÜŞİÖÇ";
    entries["quote \" backslash \\"] = "slash / tab \t";
    const std::string bytes = LanguageFile::Format(entries);

    // Python's reader is strict: it refuses raw control characters in strings. It writes the
    // object back in pure ASCII (every non-ASCII character and control as \uXXXX), which our
    // reader must turn into the same entries.
    int exitCode = -1;
    const QByteArray printed = RunPython(
        "import sys, json\n"
        "d = json.loads(sys.stdin.buffer.read().decode('utf-8-sig'))\n"
        "sys.stdout.write(json.dumps(d, ensure_ascii=True))\n",
        QByteArray::fromStdString(bytes), &exitCode);
    ASSERT_EQ(exitCode, 0) << "python could not read the file";
    EXPECT_EQ(LanguageFile::Parse(printed.toStdString()), entries);
    // And our own reader gives back exactly what was written.
    EXPECT_EQ(LanguageFile::Read(bytes), entries);
}

TEST(LanguageFileDecode, Windows1254AgreesWithPythonCodec) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // Python leaves the five unassigned bytes undefined; Windows maps them to the C1 control
    // of the same value, which is what the 'surrogateescape'-free fallback below spells out.
    const QByteArray expected = RunPython(
        "import sys\n"
        "data = sys.stdin.buffer.read()\n"
        "out = ''.join(bytes([b]).decode('cp1254', errors='ignore') or chr(b) for b in data)\n"
        "sys.stdout.buffer.write(out.encode('utf-8'))\n",
        QByteArray::fromStdString(all));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(LanguageFile::FromWindows1254(all), expected.toStdString());
}

TEST(LanguageFileDecode, Utf8KeptAndByteOrderMarkDropped) {
    EXPECT_EQ(LanguageFile::DecodeText("\xEF\xBB\xBFİş"), "İş");
    EXPECT_EQ(LanguageFile::DecodeText("İş"), "İş");
    EXPECT_EQ(LanguageFile::DecodeText("\xDD\xFE"), "İş");
    // Overlong and surrogate forms are not UTF-8.
    EXPECT_FALSE(LanguageFile::IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(LanguageFile::IsValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(LanguageFile::IsValidUtf8("\xF4\x90\x80\x80"));
    EXPECT_TRUE(LanguageFile::IsValidUtf8("\xF4\x8F\xBF\xBF"));
}

TEST(LanguageFileLines, SplitsOnEveryLineEnd) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(LanguageFile::SplitLines(""), Lines{});
    EXPECT_EQ(LanguageFile::SplitLines("a\r\n"), Lines{"a"});
    EXPECT_EQ(LanguageFile::SplitLines("a\r\n\r\n"), (Lines{"a", ""}));
    EXPECT_EQ(LanguageFile::SplitLines("a\nb\rc\r\nd"), (Lines{"a", "b", "c", "d"}));
}

}  // namespace
}  // namespace nvs
