#pragma once
// A fresh settings folder and data root per test, message boxes recorded, hooks empty.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"
#include "tools/NavigationHooks.h"

class ToolWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("toolwin");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
        nvs::InitSharedDefaults();
        nvs::NavigationHooks::Clear();
    }
    void TearDown() override {
        nvs::NavigationHooks::Clear();
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }
    QString SettingsPath() const { return root_ + "/config/Norvik/NVS/NorvikVS.ini"; }
    // Puts a settings file in place and makes the in-memory owner read it.
    void StoreSettings(const QByteArray& text) {
        nvs::test::WriteAll(SettingsPath(), text);
        nvs::SettingsFile::Main().Reload();
    }
    // The file as written to disk, read by a separate reader.
    nvs::IniFile OnDisk() const {
        nvs::IniFile ini;
        ini.LoadFromFile(SettingsPath().toStdString());
        return ini;
    }
    QString root_;
};
