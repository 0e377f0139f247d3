// A survey day replayed through the real program: the main window offscreen in a temporary
// home, the simulated receivers of scripts/simulate-survey.py on pseudo-terminals (own boat at
// 10 Hz with RTK fix changes and outages, two extra boats, the sounder at 20 Hz), corrections
// from RTKLIB's str2str as a local NTRIP caster, the map following the boat. Time runs
// NVS_SOAK_SPEED times faster than real time for NVS_SOAK_HOURS hours of data.
//
// Checked at the end: every depth the sounder sent is one survey row, once and in order;
// resident memory after the first tenth of the run grows by no more than 50 MB; no stall of
// the GUI thread over 50 ms (a 10 ms timer measures the longest gap between its ticks); every
// file under the data root is closed after Stop; every correction byte the caster client
// received reached the receiver's pty or was counted and reported as not delivered (in the
// NTRIP window and the Events log). The figures are printed for the README.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/RtcmTestData.h"
#include "gnss/Str2strCaster.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"

namespace {

double EnvNumber(const char* name, double fallback) {
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d > 0 ? d : fallback;
}

// Resident set size in bytes, from /proc/self/statm.
long long ResidentBytes() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    if (parts.size() < 2) return 0;
    return parts[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

// Files under root that this process still holds open.
QStringList OpenFilesUnder(const QString& root) {
    QStringList open;
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(root)) open << target;
    }
    return open;
}

// The raw depth column of every survey row of the files in folder, in file order.
std::vector<std::string> RowDepths(const QString& csvPath) {
    std::vector<std::string> depths;
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly)) return depths;
    int depthColumn = -1;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty()) continue;
        const QList<QByteArray> cols = line.split(',');
        if (depthColumn < 0) {
            for (int i = 0; i < cols.size(); ++i)
                if (cols[i].trimmed().toLower().contains("raw")) {
                    depthColumn = i;
                    break;
                }
            continue;  // the header row
        }
        if (depthColumn < cols.size()) depths.push_back(cols[depthColumn].trimmed().toStdString());
    }
    return depths;
}

// A base station for the whole run: one station frame every 150 ms.
std::unique_ptr<nvs::test::StreamFeeder> CorrectionBase(double wallSeconds) {
    nvs::test::StationFields s;
    s.x = 4208830.0;
    s.y = 2334850.0;
    s.z = 4171260.0;
    const std::string frame = nvs::test::StationFrame(s);
    return std::make_unique<nvs::test::StreamFeeder>([frame](uint32_t) { return frame; }, 150,
                                                     static_cast<uint32_t>(wallSeconds / 0.15) + 1000);
}

