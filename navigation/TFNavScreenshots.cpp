// Screenshots of every monitor at the set interval, and the geodesy log written at each
// realtime start.
//
// The screenshot tick only copies the screens (that must happen on the GUI thread) and hands
// the pictures to a worker that encodes and writes them, so the realtime handling never
// waits for PNG compression or a slow disk.
#include <QDateTime>
#include <QDir>

#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "navigation/GeodesyLog.h"
#include "navigation/ScreenshotWriter.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "platform/ScreenCapture.h"

nvs::ScreenshotWriter& TFNav::Screenshots() {
    if (screenshots_ == nullptr) {
        screenshots_ = new nvs::ScreenshotWriter(this);
        connect(screenshots_, &nvs::ScreenshotWriter::Written, this,
                [this](const QString&) { ClearProblem(QStringLiteral("screenshot-write")); });
        connect(screenshots_, &nvs::ScreenshotWriter::WriteFailed, this, [this](const QString& path, const QString& why) {
            // Once, not at every tick, until a screenshot is written again.
            ReportProblem(QStringLiteral("screenshot-write"),
                          QStringLiteral("The screenshot %1 could not be written: %2").arg(path, why));
        });
    }
    return *screenshots_;
}

void TFNav::tScreenshotTimer() {
    // The start day's folder, whatever the date is now; the names carry the date of now.
    const QString folder = QString::fromStdString(nvs::DayFolder) + QStringLiteral("PNG/");
    QDir().mkpath(folder);
    // One reading of the clock for the date and the time of every monitor's file.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HHmmss"));
    const std::vector<nvs::ScreenGrab> grabs = nvs::GrabScreens();
    std::vector<QRect> monitors;
    for (const nvs::ScreenGrab& g : grabs) monitors.push_back(g.geometry);
    for (std::size_t i = 0; i < grabs.size(); ++i) {
        if (grabs[i].image.isNull()) {
            // Some display servers refuse screen copies to programs; noted once, in the message
            // window and the Events log, without a box over the survey.
            if (!screenGrabFailureNoted_) {
                screenGrabFailureNoted_ = true;
                const QString text = QStringLiteral("Screenshots are not taken: the display does not allow copying the screen.");
                AddMessage(text, false);
                LogEvent(text.toStdString());
            }
            continue;
        }
        const QString label = nvs::ScreenshotWriter::MonitorLabel(monitors, static_cast<int>(i));
        Screenshots().Submit(folder + nvs::ScreenshotWriter::FileName(date, time, label), grabs[i].image);
    }
}

void TFNav::LogGeodesySession(const nvs::GeodeticParameters& taken) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::string date = now.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string time = now.toString(QStringLiteral("HHmmsszzz")).toStdString();
    // What the rows of this run are projected with; anyone reprocessing the survey must also
    // learn when the settings file (and so the next program start) holds other values.
    const std::vector<std::string> notSaved =
        nvs::GeodeticDifferences(taken, nvs::GeodeticParametersFromSettings(nvs::SettingsFile::Main().Ini()));
    const std::vector<std::string> block = nvs::GeodesyLog::SessionBlock(taken, notSaved, time);
    const std::string path = nvs::GeodesyLog::FilePath(nvs::LogFolder, date);
    std::string error;
    if (nvs::GeodesyLog::Append(path, date, block, &error)) {
        geodesyLogFailureReported_ = false;
        return;
    }
    // The survey goes on without this record; the user hears of it once.
    if (geodesyLogFailureReported_) return;
    geodesyLogFailureReported_ = true;
    const QString text =
        QStringLiteral("The geodesy log could not be written: %1").arg(QString::fromStdString(error));
    AddMessage(text, true);
    LogEvent(text.toStdString());
    nvs::MessageSink::Show(text, nvs::MessageKind::Warning);
}
