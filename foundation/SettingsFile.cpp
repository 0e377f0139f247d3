/*
 * Keeps one in-memory copy of each settings file and turns batches of changes into whole-file
 * writes. A batch raises a depth counter on its file, and the outermost one to end either writes
 * before returning or hands the text to the background writer. Background writes carry rising
 * generation numbers, and Ended matches an outcome to its listeners and to the loaded content by
 * that number. The modified flag is cleared when a write is given and set again if it fails, so
 * the change goes out with a later batch.
 */
#include "foundation/SettingsFile.h"

#include <QString>
#include <algorithm>
#include <map>
#include <memory>

#include "foundation/SharedGlobals.h"
#include "platform/BackgroundWrites.h"
#include "platform/MessageSink.h"

namespace nvs {
namespace {
// Held by pointer, so the references that ForPath hands out, and that batches keep, stay valid as
// more files are added.
std::map<std::string, std::unique_ptr<SettingsFile>>& Owners() {
    static std::map<std::string, std::unique_ptr<SettingsFile>> owners;
    return owners;
}

std::function<void(const std::string&)>& FailureLog() {
    static std::function<void(const std::string&)> log;
    return log;
}

// The sections whose keys or values differ between the two contents, in the order of `now`
// and then of `before`.
std::vector<std::string> ChangedSections(const IniFile& before, const IniFile& now) {
    std::vector<std::string> changed;
    // Keys are gathered from both sides, so a removed key counts as well as an added one.
    // Existence is compared before the value because the default "" would make a missing key equal
    // to an empty one.
    const auto differs = [&](const std::string& section) {
        if (before.SectionExists(section) != now.SectionExists(section)) return true;
        std::vector<std::string> keys = now.ReadSection(section);
        for (const std::string& k : before.ReadSection(section)) keys.push_back(k);
        for (const std::string& k : keys) {
            if (before.ValueExists(section, k) != now.ValueExists(section, k)) return true;
            if (before.ReadString(section, k, "") != now.ReadString(section, k, "")) return true;
        }
        return false;
    };
    const auto add = [&](const std::string& section) {
        for (const std::string& s : changed)
            if (IniFile::SameName(s, section)) return;
        if (differs(section)) changed.push_back(section);
    };
    for (const std::string& s : now.ReadSections()) add(s);
    for (const std::string& s : before.ReadSections()) add(s);
    return changed;
}
}  // namespace

SettingsFile& SettingsFile::Main() { return ForPath(IniFilePath()); }

// The path text itself is the key: two spellings of one file would get two owners with separate
// contents.
SettingsFile& SettingsFile::ForPath(const std::string& path) {
    auto& owners = Owners();
    auto it = owners.find(path);
    if (it == owners.end())
        it = owners.emplace(path, std::unique_ptr<SettingsFile>(new SettingsFile(path))).first;
    return *it->second;
}

void SettingsFile::SetFailureLog(std::function<void(const std::string& text)> log) { FailureLog() = std::move(log); }

IniFile& SettingsFile::Ini() {
    if (!loaded_) Reload();
    return ini_;
}

// Pending writes must land first, or the read could pick up content older than memory. After a
// failed load savedText_ is empty, so FailureText then counts whatever sections memory holds as
// unsaved.
void SettingsFile::Reload() {
    WaitForWrites();
    loadFailed_ = !ini_.LoadFromFile(path_);
    savedText_ = loadFailed_ ? std::string() : ini_.ToText();
    // What the writes given so far came to says nothing of the content read now.
    reloadedAfter_ = given_;
    loaded_ = true;
}

void SettingsFile::WaitForWrites() { BackgroundWrites::Get().Wait(path_); }

std::string SettingsFile::FailureText(const std::string& reason) const {
    IniFile saved;
    saved.LoadFromBytes(savedText_);
    const std::vector<std::string> changed = ChangedSections(saved, ini_);
    std::string what;
    // With 10 changed sections, eight are named and the text goes on "and 2 more sections".
    constexpr size_t kNamed = 8;
    for (size_t i = 0; i < changed.size() && i < kNamed; ++i)
        what += (i == 0 ? "[" : ", [") + changed[i] + "]";
    if (changed.size() > kNamed) what += " and " + std::to_string(changed.size() - kNamed) + " more sections";
    std::string text = "Unable to write to " + path_ + ": " + reason + ". Not saved: ";
    // The list can be empty although the content is marked modified, for instance when a value was
    // changed and then set back.
    text += what.empty() ? std::string("the settings changed since the last save") : "the changes to " + what + " since the last save";
    return text + ". The next save tries again.";
}

void SettingsFile::LogFailure(const std::string& text) const {
    if (FailureLog()) FailureLog()(text);
}

namespace {
const char kUnreadable[] = "the file could not be read when the program started, so it is not written over";
}

void SettingsFile::Flush() {
    // Taken out before anything can throw or call back, so each waiting caller hears one outcome
    // only.
    std::vector<Told> told = std::move(nextWrite_);
    nextWrite_.clear();
    if (!loaded_ || !ini_.Modified()) {
        for (const Told& t : told) t({});
        return;
    }
    // Not overtaken by an older write still on its way.
    WaitForWrites();
    std::string reason;
    const std::string text = ini_.ToText();
    if (loadFailed_ || !ini_.SaveToFile(path_, &reason)) {
        const std::string failure = FailureText(loadFailed_ ? kUnreadable : reason);
        LogFailure(failure);
        // Callers of nested batches are told before the throw, which would otherwise skip them.
        for (const Told& t : told) t(failure);
        throw SettingsWriteError(failure);
    }
    savedText_ = text;
    ini_.ClearModified();
    ++writeCount_;
    for (const Told& t : told) t({});
}

// Returns without waiting for the disk. Callers left by nested batches hear the same outcome as
// `told`.
void SettingsFile::FlushInBackground(Told told) {
    std::vector<Told> hear = std::move(nextWrite_);
    nextWrite_.clear();
    if (told) hear.push_back(std::move(told));
    if (!loaded_ || !ini_.Modified()) {
        // Nothing new to write: what was asked is in the write still on its way, if any.
        for (Told& t : hear) {
            // If write 5 is given but only 4 has ended, the caller waits for 5; if both are 5,
            // success is told at once.
            if (ended_ < given_)
                listeners_.push_back({given_, std::move(t)});
            else
                t({});
        }
        return;
    }
    // The content stays marked modified here, so each later batch fails and reports again until a
    // Reload succeeds.
    if (loadFailed_) {
        const std::string failure = FailureText(kUnreadable);
        LogFailure(failure);
        if (hear.empty()) MessageSink::Show(QString::fromStdString(failure), MessageKind::Error);
        for (const Told& t : hear) t(failure);
        return;
    }
    const long long generation = ++given_;
    for (Told& t : hear) listeners_.push_back({generation, std::move(t)});
    std::string text = ini_.ToText();
    // Cleared now rather than at the outcome, so a change made while the write is under way marks
    // the content again and gets its own write.
    ini_.ClearModified();
    ++writeCount_;
    const std::string path = path_;
    // The callback carries copies of the path, number and text, and finds the owner again through
    // ForPath. The text becomes savedText_ on success, since memory may have moved on by then.
    BackgroundWrites::Get().Write(path_, text, ini_.FileMode(),
                                  [path, generation, text](bool ok, const std::string& reason) {
                                      SettingsFile::ForPath(path).Ended(generation, ok, reason, text);
                                  });
}

void SettingsFile::Ended(long long generation, bool ok, const std::string& reason, const std::string& text) {
    ended_ = std::max(ended_, generation);
    // A write replaced by a newer one before it started never ends on its own: the newer one's
    // outcome is theirs too.
    std::vector<Listener> hear;
    // If write 4 was replaced by 5, Ended(5) collects the listeners of both. They leave the list
    // before being called, so a callback may start another save without disturbing this loop.
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        if (it->generation <= generation) {
            hear.push_back(std::move(*it));
            it = listeners_.erase(it);
        } else {
            ++it;
        }
    }
    // After a Reload at given_ 3, a late outcome of write 3 fails this test, so it neither
    // replaces savedText_ nor marks the newly read content modified.
    const bool ofThisContent = generation > reloadedAfter_;
    if (ok) {
        if (ofThisContent) savedText_ = text;
        for (const Listener& l : hear) l.told({});
        return;
    }
    // What did not reach the disk is written again with the next batch.
    if (ofThisContent) ini_.MarkModified();
    // Compares with memory as it is now, so changes made after the write was given are named too.
    const std::string failure = FailureText(reason);
    LogFailure(failure);
    if (hear.empty()) MessageSink::Show(QString::fromStdString(failure), MessageKind::Error);
    for (const Listener& l : hear) l.told(failure);
}

SettingsBatch::SettingsBatch(SettingsFile& file) : file_(file) { ++file_.batchDepth_; }

// Takes the background route because a destructor must not let SettingsWriteError escape.
SettingsBatch::~SettingsBatch() {
    if (!ended_) End(false, nullptr);
}

void SettingsBatch::Save(SettingsFile::Told told) {
    if (!ended_) End(false, std::move(told));
}

void SettingsBatch::Commit() {
    if (!ended_) End(true, nullptr);
}

// `ended_` is set before anything can throw: when Commit fails, the destructor still runs during
// unwinding and must not lower the depth a second time. With two batches open, the inner end takes
// the depth from 2 to 1, leaves its callback in nextWrite_ and writes nothing, even for Commit.
void SettingsBatch::End(bool reportByException, SettingsFile::Told told) {
    ended_ = true;
    if (--file_.batchDepth_ > 0) {
        if (told) file_.nextWrite_.push_back(std::move(told));
        return;
    }
    if (reportByException)
        file_.Flush();
    else
        file_.FlushInBackground(std::move(told));
}

}  // namespace nvs
