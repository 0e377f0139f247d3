/*
 * Defines the shared values with their start values, and builds the dated folder and file names
 * from local time. InitSharedDefaults fixes the day's paths once, while DateFolderName and
 * EventsLogPath ask the clock at each call. EnsureDataFolders creates the folders on disk
 * separately, also from the current date.
 */
#include "foundation/SharedGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include "platform/AppPaths.h"
#include "platform/MessageSink.h"

namespace nvs {

// These stay empty until InitSharedDefaults runs, so a path built from LogFolder before that would
// be relative.
std::string DayFolder, ProjectFolder, LogFolder, XyzFolder, SvpFolder, StartDateText, SurveyCsvPath;
std::string SensorForwardUdpIp, SensorForwardSerialPort, StartupProjectFile, SurveyCsvHeader;
std::string EllipsoidPair, TmParameters, LastEventMessage;
std::vector<VesselSensor> VesselSensors;
std::vector<ExtraVessel> ExtraVessels;
std::vector<std::FILE*> SensorLogFiles;
bool ShowSensorLabels = true;
int ActiveTrackingSensor = -1;

bool SensorForwardEnabled = false;
bool SensorForwardUseUdp = true;
int SensorForwardUdpPort = 10110;
int SensorForwardSerialBaud = 4800;
int SensorForwardTarget = -1;
int SensorForwardSocket = -1;
int SensorForwardPort = -1;
bool GpsUdpEnabled = false;
bool GpsUdpAutoConnect = false;
bool GpsUdpListening = false;
int GpsUdpSocket = -1;

double CanvasFixLatitude = 0, CanvasFixLongitude = 0;
double FixEasting = 0, FixNorthing = 0;
double FixGridLatitude = 0, FixGridLongitude = 0;
int FixQuality = 0;
bool FixInvalid = false;
double SpeedKnots = 0;
std::string GgaTimeText = "00:00:00";
std::string StatusLineText;
std::string CurrentProjectFile;
std::FILE* SurveyCsvFile = nullptr;
int GridLayerId = -1;
int UserShapeLayerId = -1;
bool MeasureDragActive = false;
double MeasureDragOriginX = 0, MeasureDragOriginY = 0;

bool ShowDepthLabels = true;
double DepthLabelSpacing = 10.0;
std::string DepthLabelFontName;
int DepthLabelFontSize = 12;
unsigned DepthLabelTextColor = 0;
int EventLabelFontSize = 24;
unsigned EventLabelColor = 255;
// The three overlay values hold until ReadStartupSettings stores those from the settings file; its
// fallback colour 8388608 is the same number as 0x800000.
int OverlayFontSize = 40;
unsigned OverlayDepthColor = 0x800000;
unsigned OverlaySpeedColor = 0;

namespace {

// Uses localtime_r, which fills the caller's own struct instead of the static buffer localtime
// shares.
std::tm LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string DataRootText() { return DataRoot().toStdString(); }

// Creates one level only, so the parent must exist. An existing name counts as success only if it
// is a directory or a link to one; a plain file of that name gives false.
bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string DateFolderName(std::chrono::system_clock::time_point when) {
    const std::tm tm = LocalTime(when);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024-03.
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string DateFolderName() { return DateFolderName(std::chrono::system_clock::now()); }

std::string DateTimeText(std::chrono::system_clock::time_point when) {
    const std::tm tm = LocalTime(when);
    // Milliseconds come from the epoch count because std::tm stops at whole seconds. Before 1970
    // the remainder can be negative; it is then printed as 000, which keeps the field three digits
    // wide.
    const auto ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000);
    std::string text = DateFolderName(when);
    if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0 && ms == 0) return text;
    char buf[32];
    // 09:05:07.042 gives " 090507042". The leading blank separates it from the date.
    std::snprintf(buf, sizeof buf, " %02d%02d%02d%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms < 0 ? 0 : ms);
    return text + buf;
}

std::string DateTimeText() { return DateTimeText(std::chrono::system_clock::now()); }

// SettingsFile::Main looks up its owner by this text, so it has to come out the same at each call.
std::string IniFilePath() { return (SettingsFolder() + QStringLiteral("NorvikVS.ini")).toStdString(); }

// The folder is the one fixed at start but the date is today's, so a run that passes midnight goes
// on in a new file inside the first day's folder.
std::string EventsLogPath() { return LogFolder + DateFolderName() + " Events.log"; }

bool EnsureDataFolders() {
    const std::string root = DataRootText();
    const std::string day = root + DateFolderName() + "/";
    // The root may lie several levels deep ($NVS_DATA_ROOT); the day folders are one level each.
    bool ok = QDir().mkpath(QString::fromStdString(root)) && QFileInfo(QString::fromStdString(root)).isDir();
    // The day folder comes before its subfolders because MakeFolder cannot create missing parents.
    if (ok) ok = MakeFolder(day);
    if (ok) {
        // Each folder is tried even when one before it failed.
        for (const char* sub : {"NVP", "LOG", "SVP"}) ok = MakeFolder(day + sub) && ok;
    }
    if (!ok) {
        MessageSink::Show(QStringLiteral("Cannot create log folder %1. Check if you are authorized create folder at this address.")
                              .arg(QString::fromStdString(day + "LOG/")),
                          MessageKind::Error);
    }
    return ok;
}

void InitSharedDefaults() {
    // Read once, so the folders, StartDateText and the CSV name agree even if midnight passes
    // during the call.
    const std::string date = DateFolderName();
    EllipsoidPair.clear();
    TmParameters.clear();
    LastEventMessage.clear();
    // DayFolder must be set first, and LogFolder before SurveyCsvPath, since the later names are
    // built from them.
    DayFolder = DataRootText() + date + "/";
    ProjectFolder = DayFolder + "NVP/";
    LogFolder = DayFolder + "LOG/";
    XyzFolder = DayFolder + "XYZ/";
    SvpFolder = DayFolder + "SVP/";
    StartDateText = date;
    SurveyCsvPath = LogFolder + date + " Coordinates.csv";
    SurveyCsvHeader.clear();
    VesselSensors.clear();
    ExtraVessels.clear();
    // Clearing drops the FILE pointers without closing them, so this must run before any sensor
    // log is opened. Numbers and flags are not touched here; they keep the values given at their
    // definitions.
    SensorLogFiles.clear();
    StartupProjectFile.clear();
    SensorForwardUdpIp = "127.0.0.1";
    SensorForwardSerialPort = "COM1";
}

}  // namespace nvs
