#pragma once
// The road of an extra boat's sentences and its drawing on the map.
//
// Each boat has a position pipeline of its own (the same rules as the own receiver): a GGA
// moves the boat only when it is a valid fix, and the boat's grid position is projected from
// that very GGA with the own boat's datum and projection. A coordinates row is written from
// one GGA alone (its time of arrival, its latitude and longitude, its grid position and its
// fix quality), so a row never joins the position of one epoch to the grid position or fix
// class of another. HDT gives the heading; RMC and VTG the course over ground, which the
// symbol follows while there is no heading; a boat that sends neither (GGA only) is drawn
// along the course it makes good from fix to fix, and without a direction while it lies
// still: a symbol never points a way the boat is not going.
//
// A boat's fix stays current only as long as the own receiver's does (navigation/FixAge, with
// that boat's own GGA interval and idle interval): once it has aged the boat has no position,
// its symbol is taken off the map and no row claims one. Its heading follows the same rule with
// a FixAge of its own, measured on its HDT sentences: an HDT older than its bound is no
// heading. Its reported course is current while a fix would be from the RMC or VTG that
// brought it. A boat that goes idle or loses its port loses its heading and course with its fix.
//
// Files: every received sentence goes to the boat's GNSS log behind a local time stamp
// "yyyy-mm-dd hh:nn:ss.zzz"; rows go to its coordinates CSV. Line ends are CR LF.
// Plain C++, no Qt; GUI thread only.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/CanvasModel.h"
#include "foundation/ExtraVessel.h"
#include "navigation/FixAge.h"
#include "navigation/CourseMadeGood.h"
#include "navigation/PositionPipeline.h"

namespace nvs {

inline constexpr const char* kExtraCsvHeader = "DateTime,Latitude,Longitude,Easting,Northing,FixStatus";

// "yyyy-mm-dd hh:nn:ss.zzz" of a moment, local time.
std::string LogStampText(std::chrono::system_clock::time_point when);
// One GNSS log line: the stamp, a blank, the sentence, CR LF.
std::string ExtraGnssLogLine(const std::string& stamp, std::string_view sentence);
// One coordinates row: date-time text, latitude and longitude with 10 decimals, easting and
// northing with 2, the fix quality, CR LF.
std::string ExtraCsvRow(const std::string& dateTime, double latitude, double longitude, double easting,
                        double northing, int fixQuality);

// What one sentence did to its boat.
struct ExtraLineEffect {
    bool fix = false;       // a valid GGA: position, grid position and fix quality are this epoch's
    bool noFix = false;     // a GGA that is no fix: the boat is not drawn until the next fix
    bool projected = false; // the fix has a grid position (a row can be written)
};

class ExtraVesselRoad {
public:
    // One pipeline per boat, same index as ExtraVessels.
    void Resize(std::size_t count);
    std::size_t Size() const { return pipelines_.size(); }
    // The own boat's datum and projection texts, for every boat.
    void Setup(const GeodeticTexts& texts);
    // Forgets what the boats sent (realtime stop): no boat has a position until it sends one.
    void Reset(std::size_t index);

    // Takes one sentence of boat `index`, arrived at nowMs (monotonic), and writes its effects
    // into the record. Without nowMs: now.
    ExtraLineEffect HandleLine(std::size_t index, ExtraVessel& vessel, std::string_view line, std::int64_t nowMs);
    ExtraLineEffect HandleLine(std::size_t index, ExtraVessel& vessel, std::string_view line);
    // The boat's fix is still current at nowMs.
    bool FixCurrent(std::size_t index, std::int64_t nowMs) const;
    // The boat's receiver went idle or was lost: its fix ends now.
    void LoseFix(std::size_t index);
    void SetIdleMs(std::size_t index, std::int64_t ms);
    const FixAge& Age(std::size_t index) const { return ages_[index]; }
    const FixAge& HeadingAge(std::size_t index) const { return headingAges_[index]; }
    // The boat's last HDT, or the course of its last RMC or VTG, is still current at nowMs.
    bool HeadingCurrent(std::size_t index, std::int64_t nowMs) const;
    bool CourseCurrent(std::size_t index, std::int64_t nowMs) const;
    // The direction the symbol points at nowMs, degrees clockwise from grid north: the heading
    // while it is current, else the reported course while it is current and the boat makes
    // way, each turned by the grid convergence at the boat's own position; else the course made
    // good from its grid positions as it is. Empty when none of them is known. Without nowMs:
    // now.
    std::optional<double> GridDirection(std::size_t index, const ExtraVessel& vessel, std::int64_t nowMs) const;
    std::optional<double> GridDirection(std::size_t index, const ExtraVessel& vessel) const;
    const PositionPipeline& Pipeline(std::size_t index) const { return pipelines_[index]; }

private:
    std::vector<PositionPipeline> pipelines_;
    std::vector<FixAge> ages_;
    std::vector<FixAge> headingAges_;        // same index, fed by HDT
    std::vector<std::int64_t> courseTicks_;  // arrival of the last course; 0: none current
    std::vector<CourseMadeGood> courses_;  // same index
    GeodeticTexts texts_;
    bool haveTexts_ = false;
    LineResult scratch_;
};

// Draws the boat on its layers: a track segment from the last track point when tracking is on
// and the step lies between 0.01 m and 500 m (the last point moves in every case), then the
// symbol (bow and side lines, range circles) and its name on the emptied symbol layer.
// gridDirectionDegrees is a grid bearing (ExtraVesselRoad::GridDirection); without one the
// symbol is a cross in its circles, with no bow.
void DrawExtraVessel(CanvasModel& map, ExtraVessel& vessel, std::optional<double> gridDirectionDegrees,
                     int symbolPenWidth, bool tracking);

}  // namespace nvs
