// The settings file rules the stored files rely on, as a table per behaviour.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "platform/IniFile.h"
#include "support/TestSupport.h"

using nvs::IniFile;

namespace {

// Drives IniFile in three ways: text parsed from memory and looked up, text changed and compared
// through ToText() and Modified(), and files saved to and loaded from a temporary folder. This
// helper serves the first two, giving a fresh object with no disk involved. Lookups take a default
// that comes back when nothing usable is found, so the tables pass one that no valid row expects,
// such as DEF, -99 or -1.0, and a fallback cannot pass for a value that was read.
IniFile Parse(const std::string& text) {
    IniFile ini;
    ini.LoadFromBytes(text);
    return ini;
}

// file is a std::string and not a char pointer because one row holds NUL bytes, at which a plain C
// string would end.
struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* expected;
};

TEST(IniFileRead, StringLookupRules) {
    const std::string longValue(3000, 'x');
    // In the last row the length 25 is needed: the text begins with a NUL, so without it the
    // string would be empty. It counts 24 written bytes and the literal's closing NUL. In the
    // Windows-1254 row three one-byte letters come back as six bytes, two for each letter in
    // UTF-8.
    const ReadCase cases[] = {
        {"section and key ignore case", "[Settings]\nLanguage=tr\n", "SETTINGS", "language", "tr"},
        {"blanks around names and value", "[ A ]\n  Key  =  value  \n", "A", "Key", "value"},
        {"padded key asked plainly", "[A]\nKey   =v\n", "A", " Key ", "v"},
        {"quoted value keeps its blanks", "[A]\nk=\"  v  \"\n", "A", "k", "  v  "},
        {"single quotes too", "[A]\nk='x'\n", "A", "k", "x"},
        {"unpaired quote kept", "[A]\nk=\"x\n", "A", "k", "\"x"},
        {"first section of a name wins", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "1"},
        {"first key of a name wins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        {"missing key gives default", "[A]\nk=1\n", "A", "other", "DEF"},
        {"missing section gives default", "[A]\nk=1\n", "B", "k", "DEF"},
        {"key before any section is not in one", "k=1\n[A]\n", "A", "k", "DEF"},
        {"comment line is no key", "[A]\n;k=1\n", "A", "k", "DEF"},
        {"dotted capital I is not I", "[SETT\xC4\xB0NGS]\nx=1\n", "SETTINGS", "x", "DEF"},
        {"dotless i is not i", "[A]\n\xC4\xB1d=1\n", "A", "id", "DEF"},
        {"empty value", "[A]\nk=\n", "A", "k", ""},
        {"value with equals sign", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"CR LF line ends", "[A]\r\nk=v\r\n", "A", "k", "v"},
        {"CR line ends", "[A]\rk=v\r", "A", "k", "v"},
        {"UTF-8 BOM skipped", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
        {"Windows-1254 bytes become UTF-8", "[A]\nk=\xDD\xFE\xF0\n", "A", "k", "\xC4\xB0\xC5\x9F\xC4\x9F"},
        {"binary junk before a section", std::string("\x00\x01\xFF\xFE junk\n\x00[A]x\n[A]\nk=v\n", 25), "A", "k", "v"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.file).ReadString(c.section, c.key, "DEF"), c.expected);
    }
    // A value read is at most 2047 bytes.
    EXPECT_EQ(Parse("[A]\nk=" + longValue + "\n").ReadString("A", "k", "").size(), 2047u);
}

TEST(IniFileRead, Integers) {
    struct Case { const char* name; const char* value; int expected; };
    // The whole value has to be a number: "12pt" gives the default, not 12. Hex may fill all 32
    // bits and is taken as two's complement, so 0xFFFFFFFF is -1, while a decimal beyond
    // 2147483647 gives the default and does not wrap. The smallest int is spelt as a subtraction
    // because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"decimal", "42", 42},
        {"negative", "-7", -7},
        {"plus sign", "+5", 5},
        {"hex with 0x", "0xFF", 255},
        {"hex upper prefix", "0XfF", 255},
        {"hex with dollar", "$1F", 31},
        {"hex fills 32 bits", "0xFFFFFFFF", -1},
        {"units make it junk", "12pt", -99},
        {"bare prefix", "0x", -99},
        {"empty", "", -99},
        {"decimal point", "1.5", -99},
        {"too large", "99999999999", -99},
        {"smallest int", "-2147483648", -2147483647 - 1},
        {"largest int", "2147483647", 2147483647},
        {"inner blank", "1 2", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(std::string("[A]\nk=") + c.value + "\n").ReadInteger("A", "k", -99), c.expected);
    }
    EXPECT_EQ(Parse("").ReadInteger("A", "k", 8388608), 8388608);
}

