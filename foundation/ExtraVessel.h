#pragma once
// A further boat followed on a GNSS receiver of its own: its settings (section "GPS"
// followed by the boat number, from 2; the own boat is number 1), its live state while
// realtime runs, and its two open files.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/IniFile.h"

class TNorvikSerialGPS;  // the boat's receiver, owned by the main window

namespace nvs {

// Range circles drawn around a boat (the own boat and each extra boat): more are a typing slip,
// and each circle is a shape drawn at every map and helm tick.
constexpr int kMostRangeCircles = 100;
// The symbol's sizes (circle radius and spacing, arrow lengths) in metres: a boat's range
// circles reach a few kilometres at most; more is a typing slip that would draw a symbol
// covering the whole chart.
constexpr double kLargestSymbolSize = 10000.0;
// The runline-spacing preset fills the sizes from it (the bow arrow is ten spacings long).
constexpr double kSmallestRunlineSpacing = 0.01;
constexpr double kLargestRunlineSpacing = kLargestSymbolSize / 10;
// A pen width in pixels, as the up-down buttons of the navigation settings offer it.
constexpr int kWidestPen = 15;

struct ExtraVessel {
    // Settings.
    bool Enabled = false;
    std::string Name;
    unsigned Color = 255;       // 0x00BBGGRR, red
    unsigned TrackColor = 255;
    int PenWidth = 2;
    std::string Port;           // "COM5"; empty means no receiver
    std::string BaudRate = "9600";
    double BArrow = 100.0;
    double LArrow = 10.0;
    double Radious = 10.0;
    double Interval = 10.0;
    int Amount = 2;  // range circles; drawn up to kMostRangeCircles
    double RunlineSpacing = 10.0;

    // Live state while realtime runs.
    double Latitude = 0, Longitude = 0, Altitude = 0;
    double Easting = 0, Northing = 0;
    double Heading = 0;
    int FixQuality = 0;
    bool HasPosition = false;
    bool FixValid = false;  // the boat's last GGA was a valid fix; drawn only then
    double LastTrackEasting = 0, LastTrackNorthing = 0;
    bool HasLastTrackPoint = false;
    int VesselLayerId = -1;  // layer "~~Vessel" + boat number
    int TrackLayerId = -1;   // layer "track_vessel" + boat number

    // Open from realtime start to stop; null otherwise.
    std::FILE* CsvFile = nullptr;
    std::FILE* GnssLogFile = nullptr;

    // Not owned; same index as the main window's receiver list.
    TNorvikSerialGPS* Receiver = nullptr;
};

// At most this many extra boats are read from the settings.
inline constexpr int kMaxExtraVessels = 8;

// The section name of boat number n ("GPS2" for n = 2).
std::string ExtraVesselSection(int boatNumber);
// Reads [MULTI_VESSEL] Count (at most 8; none when 0 or negative) and the sections "GPS2"
// onwards; a missing section or key gives the record's default (Name "Vessel n",
// TrackColor the Color just read).
std::vector<ExtraVessel> ReadExtraVessels(const IniFile& ini);
// The boat's "Enabled" key: "1"/"0" or "true"/"false", default false. The one reader of the
// key, for the records and for the settings window's panels alike.
bool ReadExtraVesselEnabled(const IniFile& ini, const std::string& section);
// Writes one boat's settings into its section.
void WriteExtraVessel(IniFile& ini, int boatNumber, const ExtraVessel& vessel);

}  // namespace nvs
