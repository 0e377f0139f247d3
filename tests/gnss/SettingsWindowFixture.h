#pragma once
// A settings window made the way start-up makes it (construct, assign FGPS, FormCreate) over a
// settings file in a fresh temporary folder, with the shared values reset as at process start.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <map>
#include <memory>

#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/GpsUdpInput.h"
#include "gnss/SensorForward.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/TFGPS.h"
#include "platform/MessageSink.h"
#include "platform/UdpSocket.h"
#include "support/TestSupport.h"

namespace nvs::test {

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempDir("fgps");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        MessageSink::ClearRecorded();
        InitSharedDefaults();
        EnsureDataFolders();
        ResetGlobals();
        MainWindowLinks() = SettingsWindowLinks{};
        SettingsFile::Main().Reload();
    }
    void TearDown() override {
        DropWindow();
        StopGpsUdpListening();
        CloseSensorForward();
        MainWindowLinks() = SettingsWindowLinks{};
        const QString home = TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }

    // The values every process starts with.
    static void ResetGlobals() {
        SensorForwardEnabled = false;
        SensorForwardUseUdp = true;
        SensorForwardUdpIp = "127.0.0.1";
        SensorForwardUdpPort = 10110;
        SensorForwardSerialPort = "COM1";
        SensorForwardSerialBaud = 4800;
        SensorForwardTarget = -1;
        SensorForwardBasePort = 10110;
        GpsUdpEnabled = false;
        GpsUdpAutoConnect = false;
        GpsUdpPort = 5000;
        GridSettingsVisible = true;
        GridSettingsAuto = false;
        GridSettingsSpacingX = GridSettingsSpacingY = 100.0;
        GridSettingsColor = 0xC0C0C0;
        ShowDepthLabels = true;
        DepthLabelSpacing = 10.0;
        DepthLabelFontName.clear();
        DepthLabelFontSize = 12;
        DepthLabelTextColor = 0;
        EventLabelFontSize = 24;
        EventLabelColor = 255;
        OverlayFontSize = 40;
        OverlayDepthColor = 0x800000;
        OverlaySpeedColor = 0;
    }

    static QString SettingsPath() { return QString::fromStdString(IniFilePath()); }
    static QByteArray SettingsBytes() { return ReadAll(SettingsPath()); }
    static void WriteSettings(const QByteArray& text) {
        WriteAll(SettingsPath(), text);
        SettingsFile::Main().Reload();
    }
    static std::string Stored(const char* section, const char* key, const char* fallback = "<missing>") {
        IniFile ini;
        nvs::test::LoadSaved(ini, IniFilePath());
        return ini.ReadString(section, key, fallback);
    }
    static QString EventsLog() { return QString::fromUtf8(ReadAll(QString::fromStdString(EventsLogPath()))); }

    TFGPS& Create() {
        window_ = std::make_unique<TFGPS>();
        FGPS = window_.get();
        window_->FormCreate();
        return *window_;
    }
    void DropWindow() {
        window_.reset();
        FGPS = nullptr;
    }
    // A restart: the window and the in-memory settings are dropped, the globals start again,
    // the file is read anew by a fresh window.
    TFGPS& Restart() {
        DropWindow();
        StopGpsUdpListening();
        CloseSensorForward();
        ResetGlobals();
        SettingsFile::Main().Reload();
        return Create();
    }

    // Every stored control of the window by name: edit texts, list texts, box states.
    static std::map<QString, QString> Snapshot(const TFGPS& w) {
        std::map<QString, QString> out;
        for (QLineEdit* e : w.findChildren<QLineEdit*>()) {
            if (e->objectName().isEmpty()) continue;  // a list's own edit
            out[e->objectName()] = e->text();
        }
        for (QComboBox* c : w.findChildren<QComboBox*>()) out[c->objectName()] = c->currentText() + "|" + c->currentData().toString();
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
            if (b->isCheckable()) out[b->objectName()] = b->isChecked() ? "on" : "off";
        return out;
    }

    // A UDP port on 127.0.0.1 that nothing holds at the moment of the call.
    static int FreeUdpPort() {
        UdpSocket probe;
        probe.BindLoopbackAnyPort();
        return probe.LocalPort();
    }

    // The settings window shown, NMEA by UDP enabled on a free port of 127.0.0.1, and map as the
    // map timer that takes the datagrams; returns the port.
    int ShowWithUdpInput(QTimer& map) {
        MainWindowLinks().MapTimer = &map;
        const int port = FreeUdpPort();
        WriteSettings(QByteArray("[GPS_UDP]\nEnabled=1\nPort=") + QByteArray::number(port) + "\n");
        Create().show();
        return port;
    }

    QString root_;
    std::unique_ptr<TFGPS> window_;
};

}  // namespace nvs::test
