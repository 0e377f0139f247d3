#pragma once
// The position road of one received line, whether it came from the serial receiver or by
// UDP: heading (HDT), speed and course (RMC, VTG), and for a GGA its time, fix class, RTK
// heights, its own grid position and one GGA sentence per sensor point of the vessel.
//
//   $GPGGA,123519.00,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,*47
//
// One epoch throughout: a sensor point's sentence carries this GGA's time, to the hundredth of
// a second the receiver gave, and is placed from this GGA's own position (projected to the
// grid, offset by the point's boat-frame offsets along the grid heading, inverted back through
// the local ellipsoid and the inverse datum shift). Nothing of an older sentence is mixed in.
//
// The boat's direction is a heading only while it is current: the caller, who keeps the
// clock, says whether the last HDT and the last course are still current. Without a current
// heading (or with the gyro switched off) the course over ground stands in while the boat
// moves; with neither, the boat has no direction and nothing is placed by one: no sensor-point
// sentence is made.
//
// A GGA is a valid fix only when its checksum (if any) matches, its time is a real time of
// day, latitude and longitude are present and possible, and its fix quality is 1 or more.
// A GGA with a field beyond what a receiver can report (fix quality 9, a negative HDOP, an
// altitude of 99999 m, a geoid separation of 9999 m, ...) is corrupt: no fix, nothing taken.
// Only a valid fix moves the position, is forwarded, makes sensor-point sentences or is
// projected; an invalid one marks the fix invalid until the next valid GGA. Impossible
// values elsewhere (a negative speed, a heading outside 0..360) leave the old value.
// Plain C++, no Qt; GUI thread only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/VesselSensor.h"
#include "navigation/GridProjector.h"

namespace nvs {

// What the sentences have told so far.
struct PositionState {
    double heading = 1e-9;      // HDT, degrees
    bool hasHeading = false;    // an HDT has been read
    double speedKnots = 0;      // RMC/VTG
    double course = 0;          // RMC/VTG course over ground, degrees
    bool hasCourse = false;
    std::string ggaTimeText = "00:00:00";
    bool fixValid = false;      // the last GGA was a usable fix
    int fixQuality = 0;         // of the last GGA that carried one
    int satellites = 0;
    double latitude = 0, longitude = 0, altitude = 0;  // of the last valid fix (WGS-84)
    // Measured by a fixed RTK epoch (quality 4 with an altitude); until the first, not at all.
    bool hasRtk = false;
    double rtkAntennaElevation = 0;
    double rtkTide = 0;
    // Grid position of the last valid fix; empty when it could not be projected.
    std::optional<GridPosition> grid;
    unsigned gridGeneration = 0;  // the projector's generation the grid was made with
    long long validFixes = 0;
};

struct PipelineSettings {
    double antennaHeight = 0;   // offsets window's antenna height (C), for the RTK tide
    bool useGyro = false;       // grid heading from HDT instead of the course
    // The last HDT and the last course over ground are still current (their age is the
    // caller's: it keeps the clock). A value that is not current is no direction.
    bool headingCurrent = false;
    bool courseCurrent = false;
    bool forwardEnabled = false;
    int forwardTarget = -1;     // -1 all, 0 the receiver's own GGA, i + 1 sensor point i
    const std::vector<VesselSensor>* sensors = nullptr;
    // Sensor points to make sentences for (their log is open, or they are forwarded); null:
    // all of them.
    const std::vector<bool>* sensorWanted = nullptr;
};

struct SensorSentence {
    size_t index = 0;
    std::string sentence;  // "$..GGA,...*hh" without line end
    bool forward = false;
};

struct LineResult {
    enum class Kind { Other, Heading, Speed, Fix, NoFix };
    Kind kind = Kind::Other;
    bool forwardLine = false;  // the receiver's own GGA goes out as it came
    bool courseRead = false;   // an RMC or VTG brought a course over ground
    size_t sensorCount = 0;    // entries of sensorSentences used for this line
    std::vector<SensorSentence> sensorSentences;  // reused from line to line
};

class PositionPipeline {
public:
    GridProjector& Projector() { return projector_; }
    const GridProjector& Projector() const { return projector_; }
    PositionState& State() { return state_; }
    const PositionState& State() const { return state_; }

    void HandleLine(std::string_view line, const PipelineSettings& settings, LineResult& out);

    // The grid position of the current fix, projected again when the parameters changed
    // since; empty without a valid fix or when the projection fails.
    const std::optional<GridPosition>& CurrentGrid();

    // The boat's true direction in degrees: the heading when the gyro is used and its HDT is
    // current; else the course over ground when it is current and the boat moves (a course
    // reported at a standstill is noise); else none.
    std::optional<double> TrueDirection(bool useGyro, bool headingCurrent, bool courseCurrent) const;
    // The same turned onto the grid by the convergence; none without a direction.
    std::optional<double> GridHeading(bool useGyro, bool headingCurrent, bool courseCurrent,
                                      double convergence) const;

    // The sensor point's talker: the first two letters of its name upper-cased, "GP" when
    // the name does not start with two ASCII letters or digits.
    static std::string Talker(const std::string& name);
    // "ddmm.mmmmmm" (two degree digits, or three with longitude) rounded to six decimals of
    // a minute before the carry, so 59.9999999' becomes the next whole degree, never 60'.
    static void AppendDegreesMinutes(std::string& out, double absoluteDegrees, bool longitude);
    // The whole sensor-point sentence; `time` is "hhmmss.ss".
    static void BuildSensorGga(std::string& out, std::string_view talker, std::string_view time, double latitude,
                               double longitude, int fixQuality);
    // "hhmmss.ss" of a GGA time field ("hhmmss" or "hhmmss.s..."): the hundredths the field
    // gives, cut (never rounded up into the next second), ".00" without a fraction.
    static std::string HundredthsTime(std::string_view field);

private:
    void HandleGga(std::string_view line, const PipelineSettings& settings, LineResult& out);

    GridProjector projector_;
    PositionState state_;
    std::string talkerScratch_;
};

}  // namespace nvs
