#pragma once
// Each start-up test gets its own settings folder and data root below the temporary home,
// so the one settings owner per path starts from what the test wrote.
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include "foundation/SharedGlobals.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"

class FreshHome : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("home");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
    }
    void TearDown() override {
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
        nvs::MessageSink::ClearRecorded();
    }
    QString SettingsPath() const { return root_ + "/config/Norvik/NVS/NorvikVS.ini"; }
    void WriteSettings(const QByteArray& bytes) const { nvs::test::WriteAll(SettingsPath(), bytes); }
    QString root_;
};