TEST(IniFileRead, BooleansAndFloats) {
    struct BoolCase { const char* value; bool def; bool expected; };
    // Rows that should parse carry the opposite default, so falling back would fail them. "yes"
    // stands twice, with either default, to show that it is not understood and the default
    // decides.
    const BoolCase bools[] = {{"1", false, true}, {"0", true, false}, {"2", false, true},
                              {"true", false, true}, {"FALSE", true, false}, {"yes", true, true},
                              {"yes", false, false}, {"", true, true}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Parse(std::string("[A]\nk=") + c.value + "\n").ReadBool("A", "k", c.def), c.expected);
    }
    struct FloatCase { const char* value; double expected; };
    // The decimal sign is a point whatever the user's locale, so "150,5" is refused and not cut to
    // 150. "nan" and "inf", which strtod would accept, are refused as well, which keeps them out
    // of later arithmetic.
    const FloatCase floats[] = {{"150.5", 150.5}, {"-0.25", -0.25}, {"1e3", 1000.0}, {"10", 10.0},
                                {"150,5", -1.0}, {"nan", -1.0}, {"inf", -1.0}, {"abc", -1.0}, {"", -1.0}};
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(Parse(std::string("[A]\nk=") + c.value + "\n").ReadFloat("A", "k", -1.0), c.expected);
    }
}

