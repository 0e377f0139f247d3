#include "foundation/SettingsFile.h"

#include <QString>
#include <map>
#include <memory>

#include "foundation/SharedGlobals.h"
#include "platform/BackgroundWrites.h"
#include "platform/MessageSink.h"

namespace nvs {
namespace {
std::map<std::string, std::unique_ptr<SettingsFile>>& Owners() {
    static std::map<std::string, std::unique_ptr<SettingsFile>> owners;
    return owners;
}
}  // namespace

SettingsFile& SettingsFile::Main() { return ForPath(IniFilePath()); }

SettingsFile& SettingsFile::ForPath(const std::string& path) {
    auto& owners = Owners();
    auto it = owners.find(path);
    if (it == owners.end())
        it = owners.emplace(path, std::unique_ptr<SettingsFile>(new SettingsFile(path))).first;
    return *it->second;
}

IniFile& SettingsFile::Ini() {
    if (!loaded_) Reload();
    return ini_;
}

void SettingsFile::Reload() {
    WaitForWrites();
    loadFailed_ = !ini_.LoadFromFile(path_);
    loaded_ = true;
}

void SettingsFile::WaitForWrites() { BackgroundWrites::Get().Wait(path_); }

void SettingsFile::Flush() {
    if (!loaded_ || !ini_.Modified()) return;
    // Not overtaken by an older write still on its way.
    WaitForWrites();
    std::string reason;
    if (loadFailed_ || !ini_.SaveToFile(path_, &reason))
        throw SettingsWriteError("Unable to write to " + path_);
    ini_.ClearModified();
    ++writeCount_;
}

void SettingsFile::FlushInBackground() {
    if (!loaded_ || !ini_.Modified()) return;
    if (loadFailed_) throw SettingsWriteError("Unable to write to " + path_);
    ini_.ClearModified();
    ++writeCount_;
    const std::string path = path_;
    BackgroundWrites::Get().Write(path_, ini_.ToText(), ini_.FileMode(), [path](bool ok, const std::string&) {
        if (ok) return;
        // What did not reach the disk is written again with the next batch.
        SettingsFile::ForPath(path).ini_.MarkModified();
        MessageSink::Show(QString::fromStdString("Unable to write to " + path), MessageKind::Error);
    });
}

SettingsBatch::SettingsBatch(SettingsFile& file) : file_(file) { ++file_.batchDepth_; }

SettingsBatch::~SettingsBatch() {
    if (!ended_) End(false);
}

void SettingsBatch::Commit() {
    if (!ended_) End(true);
}

void SettingsBatch::End(bool reportByException) {
    ended_ = true;
    if (--file_.batchDepth_ > 0) return;
    try {
        if (reportByException)
            file_.Flush();
        else
            file_.FlushInBackground();
    } catch (const SettingsWriteError& e) {
        if (reportByException) throw;
        MessageSink::Show(QString::fromStdString(e.what()), MessageKind::Error);
    }
}

}  // namespace nvs
