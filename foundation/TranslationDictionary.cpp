/*
 * Translates through two maps held in memory: one from English to the current language, and its
 * inverse, which turns a translated caption back into its English key. A load merges the program
 * folder's file with the user folder's and notes those that do not parse; a lookup goes through
 * the inverse map first, then the forward one, and logs a miss. A save first deals with an
 * unreadable user file, then writes the whole map. The inverse map is derived data, so a load into
 * the forward map has to be followed by a rebuild.
 */
#include "foundation/TranslationDictionary.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/AppPaths.h"

namespace nvs {

TranslationDictionary* Translator = nullptr;

namespace {

const std::string kEnglish = "en";
const std::string kTurkish = "tr";
const std::string kExtension = ".json";

// An empty folder stays empty instead of becoming "/", because the other functions take an empty
// folder to mean that there is none.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive for ASCII letters only: the Turkish I/i pairs must not match each other.
bool EqualFoldAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// A code names a file in the folder only; anything that could reach elsewhere is refused.
bool IsUsableCode(const std::string& code) {
    return !code.empty() && code != "." && code != ".." && code.find('/') == std::string::npos &&
           code.find('\0') == std::string::npos;
}

// File names in the folder ending in ".json" (any letter case), sorted by their bytes so the
// list does not depend on the file system's order.
std::vector<std::string> JsonFileNames(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    const QDir dir(Q(folder));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::NoSort)) {
        const std::string utf8 = name.toStdString();
        // Strictly longer, so a name that is only ".json" yields no empty code, and the
        // subtraction below cannot wrap around.
        if (utf8.size() > kExtension.size() &&
            EqualFoldAscii(std::string_view(utf8).substr(utf8.size() - kExtension.size()), kExtension)) {
            names.push_back(utf8);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The path of the code's file in the folder, or empty. A file whose name differs only in
// ASCII letter case is taken when there is no exact match.
std::string LanguageFilePath(const std::string& folder, const std::string& code) {
    if (folder.empty() || !IsUsableCode(code)) return {};
    const std::string exact = folder + code + kExtension;
    if (QFileInfo(Q(exact)).isFile()) return exact;
    // The list is sorted by bytes, so the choice among variants is stable: for "tr" with both
    // "TR.json" and "Tr.json" present, "TR.json" is taken.
    for (const std::string& name : JsonFileNames(folder)) {
        if (EqualFoldAscii(name, code + kExtension)) return folder + name;
    }
    return {};
}

// Leaves bytes untouched when the file cannot be opened; an empty file counts as read and gives an
// empty string.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
    QFile file(Q(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll().toStdString();
    return true;
}

// A name beside the file that nothing holds yet: "<file>.bak", then "<file>.bak2" and on.
std::string FreeBackupName(const std::string& path) {
    // The search ends after ".bak999"; the empty result then makes ClearWayForSave refuse the
    // save.
    for (int n = 1; n < 1000; ++n) {
        const std::string name = path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
        if (!QFileInfo::exists(Q(name))) return name;
    }
    return {};
}

}  // namespace

std::string UnreadableLanguageFile::Describe() const {
    return "The language file " + path + " cannot be read: it breaks at line " + std::to_string(where.line) +
           ", column " + std::to_string(where.column) + ".";
}

TranslationDictionary::TranslationDictionary()
    : TranslationDictionary((ProgramFolder() + "Languages/").toStdString(),
                            (SettingsFolder() + "Languages/").toStdString()) {}

TranslationDictionary::TranslationDictionary(std::string programLanguagesFolder,
                                             std::string userLanguagesFolder)
    : programFolder_(WithSlash(std::move(programLanguagesFolder))),
      userFolder_(WithSlash(std::move(userLanguagesFolder))) {
    // Without a user folder nothing is created here, and saving and the missing log are switched
    // off.
    if (!userFolder_.empty()) QDir().mkpath(Q(userFolder_));
    ScanLanguages();
    currentLanguage_ = kEnglish;
    // Turkish captions can be turned back into English before any language was chosen.
    LoadLanguage(kTurkish, dictionary_);
    RebuildReverseMap();
}

std::string TranslationDictionary::Translate(const std::string& text) {
    // The text may be a caption that is already translated. If the file maps "Depth" to
    // "Derinlik", both texts arrive at the key "Depth"; a text the inverse map does not hold is
    // taken as the key itself.
    const auto back = reverse_.find(text);
    const std::string& key = back != reverse_.end() ? back->second : text;
    if (currentLanguage_ == kEnglish) return key;
    const auto found = dictionary_.find(key);
    // An empty translation counts as missing here and is logged, while Lookup hands the empty
    // entry back as it is.
    if (found != dictionary_.end() && !found->second.empty()) return found->second;
    const std::string result = key;  // LogMissing does not touch the maps, but keep a copy.
    LogMissing(result);
    return result;
}

QString TranslationDictionary::Translate(const QString& text) {
    return Q(Translate(text.toStdString()));
}

void TranslationDictionary::SetLanguage(const std::string& code) {
    if (code == currentLanguage_) return;
    currentLanguage_ = code;
    // Switching to English keeps the last language's maps, so its captions still turn back.
    if (code == kEnglish) return;
    // The load empties dictionary_ first, so SetEntry changes that were not saved are dropped.
    // Going to English keeps them in memory, but coming back reads the files again.
    LoadLanguage(code, dictionary_);
    RebuildReverseMap();
}

std::vector<std::string> TranslationDictionary::GetKeys() const {
    // Read into a local map, so the current language's dictionary stays as it is; each call goes
    // to the disk.
    LanguageFile::Entries turkish;
    LoadLanguage(kTurkish, turkish);
    std::vector<std::string> keys;
    keys.reserve(turkish.size());
    for (const auto& entry : turkish) keys.push_back(entry.first);
    return keys;
}

std::string TranslationDictionary::Lookup(const std::string& code, const std::string& key) const {
    if (code == kEnglish) return key;
    // Answered from memory, so unsaved SetEntry changes show. Another language has its files read
    // on every call, which makes LanguageEntries the better choice for many keys.
    if (code == currentLanguage_) {
        const auto found = dictionary_.find(key);
        return found != dictionary_.end() ? found->second : key;
    }
    LanguageFile::Entries other;
    LoadLanguage(code, other);
    const auto found = other.find(key);
    return found != other.end() ? found->second : key;
}

void TranslationDictionary::SetEntry(const std::string& code, const std::string& key,
                                     const std::string& translation) {
    if (code == kEnglish || code != currentLanguage_) return;
    dictionary_[key] = translation;
}

bool TranslationDictionary::SaveLanguage(const std::string& code, bool replaceUnreadable) {
    // dictionary_ holds the current language only, so saving under another code would put its
    // entries in the wrong language's file.
    if (code == kEnglish || code != currentLanguage_ || !IsUsableCode(code) || userFolder_.empty()) {
        return false;
    }
    if (!ClearWayForSave(code, replaceUnreadable)) return false;
    QDir().mkpath(Q(userFolder_));
    // The map is the merged one, so the user's file also receives the shipped entries, and at
    // later loads these copies win over the shipped file.
    return WriteWholeFile(userFolder_ + code + kExtension, LanguageFile::Format(dictionary_));
}

void TranslationDictionary::Reload() {
    // With English current only the list of codes is refreshed; the maps keep the language loaded
    // last.
    ScanLanguages();
    if (currentLanguage_ == kEnglish) return;
    LoadLanguage(currentLanguage_, dictionary_);
    RebuildReverseMap();
}

LanguageFile::Entries TranslationDictionary::LanguageEntries(const std::string& code) const {
    if (code == kEnglish) return {};
    if (code == currentLanguage_) return dictionary_;
    LanguageFile::Entries entries;
    LoadLanguage(code, entries);
    return entries;
}

std::optional<UnreadableLanguageFile> TranslationDictionary::UnreadableUserFile(const std::string& code) const {
    const std::string path = LanguageFilePath(userFolder_, code);
    std::string bytes;
    // A file that is absent or cannot be opened is not reported; only content that fails to parse
    // counts as unreadable.
    if (path.empty() || !ReadFileBytes(path, bytes)) return std::nullopt;
    UnreadableLanguageFile file{path, {}};
    if (LanguageFile::Read(bytes, &file.where)) return std::nullopt;
    return file;
}

std::vector<UnreadableLanguageFile> TranslationDictionary::UnreadableFiles() const {
    std::vector<UnreadableLanguageFile> files;
    for (const auto& [path, where] : unreadable_) files.push_back({path, where});
    return files;
}

std::vector<UnreadableLanguageFile> TranslationDictionary::TakeUnreported() {
    std::vector<UnreadableLanguageFile> files;
    for (const auto& [path, where] : unreadable_) {
        const auto seen = reported_.find(path);
        // The break's offset stands for the file's state: one handed out with offset 120 is
        // skipped while it still breaks at 120, and handed out again once it breaks at 300.
        if (seen != reported_.end() && seen->second == where.offset) continue;
        reported_[path] = where.offset;
        files.push_back({path, where});
    }
    return files;
}

bool TranslationDictionary::ClearWayForSave(const std::string& code, bool replaceUnreadable) {
    // Cleared before any check, so LastBackupPath speaks of this attempt and not of an earlier
    // save.
    lastBackup_.clear();
    const std::optional<UnreadableLanguageFile> broken = UnreadableUserFile(code);
    if (!broken) return true;
    if (!replaceUnreadable) return false;
    // The user's own work, even unreadable, is never written over: it moves aside.
    const std::string backup = FreeBackupName(broken->path);
    // QFile::rename does not overwrite, so a backup name taken in the meantime fails the save and
    // leaves both files alone.
    if (backup.empty() || !QFile::rename(Q(broken->path), Q(backup))) return false;
    lastBackup_ = backup;
    unreadable_.erase(broken->path);
    return true;
}

int TranslationDictionary::SaveLanguageEntries(const std::string& code, const LanguageFile::Entries& edits,
                                               bool replaceUnreadable) {
    if (code == kEnglish || !IsUsableCode(code) || userFolder_.empty()) return -1;
    // Tested ahead of ClearWayForSave, whose plain false could not be told from a failed rename;
    // the caller needs the separate code to ask for agreement.
    if (!replaceUnreadable && UnreadableUserFile(code)) return kUnreadableKept;
    // Starting from the existing entries lets the caller pass only what changed. With 100 entries
    // loaded, one changed and one new key give 101 written.
    LanguageFile::Entries entries = LanguageEntries(code);
    for (const auto& [key, value] : edits) entries[key] = value;
    // An empty key translates nothing and only confuses the next reader of the file.
    entries.erase(std::string());
    if (!ClearWayForSave(code, replaceUnreadable)) return -1;
    QDir().mkpath(Q(userFolder_));
    if (!WriteWholeFile(userFolder_ + code + kExtension, LanguageFile::Format(entries))) return -1;
    // Done only after the write succeeded, so a failed save leaves the dictionary in memory as it
    // was.
    if (code == currentLanguage_) {
        dictionary_ = entries;
        RebuildReverseMap();
    }
    // The save may have created the first file of a new language, whose code must then appear in
    // the list.
    ScanLanguages();
    return static_cast<int>(entries.size());
}

void TranslationDictionary::ScanLanguages() {
    languageCodes_.clear();
    // Ignores letter case, so "TR.json" in the user folder adds nothing when "tr" is already
    // listed; the spelling found first stays.
    const auto known = [this](const std::string& code) {
        return std::any_of(languageCodes_.begin(), languageCodes_.end(),
                           [&](const std::string& c) { return EqualFoldAscii(c, code); });
    };
    for (const std::string& folder : {programFolder_, userFolder_}) {
        for (const std::string& name : JsonFileNames(folder)) {
            const std::string code = name.substr(0, name.size() - kExtension.size());
            if (!known(code)) languageCodes_.push_back(code);
        }
    }
    if (!known(kEnglish)) languageCodes_.push_back(kEnglish);
    if (!known(kTurkish)) languageCodes_.push_back(kTurkish);
}

void TranslationDictionary::LoadLanguage(const std::string& code, LanguageFile::Entries& target) const {
    target.clear();
    // The shipped file first, then the user's saved file laid over it. A file that is not a
    // JSON object contributes nothing.
    for (const std::string& folder : {programFolder_, userFolder_}) {
        const std::string path = LanguageFilePath(folder, code);
        std::string bytes;
        if (path.empty() || !ReadFileBytes(path, bytes)) continue;
        LanguageFile::ParseFailure where;
        auto entries = LanguageFile::Read(bytes, &where);
        if (!entries) {
            // Recorded even from const readers such as GetKeys and Lookup, which is why the map is
            // mutable. Entries already taken from the other folder stay in target.
            unreadable_[path] = where;
            continue;
        }
        // A file that reads again leaves the list of unreadable ones.
        unreadable_.erase(path);
        // The user's folder comes second, so its value replaces the shipped one, even when it is
        // empty.
        for (auto& [key, value] : *entries) target[key] = std::move(value);
    }
}

void TranslationDictionary::RebuildReverseMap() {
    reverse_.clear();
    for (const auto& [english, translation] : dictionary_) {
        // An empty translation would turn every empty caption into an English text. When two
        // English texts share a translation, the one visited last wins.
        if (!translation.empty()) reverse_[translation] = english;
    }
}

void TranslationDictionary::LogMissing(const std::string& key) {
    if (userFolder_.empty()) return;
    if (!missingLoaded_) {
        // Set before reading, so a log that is absent or cannot be opened is tried only once.
        missingLoaded_ = true;
        std::string bytes;
        if (ReadFileBytes(MissingLogPath(), bytes)) {
            const std::string text = LanguageFile::DecodeText(bytes);
            for (std::string& line : LanguageFile::SplitLines(text)) missingTexts_.insert(std::move(line));
            missingNeedsBreak_ = !text.empty() && text.back() != '\n' && text.back() != '\r';
        }
    }
    // Remembered even when the file cannot be written, so an unwritable folder costs one
    // failed open per text, not one per caption.
    if (!missingTexts_.insert(key).second) return;
    QFile file(Q(MissingLogPath()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // If the log ends in "Speed" without a line break, appending "Depth" directly would join them
    // into "SpeedDepth".
    std::string line = missingNeedsBreak_ ? "\r\n" : "";
    line += key;
    line += "\r\n";
    // The flag falls only once the whole line was accepted; after a short write the next append
    // still begins with a break.
    if (file.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size())) {
        missingNeedsBreak_ = false;
    }
}

}  // namespace nvs
