// The translation dictionary over language files written by the test into temporary
// "shipped" and "user" folders: captions switching, missing texts, English fallback, saving.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "foundation/TranslationDictionary.h"
#include "platform/AppPaths.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace nvs {
namespace {

using Strings = std::vector<std::string>;

// Drives TranslationDictionary over real files in a temporary shipped folder and user folder, and
// checks both what it answers and the bytes it writes. A text goes back to English through a
// reverse map and then forward into the current language; texts with no translation come back
// unchanged and are logged. The dictionary reads the folders when it is made, when the language
// changes and on Reload, so a test must write its files before one of these. Calling Make twice in
// a test plays two runs of the program, which share nothing but the files.
const std::string kTurkishFile =
    "\xEF\xBB\xBF{\r\n"
    "  \"Start\": \"Başlat\",\r\n"
    "  \"Stop\": \"Durdur\",\r\n"
    "  \"Settings\": \"Ayarlar\",\r\n"
    "  \"Empty\": \"\"\r\n"
    "}\r\n";

// Gives each test its own pair of folders. Both paths end with a slash, as file names are appended
// directly.
class TranslationDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test::MakeTempDir("lang");
        shipped_ = (root_ + "/program/Languages/").toStdString();
        user_ = (root_ + "/config/Languages/").toStdString();
        QDir().mkpath(QString::fromStdString(shipped_));
    }
    // Writes the bytes as they are, so a test can supply damaged files or another encoding.
    void Shipped(const std::string& name, const std::string& bytes) {
        test::WriteAll(QString::fromStdString(shipped_ + name), QByteArray::fromStdString(bytes));
    }
    void User(const std::string& name, const std::string& bytes) {
        test::WriteAll(QString::fromStdString(user_ + name), QByteArray::fromStdString(bytes));
    }
    // Returns the raw bytes, so comparisons cover line breaks, encoding and the byte order mark.
    std::string UserFile(const std::string& name) const {
        return test::ReadAll(QString::fromStdString(user_ + name)).toStdString();
    }
    bool UserFileExists(const std::string& name) const {
        return QFile::exists(QString::fromStdString(user_ + name));
    }
    // Every call builds a new dictionary that knows only what the two folders hold at that moment.
    TranslationDictionary Make() const { return TranslationDictionary(shipped_, user_); }

    QString root_;
    std::string shipped_;
    std::string user_;
};

TEST_F(TranslationDictionaryTest, StartsInEnglishAndTurnsTurkishCaptionsBack) {
    Shipped("tr.json", kTurkishFile);
    TranslationDictionary dictionary = Make();
    EXPECT_EQ(dictionary.CurrentLanguage(), "en");
    // No language was set, yet the Turkish caption is recognised: a new dictionary has already
    // loaded the Turkish reverse map while English is current.
    EXPECT_EQ(dictionary.Translate(std::string("Başlat")), "Start");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Start");
    EXPECT_EQ(dictionary.Translate(std::string("No such text")), "No such text");
    // English never records anything as missing.
    EXPECT_FALSE(UserFileExists("missing.log"));
}

TEST_F(TranslationDictionaryTest, CaptionsSwitchBetweenLanguages) {
    Shipped("tr.json", kTurkishFile);
    Shipped("de.json", R"({"Start": "Starten", "Stop": "Anhalten"})");
    TranslationDictionary dictionary = Make();

    dictionary.SetLanguage("tr");
    // In a language other than English the text is first turned back to English if the reverse map
    // knows it, then translated: "Başlat" becomes "Start" and then "Başlat" again, so translating
    // a caption twice does no harm.
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başlat");
    // A caption already in Turkish goes back to English and forward again.
    EXPECT_EQ(dictionary.Translate(std::string("Başlat")), "Başlat");
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Stop")), QStringLiteral("Durdur"));

    // Loading German replaces both maps. A caption still in Turkish can no longer be turned back,
    // so captions have to be translated again at each switch.
    dictionary.SetLanguage("de");
    EXPECT_EQ(dictionary.Translate(std::string("Durdur")), "Durdur") << "Turkish is no longer known";
    EXPECT_EQ(dictionary.Translate(std::string("Stop")), "Anhalten");

    // English loads no file of its own and keeps the German reverse map, which is what turns
    // "Anhalten" back into "Stop".
    dictionary.SetLanguage("en");
    EXPECT_EQ(dictionary.Translate(std::string("Anhalten")), "Stop");
    EXPECT_EQ(dictionary.Translate(std::string("Stop")), "Stop");

    // Now the Turkish maps replace the German ones, so "Anhalten" is an unknown text and stays as
    // it is.
    dictionary.SetLanguage("tr");
    EXPECT_EQ(dictionary.Translate(std::string("Anhalten")), "Anhalten");
    EXPECT_EQ(dictionary.Translate(std::string("Settings")), "Ayarlar");
}

