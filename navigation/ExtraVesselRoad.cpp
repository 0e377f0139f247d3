#include "navigation/ExtraVesselRoad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/TickCount.h"

namespace nvs {

std::string LogStampText(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return buf;
}

std::string ExtraGnssLogLine(const std::string& stamp, std::string_view sentence) {
    std::string out;
    out.reserve(stamp.size() + sentence.size() + 3);
    out += stamp;
    out += ' ';
    out += sentence;
    out += "\r\n";
    return out;
}

std::string ExtraCsvRow(const std::string& dateTime, double latitude, double longitude, double easting,
                        double northing, int fixQuality) {
    char buf[160];
    std::snprintf(buf, sizeof buf, ",%.10f,%.10f,%.2f,%.2f,%d\r\n", latitude, longitude, easting, northing, fixQuality);
    return dateTime + buf;
}

void ExtraVesselRoad::Resize(std::size_t count) {
    const std::size_t before = pipelines_.size();
    pipelines_.resize(count);
    ages_.resize(count);
    headingAges_.resize(count);
    courseTicks_.resize(count, 0);
    courses_.resize(count);
    if (haveTexts_)
        for (std::size_t i = before; i < count; ++i) pipelines_[i].Projector().Setup(texts_);
}

void ExtraVesselRoad::Setup(const GeodeticTexts& texts) {
    if (haveTexts_ && texts == texts_) return;
    texts_ = texts;
    haveTexts_ = true;
    for (PositionPipeline& p : pipelines_) p.Projector().Setup(texts_);
}

void ExtraVesselRoad::Reset(std::size_t index) {
    if (index >= pipelines_.size()) return;
    PositionPipeline fresh;
    if (haveTexts_) fresh.Projector().Setup(texts_);
    pipelines_[index] = std::move(fresh);
    const std::int64_t idle = ages_[index].IdleMs();
    ages_[index] = FixAge();
    ages_[index].SetIdleMs(idle);
    headingAges_[index] = FixAge();
    headingAges_[index].SetIdleMs(idle);
    courseTicks_[index] = 0;
    courses_[index].Reset();
}

bool ExtraVesselRoad::FixCurrent(std::size_t index, std::int64_t nowMs) const {
    return index < pipelines_.size() && pipelines_[index].State().fixValid && ages_[index].Current(nowMs);
}

bool ExtraVesselRoad::HeadingCurrent(std::size_t index, std::int64_t nowMs) const {
    return index < pipelines_.size() && pipelines_[index].State().hasHeading && headingAges_[index].Current(nowMs);
}

bool ExtraVesselRoad::CourseCurrent(std::size_t index, std::int64_t nowMs) const {
    // The course comes in the boat's RMC or VTG, sent at its fix rate: current as long as a
    // fix is.
    return index < pipelines_.size() && courseTicks_[index] != 0 &&
           nowMs - courseTicks_[index] < ages_[index].CurrentForMs();
}

void ExtraVesselRoad::LoseFix(std::size_t index) {
    if (index >= ages_.size()) return;
    // Silence or a lost port ends the heading and the course with the fix: what comes after
    // is new.
    ages_[index].Lose();
    headingAges_[index].Lose();
    courseTicks_[index] = 0;
}

void ExtraVesselRoad::SetIdleMs(std::size_t index, std::int64_t ms) {
    if (index >= ages_.size()) return;
    ages_[index].SetIdleMs(ms);
    headingAges_[index].SetIdleMs(ms);
}

ExtraLineEffect ExtraVesselRoad::HandleLine(std::size_t index, ExtraVessel& v, std::string_view line) {
    return HandleLine(index, v, line, static_cast<std::int64_t>(TickCount()));
}

ExtraLineEffect ExtraVesselRoad::HandleLine(std::size_t index, ExtraVessel& v, std::string_view line,
                                            std::int64_t nowMs) {
    ExtraLineEffect effect;
    if (index >= pipelines_.size()) return effect;
    PositionPipeline& p = pipelines_[index];
    const PipelineSettings settings;  // no sensor points, no forwarding for other boats
    p.HandleLine(line, settings, scratch_);
    if (scratch_.kind == LineResult::Kind::Fix || scratch_.kind == LineResult::Kind::NoFix)
        ages_[index].NoteGga(nowMs, scratch_.kind == LineResult::Kind::Fix);
    else if (scratch_.kind == LineResult::Kind::Heading)
        headingAges_[index].NoteGga(nowMs, true);  // every HDT carries a heading
    // A tick of 0 means "none": a course read at tick 0 is kept as 1 ms later.
    if (scratch_.courseRead) courseTicks_[index] = nowMs != 0 ? nowMs : 1;
    const PositionState& st = p.State();
    switch (scratch_.kind) {
    case LineResult::Kind::Heading:
        v.Heading = st.heading;
        break;
    case LineResult::Kind::Fix:
        effect.fix = true;
        v.FixQuality = st.fixQuality;
        v.Latitude = st.latitude;
        v.Longitude = st.longitude;
        v.Altitude = st.altitude;
        v.HasPosition = true;
        v.FixValid = true;
        if (st.grid) {
            v.Easting = st.grid->easting;
            v.Northing = st.grid->northing;
            effect.projected = true;
            // The GGA's own time: the course made good does not depend on when the line
            // happened to be read.
            const std::size_t first = line.find(',');
            const std::size_t end = first == std::string_view::npos ? first : line.find(',', first + 1);
            if (end != std::string_view::npos) {
                const std::string_view field = line.substr(first + 1, end - first - 1);
                if (const auto t = NmeaSecondsOfDay(field.data(), field.size()))
                    courses_[index].Add(v.Easting, v.Northing, *t);
            }
        }
        break;
    case LineResult::Kind::NoFix:
        effect.noFix = true;
        v.FixQuality = st.fixQuality;
        v.FixValid = false;
        break;
    default:
        break;
    }
    return effect;
}

std::optional<double> ExtraVesselRoad::GridDirection(std::size_t index, const ExtraVessel& v) const {
    return GridDirection(index, v, static_cast<std::int64_t>(TickCount()));
}

std::optional<double> ExtraVesselRoad::GridDirection(std::size_t index, const ExtraVessel& v,
                                                     std::int64_t nowMs) const {
    if (index >= pipelines_.size()) return std::nullopt;
    const PositionPipeline& p = pipelines_[index];
    const PositionState& st = p.State();
    // A heading or a reported course is true: it is turned by the convergence at the boat's
    // own position, not the own boat's, which may lie far off in a wide zone.
    const auto onGrid = [&](double trueBearing) -> std::optional<double> {
        std::optional<GridPosition> here = st.grid;
        if (!here || st.gridGeneration != p.Projector().Generation()) here = p.Projector().Forward(v.Latitude, v.Longitude);
        if (!here) return std::nullopt;
        return trueBearing + here->convergence;
    };
    // The own boat's rule: a current heading (every extra boat's HDT is its gyro), else a
    // current course while the boat makes way (a course reported at a standstill is noise).
    if (const std::optional<double> d = p.TrueDirection(true, HeadingCurrent(index, nowMs), CourseCurrent(index, nowMs)))
        return onGrid(*d);
    // The course made good comes from grid positions: it is a grid bearing already.
    return courses_[index].Bearing();
}

void DrawExtraVessel(CanvasModel& map, ExtraVessel& v, std::optional<double> gridDirectionDegrees,
                     int symbolPenWidth, bool tracking) {
    const double e = v.Easting, n = v.Northing;
    // Track.
    if (tracking && v.HasLastTrackPoint && v.TrackLayerId >= 0) {
        const double s = std::hypot(e - v.LastTrackEasting, n - v.LastTrackNorthing);
        if (s > 0.01 && s < 500.0) {
            map.SetLayerColor(v.TrackLayerId, v.TrackColor);
            map.SetLayerPenWidth(v.TrackLayerId, v.PenWidth);
            map.AddLine(v.LastTrackEasting, v.LastTrackNorthing, e, n, v.TrackLayerId);
        }
    }
    v.LastTrackEasting = e;
    v.LastTrackNorthing = n;
    v.HasLastTrackPoint = true;

    // Symbol.
    if (v.VesselLayerId < 0) return;
    map.DeleteLayerShapes(v.VesselLayerId);
    map.SetLayerColor(v.VesselLayerId, v.Color);
    map.SetLayerPenWidth(v.VesselLayerId, symbolPenWidth);
    const int layer = v.VesselLayerId;
    if (gridDirectionDegrees) {
        const double g = *gridDirectionDegrees * M_PI / 180.0;
        const double bx = e + v.BArrow * std::sin(g), by = n + v.BArrow * std::cos(g);
        const double rx = e + v.LArrow * std::sin(g + M_PI / 2), ry = n + v.LArrow * std::cos(g + M_PI / 2);
        const double lx = e + v.LArrow * std::sin(g - M_PI / 2), ly = n + v.LArrow * std::cos(g - M_PI / 2);
        map.AddLine(e, n, bx, by, layer);
        map.AddLine(e, n, rx, ry, layer);
        map.AddLine(e, n, lx, ly, layer);
        map.AddLine(bx, by, rx, ry, layer);
        map.AddLine(bx, by, lx, ly, layer);
    } else {
        // No direction known: a cross marks the position and points nowhere.
        const double k = v.LArrow * M_SQRT1_2;
        map.AddLine(e - k, n - k, e + k, n + k, layer);
        map.AddLine(e - k, n + k, e + k, n - k, layer);
    }
    const int circles = std::clamp(v.Amount, 0, kMostRangeCircles);
    for (int k = 0; k < circles; ++k) map.AddCircle(e, n, v.Radious + k * v.Interval, layer);
    map.AddText(layer, v.Name, e + v.Radious, n + v.Radious, 0);
}

}  // namespace nvs
