// Screenshots: the monitor labels, and, on a real X display (the virtual one of xvfb-run),
// the program's timer writing PNG files of the screen's size into the day's PNG folder at the
// set interval without the GUI thread waiting for the encoding or the disk.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QRegularExpression>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "navigation/ScreenshotWriter.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "support/ProgramFixture.h"

namespace {

TEST(ScreenshotLabels, ByWhereTheOtherMonitorsLie) {
    struct Case {
        const char* name;
        std::vector<QRect> monitors;
        std::vector<QString> labels;
    };
    const Case cases[] = {
        {"one", {QRect(0, 0, 1920, 1080)}, {"Primary"}},
        {"side by side, listed right first", {QRect(1920, 0, 1280, 1024), QRect(0, 0, 1920, 1080)}, {"Right", "Left"}},
        {"three in a row",
         {QRect(0, 0, 800, 600), QRect(800, 0, 800, 600), QRect(1600, 0, 800, 600)},
         {"Left", "Middle", "Right"}},
        {"one above the other", {QRect(0, 1080, 1920, 1080), QRect(0, 0, 1920, 1080)}, {"Bottom", "Top"}},
        {"same corner", {QRect(0, 0, 800, 600), QRect(0, 0, 1024, 768)}, {"Monitor1", "Monitor2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.monitors.size(); ++i)
            EXPECT_EQ(nvs::ScreenshotWriter::MonitorLabel(c.monitors, static_cast<int>(i)), c.labels[i]);
    }
    EXPECT_EQ(nvs::ScreenshotWriter::FileName("2024-05-17", "143025", "Primary"), "NVS 2024-05-17 143025 Primary.png");
}

class ScreenshotsOnDisplay : public nvs::test::ProgramFixture {
protected:
    ScreenshotsOnDisplay() : ProgramFixture("shots") {}
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run with NVS_TEST_QPA=xcb)";
        ProgramFixture::SetUp();
    }
    void Start(int intervalSeconds) {
        WriteSettings("[SCREENSHOT]\nInterval=" + QByteArray::number(intervalSeconds) + "\n");
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FNav));
    }
    QString PngFolder() const { return QString::fromStdString(nvs::DayFolder) + "PNG/"; }
};

TEST_F(ScreenshotsOnDisplay, TimerWritesTheScreenAsPngAtTheInterval) {
    Start(1);
    EXPECT_EQ(FNav->tScreenshot.interval(), 1000);
    EXPECT_TRUE(FNav->tScreenshot.isActive());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    // Two ticks at least: files with two different time stamps.
    std::set<QString> times;
    ASSERT_TRUE(nvs::test::WaitFor(
        [&] {
            times.clear();
            for (const QString& f : QDir(PngFolder()).entryList({"NVS * Primary.png"}, QDir::Files)) {
                const QImage image(PngFolder() + f);  // only whole files decode
                if (!image.isNull()) times.insert(f.section(' ', 2, 2));
            }
            return times.size() >= 2;
        },
        20000));
    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
    for (const QString& f : QDir(PngFolder()).entryList({"*.png"}, QDir::Files)) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_TRUE(QRegularExpression("^NVS " + date + " \\d{6} Primary\\.png$").match(f).hasMatch());
        const QImage image(PngFolder() + f);
        if (image.isNull()) continue;  // the file being written at this moment
        EXPECT_EQ(image.size(), screen);
    }
    // Ticks are at least the interval apart: consecutive stamps differ by a second or more.
    const auto seconds = [](const QString& t) { return QTime::fromString(t, "HHmmss").msecsSinceStartOfDay() / 1000; };
    const std::vector<QString> ordered(times.begin(), times.end());
    for (size_t i = 1; i < ordered.size(); ++i) EXPECT_GE(seconds(ordered[i]) - seconds(ordered[i - 1]), 1);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
}

// The disk held up: each candidate file name is a named pipe, so the writer cannot even open
// its file until the test reads from it. The tick must come back anyway.
TEST_F(ScreenshotsOnDisplay, TickDoesNotWaitForEncodingOrDisk) {
    Start(0);  // timer off: the test runs the ticks
    EXPECT_FALSE(FNav->tScreenshot.isActive());
    ASSERT_TRUE(QDir().mkpath(PngFolder()));
    const QDateTime before = QDateTime::currentDateTime();
    std::map<QString, int> pipes;  // name -> read end
    for (int s = -1; s <= 4; ++s) {
        const QString name = nvs::ScreenshotWriter::FileName(before.toString("yyyy-MM-dd"),
                                                             before.addSecs(s).toString("HHmmss"), "Primary");
        ASSERT_EQ(::mkfifo((PngFolder() + name).toLocal8Bit().constData(), 0600), 0);
        pipes[name] = -1;
    }
    // Bound checked: a tick (screen copy and hand-over) returns within the 1 s of the
    // shortest interval while its file cannot be written at all.
    QElapsedTimer clock;
    clock.start();
    FNav->tScreenshotTimer();
    EXPECT_LT(clock.elapsed(), 1000);
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_LE(before.secsTo(after), 4);
    // The GUI thread is free: events still run while the writer waits for its file.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    ASSERT_TRUE(nvs::test::WaitFor([&] { return ran; }));

    // Now let the file through and read what the worker wrote: one whole PNG of the screen.
    std::vector<pollfd> fds;
    std::vector<QString> names;
    for (auto& [name, fd] : pipes) {
        fd = ::open((PngFolder() + name).toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        fds.push_back({fd, POLLIN, 0});
        names.push_back(name);
    }
    QByteArray png;
    int which = -1;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 20000) {
        for (pollfd& p : fds) p.revents = 0;
        if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
        bool done = false;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                which = static_cast<int>(i);
                png.append(buf, static_cast<int>(n));
            } else if (n == 0 && which == static_cast<int>(i)) {
                done = true;  // the writer closed its file
            }
        }
        if (done) break;
    }
    for (const pollfd& p : fds) ::close(p.fd);
    ASSERT_GE(which, 0);
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QGuiApplication::primaryScreen()->geometry().size());
}

}  // namespace