TEST(IniFileWrite, KeepsOrderAndOtherSections) {
    struct Case { const char* name; std::string before; const char* section; const char* key; const char* value; std::string after; };
    // A key is found without regard to case, but its line is rewritten with the spelling given:
    // writing X=5 over x=1 leaves X=5 in the same place. A new key goes after the last line of its
    // section that is not blank, comments included, and takes the line ending the file already
    // uses.
    const Case cases[] = {
        {"replace in place", "[A]\nx=1\ny=2\n[B]\nx=9\n", "a", "X", "5", "[A]\nX=5\ny=2\n[B]\nx=9\n"},
        {"new key after the section's last line", "[A]\nx=1\n; note\n[B]\ny=2\n", "A", "z", "3",
         "[A]\nx=1\n; note\nz=3\n[B]\ny=2\n"},
        {"blank line before next section stays", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3",
         "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"new section at the end", "; top\n[A]\nx=1\n", "C", "k", "v", "; top\n[A]\nx=1\n[C]\nk=v\n"},
        {"padded key written plain", "", "A", "  Key  ", "v", "[A]\nKey=v\n"},
        {"line breaks in a value stay on one line", "", "A", "k", "a\nb", "[A]\nk=a b\n"},
        {"CR LF file stays CR LF", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"junk lines kept", std::string("[A]\n\x01\x02junk\nx=1\n"), "A", "x", "2", std::string("[A]\n\x01\x02junk\nx=2\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = Parse(c.before);
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(ini.ToText(), c.after);
        EXPECT_TRUE(ini.Modified());
    }
}

// Saving a window rewrites every key it owns; a value that did not change must not make the
// settings file be written to disk again.
TEST(IniFileWrite, AValueWrittenAsItStandsChangesNothing) {
    struct Case { const char* name; const char* before; const char* key; const char* value; bool modified; };
    // What counts is the line as it would be written, not the value alone. " x " is trimmed first,
    // so x=1 stays as it is and nothing is modified; "x = 1" holds the same value but would become
    // "x=1", which is a change.
    const Case cases[] = {
        {"the same value", "[A]\nx=1\n", "x", "1", false},
        {"the same value, key spelt with blanks", "[A]\nx=1\n", " x ", "1", false},
        {"another value", "[A]\nx=1\n", "x", "2", true},
        {"the same value on a padded line, written plain", "[A]\nx = 1\n", "x", "1", true},
        {"the key in another case, written as given", "[A]\nX=1\n", "x", "1", true},
        {"a new key", "[A]\nx=1\n", "y", "1", true},
        {"a new section", "", "x", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = Parse(c.before);
        ini.WriteString("A", c.key, c.value);
        EXPECT_EQ(ini.Modified(), c.modified);
        if (!c.modified) EXPECT_EQ(ini.ToText(), c.before);
    }
}

TEST(IniFileWrite, TypedValuesRoundTrip) {
    IniFile ini;
    ini.WriteInteger("A", "i", -12);
    ini.WriteBool("A", "t", true);
    ini.WriteBool("A", "f", false);
    // As a double this sum is 0.30000000000000004. The text expected below is "0.3", so floats are
    // written with fewer digits than an exact round trip needs, and last-digit noise stays out of
    // the file.
    ini.WriteFloat("A", "x", 0.1 + 0.2);
    ini.WriteFloat("A", "y", 150.5);
    ini.WriteFloat("A", "small", 1e-7);
    EXPECT_EQ(ini.ReadString("A", "i", ""), "-12");
    EXPECT_EQ(ini.ReadString("A", "t", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "f", ""), "0");
    EXPECT_EQ(ini.ReadString("A", "x", ""), "0.3");
    EXPECT_EQ(ini.ReadString("A", "y", ""), "150.5");
    // Only the value is checked for so small a number, not its text, so the notation used in the
    // file is left open.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("A", "small", 0), 1e-7);
    EXPECT_EQ(ini.ReadInteger("A", "i", 0), -12);
    EXPECT_TRUE(ini.ReadBool("A", "t", false));
}

TEST(IniFileWrite, SectionsAndKeysListedAndErased) {
    IniFile ini = Parse("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
    // Both spellings of the repeated section are listed, in file order, yet a lookup by either
    // name reaches the first one: ReadSection("a") gives x and y, never w.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B", "a"}));
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(ini.ValueExists("b", "Z"));
    ini.DeleteKey("A", "x");
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    // Erasing has to take [a] along with [A]. If only the first went, the second would become the
    // one found, and w=4 would appear in a section just erased.
    ini.EraseSection("A");
    EXPECT_EQ(ini.ToText(), "[B]\nz=3\n");
}

TEST(IniFileDisk, SaveReplacesWholeFileThroughRename) {
    const QString dir = nvs::test::MakeTempDir("ini");
    const std::string path = (dir + "/NorvikVS.ini").toStdString();
    nvs::test::WriteAll(QString::fromStdString(path), "[Keep]\nold=1\n");
    ::chmod(path.c_str(), 0600);
    IniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(path));
    // The section that was loaded must survive next to the new one, since saving writes the
    // object's whole text and not only what changed.
    ini.WriteString("New", "k", "v");
    std::string error;
    ASSERT_TRUE(ini.SaveToFile(path, &error)) << error;
    EXPECT_EQ(nvs::test::ReadAll(QString::fromStdString(path)), QByteArray("[Keep]\nold=1\n[New]\nk=v\n"));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A rename puts a new file in the old one's place, with its own mode, so the 0600 set above
    // lasts only if the save gives it to the new file. The mask drops the file type bits that
    // st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a private file stays private";
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1) << "no temporary file left behind";
}

TEST(IniFileDisk, BadFilesAndFolders) {
    const QString dir = nvs::test::MakeTempDir("inibad");
    IniFile ini;
    EXPECT_TRUE(ini.LoadFromFile((dir + "/missing.ini").toStdString())) << "missing is simply empty";
    EXPECT_TRUE(ini.ReadSections().empty());
    QDir().mkpath(dir + "/folder.ini");
    EXPECT_FALSE(ini.LoadFromFile((dir + "/folder.ini").toStdString())) << "a folder cannot be read";
    // The same object goes through the whole test, so after a failed load it must still answer
    // with defaults and accept writes.
    EXPECT_EQ(ini.ReadInteger("A", "k", 7), 7);
    ini.WriteString("A", "k", "v");
    std::string error;
    // Saving does not create missing parent folders: it fails and fills in the reason.
    EXPECT_FALSE(ini.SaveToFile((dir + "/no/such/folder/x.ini").toStdString(), &error));
    EXPECT_FALSE(error.empty());
    // Binary junk of every byte value loads without harm.
    std::string junk;
    // 131 is odd, so each run of 256 steps passes through every byte value once, and 4096 bytes
    // make 16 such runs. The sequence starts 7, 138, 13 and is the same each time, so a failure
    // can be repeated.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) & 0xFF);
    nvs::test::WriteAll(dir + "/junk.ini", QByteArray::fromStdString(junk));
    EXPECT_TRUE(ini.LoadFromFile((dir + "/junk.ini").toStdString()));
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "ThemeStyle", 3), 3);
}

}  // namespace

// Unlike the save over an existing file, there is no earlier mode to carry over here, so 0600 has
// to come from the save itself. A file created with the usual 0666 under a umask of 022 would end
// as 0644, readable by every user.
TEST(IniFileDisk, NewFileIsPrivate) {
    const QString dir = nvs::test::MakeTempDir("ininew");
    const std::string path = (dir + "/NorvikVS.ini").toStdString();
    IniFile ini;
    ini.WriteString("NTRIP", "Password", "secret");
    std::string error;
    ASSERT_TRUE(ini.SaveToFile(path, &error)) << error;
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new settings file may hold the caster password";
}
