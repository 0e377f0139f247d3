#include "foundation/SettingsFile.h"

#include <QString>
#include <map>
#include <memory>

#include "foundation/SharedGlobals.h"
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
    loadFailed_ = !ini_.LoadFromFile(path_);
    loaded_ = true;
}

void SettingsFile::Flush() {
    if (!loaded_ || !ini_.Modified()) return;
    std::string reason;
    if (loadFailed_ || !ini_.SaveToFile(path_, &reason))
        throw SettingsWriteError("Unable to write to " + path_);
    ini_.ClearModified();
    ++writeCount_;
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
        file_.Flush();
    } catch (const SettingsWriteError& e) {
        if (reportByException) throw;
        MessageSink::Show(QString::fromStdString(e.what()), MessageKind::Error);
    }
}

}  // namespace nvs
