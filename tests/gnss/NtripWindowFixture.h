#pragma once
// A fresh settings folder and data root per test for the NTRIP client window, made the way
// start-up makes it (construct, assign the pointer, FormCreate), and a scripted caster that
// serves a source table on "GET / " and a correction stream on any mount point.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <regex>
#include <string>
#include <vector>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "RtcmTestData.h"
#include "TestCaster.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/TfRTCMParsing.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "platform/MessageSink.h"
#include "support/RawPty.h"
#include "support/TestSupport.h"

namespace nvs::test {

// The receiver's port: a raw pty whose master side the test reads.
using ReceiverPty = RawPty;

inline StationFields TestStation() {
    StationFields s;
    s.message = 1006;
    s.stationId = 2001;
    s.x = 4212154.7790;
    s.y = 3663164.0289;
    s.z = 3075115.0148;
    s.antennaHeight = 1.5;
    return s;
}

// Six rounds of observations and station frames: 1074, 1006, 1084.
inline std::string TestStream() {
    std::string out;
    for (int i = 0; i < 6; ++i)
        out += FillerFrame(1074, 200, uint8_t(i)) + StationFrame(TestStation()) + FillerFrame(1084, 150, uint8_t(i));
    return out;
}

inline const char* kTestSourceTable =
    "SOURCETABLE 200 OK\r\nServer: test\r\nContent-Type: text/plain\r\n\r\n"
    "STR;MNT;Istanbul;RTCM 3.2;1006(1);2;GPS;NET;TUR;41.00;29.00;1;0;sNTRIP;none;B;N;9600;\r\n"
    "STR;OTHER;Ankara;RTCM 3.2;1006(1);2;GPS;NET;TUR;39.90;32.80;0;0;sNTRIP;none;B;N;9600;\r\n"
    "ENDSOURCETABLE\r\n";

// How a connection to the mount point ends after the stream has gone out.
enum class StreamEnd { HoldOpen, Close };

inline TestCaster::Script CasterScript(const std::string& stream, StreamEnd end) {
    return [stream, end](TestCaster& k, int fd, int) {
        const std::string request = k.ReadRequest(fd);
        if (request.rfind("GET / ", 0) == 0) {
            TestCaster::SendAll(fd, kTestSourceTable);
            return;
        }
        TestCaster::SendAll(fd, "ICY 200 OK\r\n");
        for (size_t at = 0; at < stream.size() && !k.Stopping(); at += 400) {
            TestCaster::SendAll(fd, stream.substr(at, 400));
            k.Drain(fd, 20);
        }
        if (end == StreamEnd::HoldOpen)
            while (!k.Stopping()) k.Drain(fd, 50);
        else
            k.Drain(fd, 100);
    };
}

class NtripWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempDir("ntripwin");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        MessageSink::ClearRecorded();
        InitSharedDefaults();
    }
    void TearDown() override {
        Destroy();
        delete fRTCMParsing;
        const QString home = TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }
    TfrmNTRIPSettings* Create() {
        frmNTRIPSettings = new TfrmNTRIPSettings(nullptr);
        frmNTRIPSettings->FormCreate();
        return frmNTRIPSettings;
    }
    void Destroy() { delete frmNTRIPSettings; }
    QString SettingsPath() const { return root_ + "/config/Norvik/NVS/NorvikVS.ini"; }
    void StoreSettings(const QByteArray& text) {
        WriteAll(SettingsPath(), text);
        SettingsFile::Main().Reload();
    }
    IniFile OnDisk() const {
        IniFile ini;
        nvs::test::LoadSaved(ini, SettingsPath().toStdString());
        return ini;
    }
    static bool HasLog(TfrmNTRIPSettings* w, const QString& text) {
        for (const QString& line : w->LogLines())
            if (line.mid(9) == text) return true;
        return false;
    }
    static int IndexOfLog(TfrmNTRIPSettings* w, const QString& text) {
        const QStringList lines = w->LogLines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].mid(9) == text) return i;
        return -1;
    }
    // Connects the window to a caster through its own controls.
    static void PointAt(TfrmNTRIPSettings* w, int port, const QString& mount = QStringLiteral("MNT")) {
        w->edtServer->setText(QStringLiteral("127.0.0.1"));
        w->edtPort->setText(QString::number(port));
        w->edtUsername->setText(QStringLiteral("user"));
        w->edtPassword->setText(QStringLiteral("secret"));
        if (!mount.isEmpty()) {
            w->boxMountpoint->clear();
            w->boxMountpoint->addItem(mount);
        }
    }

    QString root_;
};

// Measures the longest pause of the event loop while it runs: a timer that should tick
// every 10 ms.
class TickWatch {
public:
    TickWatch() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (clock_.isValid()) longest_ = std::max<qint64>(longest_, clock_.restart());
            else clock_.start();
            ++ticks_;
        });
        timer_.start();
    }
    qint64 Longest() const { return longest_; }
    int Ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

// Every GGA report in what a caster received: latitude and longitude fields as sent.
inline std::vector<std::string> GgaPositions(const std::string& received) {
    std::vector<std::string> out;
    static const std::regex gga(R"(\$GPGGA,\d{6},([0-9.]+,[NS],[0-9.]+,[EW]),)");
    for (auto it = std::sregex_iterator(received.begin(), received.end(), gga); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

}  // namespace nvs::test