TEST(SurveySoak, ADayOfDataLosesNothingAndNeverStalls) {
    const double hours = EnvNumber("NVS_SOAK_HOURS", 1.0);
    const double speed = EnvNumber("NVS_SOAK_SPEED", 60.0);
    const double wallSeconds = hours * 3600.0 / speed;
    const QString root = nvs::test::MakeTempDir("soak");
    const QString config = root + "/config";
    const QString data = root + "/data";
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("NVS_DATA_ROOT", data.toUtf8());
    nvs::InitSharedDefaults();

    // The caster first: its port goes into the settings file the replayer writes.
    nvs::test::ChildProcess caster;
    const int casterPort = nvs::test::FreeLocalPort();
    const std::unique_ptr<nvs::test::StreamFeeder> base = CorrectionBase(wallSeconds + 60);
    ASSERT_TRUE(nvs::test::StartStr2strRelay(caster, base->Port(), casterPort));

    QProcess replayer;
    replayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString depthLog = root + "/sent-depths.txt";
    replayer.start("/usr/bin/python3",
                   {QStringLiteral(NVS_SOURCE_DIR "/scripts/simulate-survey.py"), "--config", config, "--write-settings",
                    "--speed", QString::number(speed), "--hours", QString::number(hours), "--extra", "2",
                    "--ntrip-port", QString::number(casterPort), "--wait-go", "--lossless", "--depth-log", depthLog});
    ASSERT_TRUE(replayer.waitForStarted(5000));
    ASSERT_TRUE(replayer.waitForReadyRead(10000));
    ASSERT_TRUE(replayer.readLine().startsWith("READY"));

    nvs::SettingsFile::Main().Reload();
    std::vector<nvs::WindowCreator> table = nvs::ProgramWindows();
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    FNav->resize(1280, 800);
    FNav->show();
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    // The GUI thread's pulse: a 10 ms timer; the longest gap between two ticks is the worst stall.
    QElapsedTimer pulseClock;
    pulseClock.start();
    qint64 lastPulse = 0, worstGap = 0, worstGapAt = 0;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(10);
    // The first seconds after Go hold the one-time work of a start (fonts, the first map
    // picture, the caster's connection); the stall bound is for the survey that follows.
    constexpr qint64 kSettleMs = 3000;
    qint64 startupGap = 0;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = pulseClock.elapsed();
        if (now < kSettleMs) {
            startupGap = std::max(startupGap, now - lastPulse);
            lastPulse = now;
            return;
        }
        if (now - lastPulse > 50 && qEnvironmentVariableIsSet("NVS_SOAK_TRACE"))
            std::printf("stall %lld ms at %lld ms\n", static_cast<long long>(now - lastPulse), static_cast<long long>(now));
        if (now - lastPulse > worstGap) {
            worstGap = now - lastPulse;
            worstGapAt = now;
        }
        lastPulse = now;
    });

    replayer.write("go\n");
    replayer.waitForBytesWritten(1000);
    pulseClock.restart();
    pulse.start();
    QElapsedTimer run;
    run.start();
    long long baseline = 0, peak = 0;
    const qint64 warmup = static_cast<qint64>(wallSeconds * 100);  // the first tenth, in ms
    bool done = false;
    long long atReceiver = -1;
    QObject::connect(&replayer, &QProcess::readyReadStandardOutput, [&] {
        while (replayer.canReadLine()) {
            const QByteArray line = replayer.readLine().trimmed();
            std::printf("replayer: %s\n", line.constData());
            if (line.startsWith("DONE")) done = true;
            if (line.startsWith("FINAL corrections_received=")) atReceiver = line.mid(27).toLongLong();
            if (qEnvironmentVariableIsSet("NVS_SOAK_TRACE")) std::printf("at %lld ms\n", static_cast<long long>(run.elapsed()));
        }
    });
    while (!done && run.elapsed() < static_cast<qint64>(wallSeconds * 1000) + 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (baseline == 0 && run.elapsed() >= warmup) baseline = ResidentBytes();
        if (baseline) peak = std::max(peak, ResidentBytes());
    }
    pulse.stop();
    ASSERT_TRUE(done) << "the replayer did not finish";
    // Let the last lines through before Stop.
    QTest::qWait(500);
    ASSERT_NE(frmNTRIPSettings, nullptr);
    TNorvikNTRIPClient* ntrip = frmNTRIPSettings->NtripClient;
    ASSERT_NE(ntrip, nullptr);
    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());
    // The surveyor ends the caster connection; once its worker has gone, every byte it
    // received has been written to the receiver's port or counted as not delivered.
    if (ntrip->Connected()) frmNTRIPSettings->btnConnect->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ntrip->WorkersEnding() == 0; }, 30000));
    const int64_t correctionBytes = ntrip->TotalBytesReceived();
    const int64_t delivered = frmNTRIPSettings->BytesDelivered();
    const int64_t notDelivered = frmNTRIPSettings->BytesNotDelivered();
    replayer.write("end\n");
    replayer.waitForFinished(10000);
    nvs::test::StopProcess(caster);

    // Every depth once and in order.
    std::vector<std::string> sent;
    {
        QFile f(depthLog);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        while (!f.atEnd()) sent.push_back(f.readLine().trimmed().toStdString());
    }
    const std::vector<std::string> rows = RowDepths(QString::fromStdString(nvs::SurveyCsvPath));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(rows.size(), sent.size()) << "survey rows against depths sent";
    size_t firstDifference = 0;
    while (firstDifference < std::min(rows.size(), sent.size()) &&
           std::stod(rows[firstDifference]) == std::stod(sent[firstDifference]))
        ++firstDifference;
    EXPECT_EQ(firstDifference, sent.size()) << "first row that differs from the depth sent";

    const long long growth = peak - baseline;
    EXPECT_LE(growth, 50LL * 1024 * 1024) << "resident memory growth after the first tenth";
    EXPECT_LE(worstGap, 50) << "longest GUI stall after the first " << kSettleMs << " ms, at " << worstGapAt << " ms";
    EXPECT_GT(correctionBytes, 0) << "corrections from the caster";
    // The receiver got the corrections: what arrived at its pty is what was received less
    // what the program counted as not delivered.
    EXPECT_EQ(atReceiver, correctionBytes - notDelivered) << "bytes at the receiver's pty";
    EXPECT_EQ(atReceiver, delivered);
    EXPECT_GT(atReceiver, correctionBytes / 2) << "most corrections arrived while realtime ran";
    const QStringList open = OpenFilesUnder(data);
    EXPECT_TRUE(open.isEmpty()) << open.join(", ").toStdString();

    std::printf("soak: %.1f h of data at %.0fx in %.0f s; %zu depths sent, %zu rows; "
                "RSS baseline %.1f MB, peak %.1f MB, growth %.1f MB; worst GUI stall %lld ms "
                "(%lld ms in the first %lld ms); corrections received %lld bytes, %lld at the receiver, "
                "%lld not delivered\n",
                hours, speed, run.elapsed() / 1000.0, sent.size(), rows.size(), baseline / 1048576.0,
                peak / 1048576.0, growth / 1048576.0, static_cast<long long>(worstGap),
                static_cast<long long>(startupGap), static_cast<long long>(kSettleMs),
                static_cast<long long>(correctionBytes), atReceiver, static_cast<long long>(notDelivered));
    FNav->close();
    nvs::DestroyWindows(table);
    // The Events log told the surveyor the same figures.
    const auto [reportedDelivered, reportedLost] =
        nvs::test::ReportedNtripDelivery(nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())));
    EXPECT_EQ(reportedDelivered, delivered);
    EXPECT_EQ(reportedLost, notDelivered);
}

}  // namespace