// What a language file holds decides what the dictionary can translate; a file that cannot be
// read as a JSON object leaves every text in English.
struct FileCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    std::string bytes;
    std::string expectedStart;  // Translate("Start") with Turkish current
    Strings keys;               // GetKeys()
};

// GoogleTest finds this by the argument's type and prints the short name in its output instead of
// the contents of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class TranslationDictionaryFiles : public TranslationDictionaryTest,
                                   public ::testing::WithParamInterface<FileCase> {};

// Checks the translation and the key list together, which tells a file that was refused (no keys)
// from one that was read but has no usable text for "Start".
TEST_P(TranslationDictionaryFiles, LoadsOrFallsBackToEnglish) {
    const FileCase& c = GetParam();
    Shipped("tr.json", c.bytes);
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), c.expectedStart);
    EXPECT_EQ(dictionary.GetKeys(), c.keys);
}

// A file is taken whole or not at all: the truncated one holds a complete "Start" entry and still
// gives no keys. An empty translation keeps its key but shows the English text. Byte FE is not
// valid UTF-8, so that file is read as Windows-1254, where it is ş. Raw control characters inside
// a string are accepted, and keys come back sorted, not in file order.
const FileCase kFileCases[] = {
    {"Valid", kTurkishFile, "Başlat", {"Empty", "Settings", "Start", "Stop"}},
    {"NotJson", "Start=Başlat\r\n", "Start", {}},
    {"TopLevelArray", R"([{"Start": "Başlat"}])", "Start", {}},
    {"TopLevelString", R"("Başlat")", "Start", {}},
    {"Truncated", "\xEF\xBB\xBF{\r\n  \"Start\": \"Başlat\",\r\n  \"Stop\": \"Dur", "Start", {}},
    {"MissingKey", R"({"Stop": "Durdur"})", "Start", {"Stop"}},
    {"EmptyTranslation", R"({"Start": ""})", "Start", {"Start"}},
    {"Windows1254", "{\"Start\": \"Ba\xFElat\"}", "Başlat", {"Start"}},
    {"RawControlCharacters", "{\"Start\": \"Ba\x01\x1flat\"}", "Ba\x01\x1flat", {"Start"}},
    {"DuplicateLaterWins", R"({"Start": "Eski", "Start": "Başlat"})", "Başlat", {"Start"}},
};

// Names each test after its case instead of its index, so a failure says which file was at fault.
INSTANTIATE_TEST_SUITE_P(Cases, TranslationDictionaryFiles, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranslationDictionaryTest, MissingTextsAreRecordedOnceEach) {
    Shipped("tr.json", kTurkishFile);
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    // Three rounds ask for the same texts; the log must hold each missing one once, in the order
    // first met.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(dictionary.Translate(std::string("Offsets")), "Offsets");
        EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başlat");
        // An empty translation counts as missing.
        EXPECT_EQ(dictionary.Translate(std::string("Empty")), "Empty");
        EXPECT_EQ(dictionary.Translate(std::string("")), "");
        EXPECT_EQ(dictionary.Translate(std::string("İşaret")), "İşaret");
    }
    // The blank third line is the empty text, which is recorded like any other missing text.
    EXPECT_EQ(UserFile("missing.log"), "Offsets\r\nEmpty\r\n\r\nİşaret\r\n");
    // The empty translation is still what the editor sees.
    EXPECT_EQ(dictionary.Lookup("tr", "Empty"), "");
}

