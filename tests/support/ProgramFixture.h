#pragma once
// The whole program in a test, started the way a user starts it: a settings folder and a data
// root of its own below the test process's temporary home, every window made by the start-up
// table, the main window shown. Closing it destroys the windows, and the environment is put
// back for the next test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <vector>

#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"

namespace nvs::test {

class ProgramFixture : public ::testing::Test {
protected:
    explicit ProgramFixture(const char* folderHint) : folderHint_(folderHint) {}

    void SetUp() override {
        root_ = MakeTempDir(QString::fromLatin1(folderHint_));
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        MessageSink::ClearRecorded();
        InitSharedDefaults();
    }
    void TearDown() override {
        CloseProgram();
        const QString home = TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }

    QString SettingsPath() const { return root_ + "/config/Norvik/NVS/NorvikVS.ini"; }
    // The settings file as the user left it, read by the program from now on.
    void WriteSettings(const QByteArray& bytes) {
        WriteAll(SettingsPath(), bytes);
        SettingsFile::Main().Reload();
    }
    // Every window created as start-up creates them, then the main window shown.
    void LaunchProgram() {
        table_ = ProgramWindows();
        ASSERT_EQ(RunStartup(*qApp, table_, StartupMode::CreateOnly), 0);
        ASSERT_NE(FNav, nullptr);
        FNav->show();
    }
    // The program started on these settings, and its settings window opened and closed once
    // by the surveyor: the window reads its forwarding and UDP sections when it is shown.
    void LaunchAndShowSettingsOnce(const QByteArray& settings) {
        WriteSettings(settings);
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        FGPS->show();
        FGPS->hide();
    }
    // The user closes the main window; the windows go as at the end of the process.
    void CloseProgram() {
        if (FNav == nullptr) return;
        FNav->close();
        DestroyWindows(table_);
    }
    QByteArray EventsLog() const { return ReadAll(QString::fromStdString(EventsLogPath())); }

    QString root_;
    std::vector<WindowCreator> table_;

private:
    const char* folderHint_;
};

}  // namespace nvs::test
