#pragma once
// The translation dictionary: English captions and texts to the current language and back.
//
// Every text in the program is written in English; each other language comes from a language
// file "<code>.json" (see LanguageFile.h). Files are looked for in two folders:
//  - the program's own "Languages/" folder (ProgramFolder()), the files shipped with the program;
//  - "Languages/" in the settings folder, where the translation editor saves.
// A language's entries are those of the shipped file with the saved file's entries laid over
// them, so an edited translation wins and texts added by a newer program still appear.
//
// "en" is the identity language: it has no file. The dictionary also keeps a reverse map from
// each translation back to its English text, so a caption that is already translated can be
// switched to another language or back to English; at construction the Turkish file is
// loaded for that reason while English is current.
//
// Each English text looked up in vain is recorded once in "missing.log" in the settings
// folder's "Languages/" (one text per line, UTF-8, CR LF) for the translators. The log is read
// once and then kept in memory; a new text is appended, so translating every window touches
// the file only for texts it has not seen yet.
//
// Texts are UTF-8. Codes and texts compare exactly (case-sensitive); only the ".json" file
// name extension, and a code against a file name, compare ignoring ASCII letter case (the
// Turkish dotted and dotless i are never folded). GUI thread only.
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/LanguageFile.h"

namespace nvs {

// A language file that was found but could not be read, and where it breaks.
struct UnreadableLanguageFile {
    std::string path;
    LanguageFile::ParseFailure where;
    // "The language file <path> cannot be read: it breaks at line L, column C."
    std::string Describe() const;
};

class TranslationDictionary {
public:
    // SaveLanguageEntries and SaveLanguage: the user's file of the language cannot be read, and
    // replacing it was not agreed to; nothing was written.
    static constexpr int kUnreadableKept = -2;

    // Uses ProgramFolder() + "Languages/" and SettingsFolder() + "Languages/".
    TranslationDictionary();
    // The two folders given explicitly (each ending in '/' or not); the user folder is created
    // when missing.
    TranslationDictionary(std::string programLanguagesFolder, std::string userLanguagesFolder);

    // The text in the current language. A known translation is first turned back into its
    // English key; with "en" current the key is returned; otherwise its non-empty translation,
    // or the key itself after recording it as missing.
    std::string Translate(const std::string& text);
    QString Translate(const QString& text);

    // No effect when the code is current; otherwise makes it current and, unless it is "en",
    // loads its file (an empty dictionary when there is none or it does not parse).
    void SetLanguage(const std::string& code);

    // The English texts of the Turkish file, in key order, whatever the current language.
    std::vector<std::string> GetKeys() const;
    // "en": the key. The current language: its entry when present (even empty), else the key.
    // Another language: read from its file; its entry when present, else the key.
    std::string Lookup(const std::string& code, const std::string& key) const;
    // Sets key -> translation only when the code is the current language and not "en".
    // The reverse map is left as it is until the next load.
    void SetEntry(const std::string& code, const std::string& key, const std::string& translation);
    // Writes the whole dictionary to the user folder's "<code>.json" (temporary file, then
    // renamed over the old one) only when the code is the current language and not "en".
    // A user file of the language that cannot be read is replaced only when replaceUnreadable
    // is given, and then kept beside the new one (LastBackupPath). True when a file was written.
    bool SaveLanguage(const std::string& code, bool replaceUnreadable = false);
    // Scans the folders for language codes again and reloads the current language.
    void Reload();

    // Every entry of a language, its files read once: the current language's dictionary, an
    // empty map for "en", another language from its files (shipped, then the user's).
    LanguageFile::Entries LanguageEntries(const std::string& code) const;
    // Writes the code's file in the user folder: the language's entries with the edits laid
    // over them; an entry with an empty key is left out. When the code is current its
    // dictionary takes the edits too. Nothing is written for "en" or a code that cannot name
    // a file. A user file of the code that cannot be read (the user's work, which the entries
    // shown do not hold) is replaced only when replaceUnreadable is given, and is then kept
    // beside the new one under the name LastBackupPath gives; without it, kUnreadableKept.
    // Returns the number of entries written, or -1 when nothing was written.
    int SaveLanguageEntries(const std::string& code, const LanguageFile::Entries& edits, bool replaceUnreadable = false);
    // The user folder's file of the code when it exists and cannot be read (read now).
    std::optional<UnreadableLanguageFile> UnreadableUserFile(const std::string& code) const;
    // Where the last save kept an unreadable file it replaced ("" when none).
    const std::string& LastBackupPath() const { return lastBackup_; }
    // The language files found unreadable when they were last read, in path order.
    std::vector<UnreadableLanguageFile> UnreadableFiles() const;
    // Those of them not handed out before as they are now (a file that breaks elsewhere
    // after an edit is handed out again).
    std::vector<UnreadableLanguageFile> TakeUnreported();
    std::string LanguageFilePathFor(const std::string& code) const { return userFolder_ + code + ".json"; }

    const std::string& CurrentLanguage() const { return currentLanguage_; }
    // The codes of the ".json" files found (shipped folder first, each name sorted, a code
    // found in both folders once), then "en" and "tr" when no file gave them.
    const std::vector<std::string>& LanguageCodes() const { return languageCodes_; }
    const std::string& ProgramLanguagesFolder() const { return programFolder_; }
    const std::string& UserLanguagesFolder() const { return userFolder_; }
    std::string MissingLogPath() const { return userFolder_ + "missing.log"; }

private:
    void ScanLanguages();
    void LoadLanguage(const std::string& code, LanguageFile::Entries& target) const;
    void RebuildReverseMap();
    void LogMissing(const std::string& key);
    // False when an unreadable user file stands in the way and may not be replaced; moves it
    // aside when it may.
    bool ClearWayForSave(const std::string& code, bool replaceUnreadable);

    LanguageFile::Entries dictionary_;
    LanguageFile::Entries reverse_;
    std::string currentLanguage_ = "en";
    std::string programFolder_;
    std::string userFolder_;
    std::vector<std::string> languageCodes_;

    // Texts already in missing.log; read from the file on first use.
    std::set<std::string> missingTexts_;
    bool missingLoaded_ = false;
    // The existing log does not end with a line break, so the next append starts with one.
    bool missingNeedsBreak_ = false;
    // Files that did not read, by path, as of their last reading.
    mutable std::map<std::string, LanguageFile::ParseFailure> unreadable_;
    std::string lastBackup_;
    std::map<std::string, size_t> reported_;  // path -> offset handed out by TakeUnreported
};

// The process's one dictionary, made by the main window at its creation and never freed;
// empty until then, so every user tests it first.
extern TranslationDictionary* Translator;

}  // namespace nvs