TEST_F(TranslationDictionaryTest, MissingLogFromAnEarlierRunIsExtended) {
    Shipped("tr.json", kTurkishFile);
    // Written by hand in Windows-1254, last line without a line break.
    User("missing.log", "Old\r\n\xDD\xFE" "aret");
    // The log now ends without a line break, so the first new text must be put on a line of its
    // own and not joined to the last one.
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    dictionary.Translate(std::string("Old"));
    dictionary.Translate(std::string("İşaret"));
    dictionary.Translate(std::string("New"));
    dictionary.Translate(std::string("New"));
    // "İşaret" was recognised in its Windows-1254 form (DD is İ, FE is ş) and not added again, and
    // the old bytes stay as they were. The literal is split because the a after \xFE is a
    // hexadecimal digit and would be read as part of the escape.
    EXPECT_EQ(UserFile("missing.log"), "Old\r\n\xDD\xFE" "aret\r\nNew\r\n");

    // A later run reads the log again and does not repeat what it holds.
    TranslationDictionary next = Make();
    // This dictionary has only the file to go by: "New" is found there, so "Newer" alone is added.
    next.SetLanguage("tr");
    next.Translate(std::string("New"));
    next.Translate(std::string("Newer"));
    EXPECT_EQ(UserFile("missing.log"), "Old\r\n\xDD\xFE" "aret\r\nNew\r\nNewer\r\n");
}

TEST_F(TranslationDictionaryTest, MissingLogIsKeptInMemoryNotReadPerCaption) {
    Shipped("tr.json", kTurkishFile);
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    dictionary.Translate(std::string("Offsets"));
    // Someone empties the log behind the dictionary's back: it still knows what it recorded
    // and only appends texts it has not seen.
    User("missing.log", "");
    dictionary.Translate(std::string("Offsets"));
    dictionary.Translate(std::string("Tide"));
    // "Offsets" does not return, which shows that the log is appended to and never written again
    // from memory.
    EXPECT_EQ(UserFile("missing.log"), "Tide\r\n");
}

TEST_F(TranslationDictionaryTest, UnwritableFolderOnlySkipsTheLog) {
    Shipped("tr.json", kTurkishFile);
    // The user folder's parent is a plain file, so nothing can be created below it.
    test::WriteAll(root_ + "/blocked", "x");
    // The dictionary must be made without failing although its user folder cannot be.
    TranslationDictionary dictionary(shipped_, (root_ + "/blocked/Languages/").toStdString());
    dictionary.SetLanguage("tr");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başlat");
    EXPECT_EQ(dictionary.Translate(std::string("Offsets")), "Offsets");
    // Translating goes on without the log, but a save has to report that nothing was written.
    EXPECT_FALSE(dictionary.SaveLanguage("tr"));
}

TEST_F(TranslationDictionaryTest, LanguageWithoutFileFallsBackToEnglish) {
    Shipped("tr.json", kTurkishFile);
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("de");
    // A code is accepted as current even when neither folder has a file for it; every text is then
    // missing.
    EXPECT_EQ(dictionary.CurrentLanguage(), "de");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Start");
    // The Turkish file is gone from the maps too.
    EXPECT_EQ(dictionary.Translate(std::string("Başlat")), "Başlat");
    // The Turkish caption is logged as well: with the maps empty it is an unknown text like any
    // other.
    EXPECT_EQ(UserFile("missing.log"), "Start\r\nBaşlat\r\n");
}

TEST_F(TranslationDictionaryTest, SettingTheCurrentLanguageAgainReloadsNothing) {
    Shipped("tr.json", kTurkishFile);
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    // Changes the file behind the dictionary. Setting the same code again must not read it; only
    // Reload does.
    Shipped("tr.json", R"({"Start": "Yeni"})");
    dictionary.SetLanguage("tr");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başlat");
    dictionary.Reload();
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Yeni");
}

