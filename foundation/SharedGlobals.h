#pragma once
// The process-wide values that the windows share, defined once: the settings file path, the
// dated data folders and file names fixed when the process starts, the forwarding defaults,
// the vessel and sensor lists, the navigation state the main window writes for the map and
// the tool windows, and the display settings. All of them live on the GUI thread.
//
// Texts are UTF-8. Folder names end with '/'. The data root is platform's DataRoot()
// ($NVS_DATA_ROOT, else ~/NVP/): below it one folder per day "YYYY-MM-DD" holding NVP
// (projects), LOG (logs, survey CSV, reports), XYZ and SVP.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/ExtraVessel.h"
#include "foundation/VesselSensor.h"

namespace nvs {

// --- Routines -------------------------------------------------------------------------

// Today's local date as "YYYY-MM-DD" at the moment of the call.
std::string DateFolderName();
// The same for a given moment (local time).
std::string DateFolderName(std::chrono::system_clock::time_point when);
// The date-time text the program writes in its logs and survey files: "YYYY-MM-DD hhnnsszzz"
// (local time, no separators in the time, three-digit milliseconds); at exactly midnight
// the blank and the time are left out.
std::string DateTimeText(std::chrono::system_clock::time_point when);
std::string DateTimeText();
// Full path of the one settings file; creates the settings folders when missing.
std::string IniFilePath();
// Creates, each only when missing, the data root, today's day folder and its NVP, LOG and
// SVP folders (not XYZ). A folder that cannot be made shows "Cannot create log folder
// <folder>. Check if you are authorized create folder at this address." once and returns
// false; the program runs on and the writers that need the folder skip their entries.
bool EnsureDataFolders();
// The day's Events log: LogFolder + DateFolderName() + " Events.log".
std::string EventsLogPath();
// Sets every value below to its start value and fixes the dated names from the date of
// this moment. Start-up calls it once, before any window exists.
void InitSharedDefaults();

// --- Dated names, fixed at process start, never recomputed -------------------------------
extern std::string DayFolder;      // <root>/YYYY-MM-DD/
extern std::string ProjectFolder;  // DayFolder + "NVP/"
extern std::string LogFolder;      // DayFolder + "LOG/"
extern std::string XyzFolder;      // DayFolder + "XYZ/"
extern std::string SvpFolder;      // DayFolder + "SVP/"
extern std::string StartDateText;  // YYYY-MM-DD
extern std::string SurveyCsvPath;  // LogFolder + date + " Coordinates.csv"

// --- Values with a start default that windows change later ------------------------------
extern std::string SensorForwardUdpIp;       // "127.0.0.1"
extern std::string SensorForwardSerialPort;  // "COM1"
extern std::string StartupProjectFile;       // project named on the command line
extern std::string SurveyCsvHeader;
extern std::string EllipsoidPair;
extern std::string TmParameters;
extern std::string LastEventMessage;

// --- Lists (empty at start) ----------------------------------------------------------------
extern std::vector<VesselSensor> VesselSensors;
extern std::vector<ExtraVessel> ExtraVessels;
// One open log per entry of VesselSensors while realtime runs; null where opening failed.
extern std::vector<std::FILE*> SensorLogFiles;
extern bool ShowSensorLabels;      // true
extern int ActiveTrackingSensor;   // -1: the antenna

// --- Forwarding and UDP input -----------------------------------------------------------------
extern bool SensorForwardEnabled;
extern bool SensorForwardUseUdp;
extern int SensorForwardUdpPort;     // 10110
extern int SensorForwardSerialBaud;  // 4800
extern int SensorForwardTarget;      // -1 all points, 0 the antenna, n sensor point n
extern int SensorForwardSocket;      // -1 when closed
extern int SensorForwardPort;        // -1 when closed
extern bool GpsUdpEnabled;
extern bool GpsUdpAutoConnect;
extern bool GpsUdpListening;
extern int GpsUdpSocket;             // -1 when closed

// --- Navigation state written by the main window --------------------------------------------
extern double CanvasFixLatitude;   // WGS-84 degrees; both 0 until the first position
extern double CanvasFixLongitude;
extern double FixEasting;          // grid metres of the last fix; 0 before the first
extern double FixNorthing;
// The WGS-84 degrees FixEasting and FixNorthing were projected from, written with them: the
// position's own latitude and longitude move on at every GGA, the grid position at the map tick.
extern double FixGridLatitude;
extern double FixGridLongitude;
extern int FixQuality;             // GGA fix quality, 0 before any
extern bool FixInvalid;
extern double SpeedKnots;
extern std::string GgaTimeText;    // "00:00:00"
extern std::string StatusLineText;
extern std::string CurrentProjectFile;
extern std::FILE* SurveyCsvFile;   // open only while one survey row is written
extern int GridLayerId;            // main map layer "Norvik Grid"
extern int UserShapeLayerId;       // main map layer "norvik_usershape"
extern bool MeasureDragActive;
extern double MeasureDragOriginX;
extern double MeasureDragOriginY;

// --- Display settings (settings window and start-up write them; map and main window read) ---
extern bool ShowDepthLabels;              // true
extern double DepthLabelSpacing;          // 10
extern std::string DepthLabelFontName;    // empty; "Arial" once the settings window exists
extern int DepthLabelFontSize;            // 12
extern unsigned DepthLabelTextColor;      // 0
extern int EventLabelFontSize;            // 24
extern unsigned EventLabelColor;          // 255
extern int OverlayFontSize;               // 40
extern unsigned OverlayDepthColor;        // 0x800000 navy
extern unsigned OverlaySpeedColor;        // 0

}  // namespace nvs
