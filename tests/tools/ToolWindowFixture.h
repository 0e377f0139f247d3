#pragma once
// A fresh settings file, data root and message record for each tool-window test, and the
// main window's slots emptied, so every test sees the program as a fresh start would.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/TranslationDictionary.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"
#include "tools/NavigationHooks.h"
#include "tools/RealtimeHooks.h"

namespace nvs::test {

class ToolWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempDir("toolwin");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::InitSharedDefaults();
        nvs::SettingsFile::Main().Reload();
        nvs::MessageSink::ClearRecorded();
        nvs::RealtimeHooks::Clear();
        nvs::NavigationHooks::Clear();
    }
    void TearDown() override {
        nvs::RealtimeHooks::Clear();
        nvs::NavigationHooks::Clear();
        delete nvs::Translator;
        nvs::Translator = nullptr;
        const QString home = TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
        nvs::InitSharedDefaults();
        nvs::SettingsFile::Main().Reload();
    }
    QString SettingsPath() const { return root_ + "/config/Norvik/NVS/NorvikVS.ini"; }
    // Stored settings as a fresh start would find them.
    void StoreSettings(const QByteArray& text) {
        WriteAll(SettingsPath(), text);
        nvs::SettingsFile::Main().Reload();
    }
    // The settings file as written, read back from disk by a fresh reader.
    nvs::IniFile WrittenSettings() const {
        nvs::IniFile ini;
        nvs::test::LoadSaved(ini, SettingsPath().toStdString());
        return ini;
    }
    nvs::IniFile OnDisk() const { return WrittenSettings(); }
    // Turkish messages: a dictionary with Turkish current (no language files needed).
    void UseTurkish() {
        delete nvs::Translator;
        nvs::Translator = new nvs::TranslationDictionary((root_ + "/lang-prog").toStdString(),
                                                         (root_ + "/lang-user").toStdString());
        nvs::Translator->SetLanguage("tr");
    }
    QString root_;
};

}  // namespace nvs::test

using nvs::test::ToolWindowTest;