// The files in each folder and the exact list of codes expected from them, order included.
struct CodesCase {
    const char* name;
    Strings shippedFiles;
    Strings userFiles;
    Strings codes;
};

// Shows the case by its name in test output, as for FileCase.
void PrintTo(const CodesCase& c, std::ostream* os) { *os << c.name; }

class TranslationDictionaryCodes : public TranslationDictionaryTest,
                                   public ::testing::WithParamInterface<CodesCase> {};

TEST_P(TranslationDictionaryCodes, ListsTheFilesThenEnglishAndTurkish) {
    // The files hold empty objects because only their names count for the list.
    for (const auto& name : GetParam().shippedFiles) Shipped(name, "{}");
    for (const auto& name : GetParam().userFiles) User(name, "{}");
    EXPECT_EQ(Make().LanguageCodes(), GetParam().codes);
}

// Shipped codes come first, sorted; then those found only in the user folder; then en and tr if
// not yet listed. So tr.json shipped with tr.json and fr.json of the user gives tr, fr, en. A code
// keeps the letters of its file name, and DE.JSON is listed as DE.
const CodesCase kCodesCases[] = {
    {"NoFiles", {}, {}, {"en", "tr"}},
    {"OnlyTurkish", {"tr.json"}, {}, {"tr", "en"}},
    {"SortedByName", {"tr.json", "de.json", "ru.json"}, {}, {"de", "ru", "tr", "en"}},
    {"UserFolderAddsItsOwn", {"tr.json"}, {"tr.json", "fr.json"}, {"tr", "fr", "en"}},
    {"ExtensionCaseIgnored", {"DE.JSON"}, {}, {"DE", "en", "tr"}},
    {"OtherFilesIgnored", {"tr.json.bak", "notes.txt", "missing.log"}, {}, {"en", "tr"}},
    // The Turkish dotted capital is not the letter i: "İT" is its own code.
    {"TurkishIIsNotFolded", {"İT.json", "it.json"}, {}, {"it", "İT", "en", "tr"}},
};

// Uses the case names as test names, as for the file cases.
INSTANTIATE_TEST_SUITE_P(Cases, TranslationDictionaryCodes, ::testing::ValuesIn(kCodesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranslationDictionaryTest, FileNameCaseIsIgnoredForAsciiLettersOnly) {
    Shipped("TR.JSON", kTurkishFile);
    Shipped("İT.json", R"({"Start": "Avvia"})");
    TranslationDictionary dictionary = Make();
    // The file is named TR.JSON, so the dictionary has to match names itself where the file system
    // tells cases apart.
    dictionary.SetLanguage("tr");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başlat");
    // Must not open İT.json: only A to Z are folded, and İ is not the capital of i here. No file
    // matches, so the text stays English.
    dictionary.SetLanguage("it");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Start");
    dictionary.SetLanguage("İT");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Avvia");
}

TEST_F(TranslationDictionaryTest, CodesThatLeaveTheFolderLoadNothing) {
    // Lies one level above the shipped folder, just where "../secret" plus ".json" would lead if
    // the code were simply appended to the path.
    test::WriteAll(root_ + "/program/secret.json", R"({"Start": "Leaked"})");
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("../secret");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Start");
    // The refused code is current at this point, so it is the code itself and not a missing
    // SetLanguage that makes the save return false.
    dictionary.SetEntry("../secret", "Start", "x");
    EXPECT_FALSE(dictionary.SaveLanguage("../secret"));
}

// The two files are merged key by key: "Start" comes from the user's file, "Stop" from the shipped
// one, and "Offsets" is known only to the user's.
TEST_F(TranslationDictionaryTest, SavedUserFileIsLaidOverTheShippedOne) {
    Shipped("tr.json", kTurkishFile);
    User("tr.json", R"({"Start": "Çalıştır", "Offsets": "Ofsetler"})");
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Çalıştır");
    EXPECT_EQ(dictionary.Translate(std::string("Stop")), "Durdur");
    EXPECT_EQ(dictionary.Translate(std::string("Offsets")), "Ofsetler");
    // The union of both files, sorted: four shipped keys and one added.
    EXPECT_EQ(dictionary.GetKeys(), (Strings{"Empty", "Offsets", "Settings", "Start", "Stop"}));
    // A damaged user file does not take the shipped translations with it.
    User("tr.json", "{ broken");
    // Each file is parsed by itself, so the broken one merely adds nothing and "Start" falls back
    // to the shipped text.
    dictionary.Reload();
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başlat");
}

TEST_F(TranslationDictionaryTest, LookupReadsOtherLanguagesFromTheirFiles) {
    Shipped("tr.json", kTurkishFile);
    Shipped("de.json", R"({"Start": "Starten", "Leer": ""})");
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    EXPECT_EQ(dictionary.Lookup("en", "Start"), "Start");
    EXPECT_EQ(dictionary.Lookup("tr", "Start"), "Başlat");
    EXPECT_EQ(dictionary.Lookup("tr", "Unknown"), "Unknown");
    // German is not current, so this comes from its file, and Turkish stays loaded.
    EXPECT_EQ(dictionary.Lookup("de", "Start"), "Starten");
    // An empty translation is returned as stored, while a missing key or a language with no file
    // returns the key. An editor can thus tell an empty entry from none.
    EXPECT_EQ(dictionary.Lookup("de", "Leer"), "");
    EXPECT_EQ(dictionary.Lookup("de", "Stop"), "Stop");
    EXPECT_EQ(dictionary.Lookup("fr", "Stop"), "Stop");
    // Unlike Translate, Lookup does not log the texts it fails to find.
    EXPECT_FALSE(UserFileExists("missing.log"));
}

TEST_F(TranslationDictionaryTest, EntriesChangeOnlyTheCurrentLanguage) {
    Shipped("tr.json", kTurkishFile);
    TranslationDictionary dictionary = Make();
    dictionary.SetEntry("tr", "Start", "X");  // "en" is current
    dictionary.SetLanguage("tr");
    // Turkish is current now, so this call and the next are ignored, as the one made under English
    // was.
    dictionary.SetEntry("en", "Start", "X");
    dictionary.SetEntry("de", "Start", "X");
    EXPECT_EQ(dictionary.Lookup("tr", "Start"), "Başlat");

    // An entry for the current language takes effect at once in the forward map, with no save or
    // reload.
    dictionary.SetEntry("tr", "Start", "Çalıştır");
    dictionary.SetEntry("tr", "Offsets", "Ofsetler");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Çalıştır");
    EXPECT_EQ(dictionary.Translate(std::string("Offsets")), "Ofsetler");
    // The reverse map still knows the old translation until the next load.
    EXPECT_EQ(dictionary.Translate(std::string("Başlat")), "Çalıştır");
    EXPECT_EQ(dictionary.Translate(std::string("Ofsetler")), "Ofsetler");

    // English has no file to save, and German is not the current language; SaveLanguage returns
    // false for both and creates nothing.
    EXPECT_FALSE(dictionary.SaveLanguage("en"));
    EXPECT_FALSE(dictionary.SaveLanguage("de"));
    EXPECT_FALSE(UserFileExists("en.json"));
    EXPECT_FALSE(UserFileExists("de.json"));
}

TEST_F(TranslationDictionaryTest, SaveWritesTheLayoutToTheUserFolderOnly) {
    Shipped("tr.json", kTurkishFile);
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    dictionary.SetEntry("tr", "Offsets", "Ofsetler");
    // Saves the merged entries, not only the changed one, so the user's file holds the four
    // shipped texts as well.
    ASSERT_TRUE(dictionary.SaveLanguage("tr"));
    // The layout is fixed: byte order mark, CRLF line breaks, two blanks of indent, sorted keys
    // and no comma after the last entry. The empty translation is kept.
    EXPECT_EQ(UserFile("tr.json"),
              "\xEF\xBB\xBF{\r\n"
              "  \"Empty\": \"\",\r\n"
              "  \"Offsets\": \"Ofsetler\",\r\n"
              "  \"Settings\": \"Ayarlar\",\r\n"
              "  \"Start\": \"Başlat\",\r\n"
              "  \"Stop\": \"Durdur\"\r\n"
              "}\r\n");
    // The shipped file must not change by a single byte, since it is what a damaged user file
    // falls back to.
    EXPECT_EQ(test::ReadAll(QString::fromStdString(shipped_ + "tr.json")).toStdString(), kTurkishFile);
    // Written through a temporary file renamed into place: nothing else is left behind.
    EXPECT_EQ(QDir(QString::fromStdString(user_)).entryList(QDir::Files | QDir::Hidden),
              QStringList{"tr.json"});
}

TEST_F(TranslationDictionaryTest, EmptyDictionaryIsSavedAsEmptyObject) {
    TranslationDictionary dictionary = Make();
    // Neither folder has a German file, so the dictionary has no entries; saving it must still
    // work and give a file that can be read.
    dictionary.SetLanguage("de");
    ASSERT_TRUE(dictionary.SaveLanguage("de"));
    EXPECT_EQ(UserFile("de.json"), "\xEF\xBB\xBF{\r\n}\r\n");
}

// Whatever the dictionary writes, it and a strict JSON reader read back unchanged: quotes,
// backslashes, every control character and Turkish letters included.
TEST_F(TranslationDictionaryTest, SavedFileRoundTrips) {
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    // Kept sorted by key, the same order GetKeys returns, so the two lists can be compared
    // directly below.
    std::map<std::string, std::string> written;
    // Puts each pair into the dictionary and the expected map alike. Texts with a nul inside state
    // their length, as a plain literal would end there: "Nul\0inside" has 3 + 1 + 6 = 10 bytes,
    // and its Turkish value has 12, as ş and ç take two bytes each.
    const auto set = [&](const std::string& key, const std::string& value) {
        dictionary.SetEntry("tr", key, value);
        written[key] = value;
    };
    set("Start", "Başlat");
    set("Depth alert", "Derinlik alarmı İ ı Ğ ğ Ş ş Ü ü Ö ö Ç ç");
    set("Say \"hello\" \\ there", "\"merhaba\" \\ de");
    set("Line\r\nbreak\ttab", "Satır\r\nsonu\ttab");
    set("Bell\a and escape\x1b", "Zil\a ve kaçış\x1b");
    set(std::string("Nul\0inside", 10), std::string("Boş\0içinde", 12));
    set("Unit \x7f", "");
    ASSERT_TRUE(dictionary.SaveLanguage("tr"));

    // Python's json module refuses raw control characters inside strings, so this passes only if
    // they were written as escapes. The utf-8-sig codec takes off the byte order mark, which
    // json.loads would reject.
    const nvs::test::ProcessResult python = nvs::test::RunProcess(
        "/usr/bin/python3",
        {"-c", "import sys, json; json.loads(open(sys.argv[1], encoding='utf-8-sig').read())",
         QString::fromStdString(user_ + "tr.json")},
        {}, 30000);
    EXPECT_EQ(python.exitCode, 0) << python.err.toStdString();

    // A second dictionary knows only what was saved, so the comparison covers the file and not the
    // first one's memory.
    TranslationDictionary fresh = Make();
    fresh.SetLanguage("tr");
    Strings keys;
    // The key with an empty value must come back as empty too, not as the key that a lost entry
    // would give.
    for (const auto& [key, value] : written) {
        keys.push_back(key);
        EXPECT_EQ(fresh.Lookup("tr", key), value);
    }
    EXPECT_EQ(fresh.GetKeys(), keys);
    EXPECT_EQ(fresh.Translate(std::string("Satır\r\nsonu\ttab")), "Satır\r\nsonu\ttab");

    // Saving what was read gives the same bytes again.
    const std::string first = UserFile("tr.json");
    // Sorted keys and one way of escaping make the output depend on the entries alone, so a second
    // save has nothing to change.
    ASSERT_TRUE(fresh.SaveLanguage("tr"));
    EXPECT_EQ(UserFile("tr.json"), first);
}

TEST_F(TranslationDictionaryTest, ReloadFindsNewFiles) {
    TranslationDictionary dictionary = Make();
    EXPECT_EQ(dictionary.LanguageCodes(), (Strings{"en", "tr"}));
    Shipped("tr.json", kTurkishFile);
    User("de.json", R"({"Start": "Starten"})");
    // The list of codes is made with the dictionary and not looked up per call, so files added
    // later appear only after this.
    dictionary.Reload();
    // Shipped codes stand before those of the user folder, hence tr before de.
    EXPECT_EQ(dictionary.LanguageCodes(), (Strings{"tr", "de", "en"}));
    // English stays current; Reload does not load a language while English is current.
    EXPECT_EQ(dictionary.Translate(std::string("Başlat")), "Başlat");
    dictionary.SetLanguage("de");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Starten");
}

TEST_F(TranslationDictionaryTest, DefaultFoldersAreTheProgramAndSettingsFolders) {
    // Made without arguments, it picks its own two folders. The last check shows that this also
    // creates the user folder.
    TranslationDictionary dictionary;
    EXPECT_EQ(dictionary.ProgramLanguagesFolder(), (ProgramFolder() + "Languages/").toStdString());
    EXPECT_EQ(dictionary.UserLanguagesFolder(), (SettingsFolder() + "Languages/").toStdString());
    EXPECT_TRUE(QDir(QString::fromStdString(dictionary.UserLanguagesFolder())).exists());
}

}  // namespace
}  // namespace nvs

namespace nvs {
namespace {

// The editor's save: any language's file, the edits laid over its entries, no empty key.
TEST_F(TranslationDictionaryTest, SavedEntriesOfAnyLanguageReachTheirFileWithoutAnEmptyKey) {
    Shipped("tr.json", kTurkishFile);
    Shipped("de.json", "{\"Start\": \"Starten\", \"Knots\": \"Knoten\"}");
    TranslationDictionary dictionary = Make();
    dictionary.SetLanguage("tr");
    // Holds an entry with an empty key, which must reach no file, besides one changed and one new
    // text.
    const LanguageFile::Entries edits = {{"", ""}, {"Stop", "Anhalten"}, {"Start", "Los"}};
    // The result is the number of entries in the saved file: "Knots" is kept, "Start" replaced and
    // "Stop" added, which makes 3 with the empty key dropped.
    EXPECT_EQ(dictionary.SaveLanguageEntries("de", edits), 3);
    const auto de = LanguageFile::Read(UserFile("de.json"));
    ASSERT_TRUE(de.has_value());
    EXPECT_EQ(*de, (LanguageFile::Entries{{"Knots", "Knoten"}, {"Start", "Los"}, {"Stop", "Anhalten"}}));
    // Saving another language neither switches to it nor touches the loaded maps.
    EXPECT_EQ(dictionary.CurrentLanguage(), "tr");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başlat");  // Turkish untouched

    // The current language takes its edits at once, and its file shows them.
    EXPECT_EQ(dictionary.SaveLanguageEntries("tr", {{"", "x"}, {"Start", "Başla"}}), 4);
    // The 4 entries counted above are Empty, Settings, Start and Stop; the key "Empty" is an
    // ordinary text, not the empty key. No Reload is needed before the new translation shows.
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başla");
    EXPECT_EQ(dictionary.Translate(std::string("Başla")), "Başla");
    EXPECT_EQ(LanguageFile::Read(UserFile("tr.json"))->count(""), 0u);
    // "Stop" was not in the shipped German file, so this entry comes from the user's file just
    // saved.
    EXPECT_EQ(dictionary.LanguageEntries("de").at("Stop"), "Anhalten");
    EXPECT_TRUE(dictionary.LanguageEntries("en").empty());

    // -1 means refused, as opposed to a count of entries: English has no file, and a code that
    // leads out of the folder is not taken.
    EXPECT_EQ(dictionary.SaveLanguageEntries("en", edits), -1);
    EXPECT_EQ(dictionary.SaveLanguageEntries("../x", edits), -1);
    EXPECT_FALSE(UserFileExists("en.json"));
}

}  // namespace
}  // namespace nvs
