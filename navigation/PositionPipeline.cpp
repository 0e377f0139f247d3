#include "navigation/PositionPipeline.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "gnss/NmeaSentence.h"
#include "navigation/CourseMadeGood.h"

namespace nvs {

namespace {

bool ReadNumber(std::string_view field, double& out) {
    if (field.empty()) return false;
    const char* first = field.data();
    const char* last = first + field.size();
    if (*first == '+') ++first;
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ReadInt(std::string_view field, int& out) {
    if (field.empty()) return false;
    int v = 0;
    const auto r = std::from_chars(field.data(), field.data() + field.size(), v);
    if (r.ec != std::errc() || r.ptr != field.data() + field.size()) return false;
    out = v;
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "hhmmss" or "hhmmss.sss" as a real time of day (a leap second allowed).
bool ReadTimeOfDay(std::string_view field, int& h, int& m, int& s) {
    if (field.size() < 6) return false;
    for (int i = 0; i < 6; ++i)
        if (!IsDigit(field[static_cast<size_t>(i)])) return false;
    double whole = 0;
    if (!ReadNumber(field, whole) || whole < 0) return false;
    h = (field[0] - '0') * 10 + (field[1] - '0');
    m = (field[2] - '0') * 10 + (field[3] - '0');
    s = (field[4] - '0') * 10 + (field[5] - '0');
    return h < 24 && m < 60 && s <= 60;
}

// "ddmm.mmmm" with its hemisphere; false for an empty field, a wrong hemisphere letter,
// minutes of 60 or more, or a value beyond the pole or the antimeridian.
bool ReadAngle(std::string_view value, std::string_view hemisphere, bool longitude, double& out) {
    if (value.empty() || hemisphere.size() != 1) return false;
    const char hs = hemisphere[0];
    if (longitude ? (hs != 'E' && hs != 'W') : (hs != 'N' && hs != 'S')) return false;
    double raw = 0;
    if (!ReadNumber(value, raw) || raw < 0) return false;
    const double degrees = std::floor(raw / 100.0);
    const double minutes = raw - degrees * 100.0;
    if (minutes >= 60.0) return false;
    double v = degrees + minutes / 60.0;
    if (v > (longitude ? 180.0 : 90.0)) return false;
    out = (hs == 'S' || hs == 'W') ? -v : v;
    return true;
}

// What a receiver can report in a GGA (the NMEA ranges, and the Earth's): a field that is
// present must be a number within them, and the unit fields must say metres. Outside them
// the sentence is not what a receiver measured (a line damaged but with a good checksum, a
// faulty receiver) and is a corrupt line: it gives no fix and changes nothing else.
//   fix quality 0..8 (8: simulation)        satellites 0..99        HDOP 0..99.99
//   altitude -1,000..50,000 m (the highest a receiver works at)
//   geoid separation -200..200 m (the geoid lies within about -107..+86 m of the ellipsoid)
//   age of corrections 0..9,999 s           reference station 0..4095
bool GgaFieldsPlausible(const NmeaFields& f) {
    const auto number = [&](size_t i, double low, double high) {
        if (f[i].empty()) return true;
        double v = 0;
        return ReadNumber(f[i], v) && v >= low && v <= high;
    };
    const auto whole = [&](size_t i, int low, int high) {
        if (f[i].empty()) return true;
        int v = 0;
        return ReadInt(f[i], v) && v >= low && v <= high;
    };
    const auto metres = [&](size_t i) { return f[i].empty() || f[i] == "M"; };
    return whole(6, 0, 8) && whole(7, 0, 99) && number(8, 0.0, 99.99) && number(9, -1000.0, 50000.0) && metres(10) &&
           number(11, -200.0, 200.0) && metres(12) && number(13, 0.0, 9999.0) && whole(14, 0, 4095);
}

}  // namespace

std::string PositionPipeline::Talker(const std::string& name) {
    auto ok = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (name.size() < 2 || !ok(name[0]) || !ok(name[1])) return "GP";
    std::string t = name.substr(0, 2);
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}

void PositionPipeline::AppendDegreesMinutes(std::string& out, double absoluteDegrees, bool longitude) {
    // Whole micro-minutes first, then the carry into the degrees.
    const long long micro = std::llround(std::fabs(absoluteDegrees) * 60.0 * 1e6);
    const long long degrees = micro / 60000000LL;
    const long long rest = micro % 60000000LL;
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, longitude ? "%03lld%02lld.%06lld" : "%02lld%02lld.%06lld", degrees,
                                rest / 1000000LL, rest % 1000000LL);
    out.append(buf, static_cast<size_t>(n));
}

std::string PositionPipeline::HundredthsTime(std::string_view field) {
    std::string t(field.substr(0, 6));
    t.push_back('.');
    // The digits after the point, as many as there are up to two, padded with zeros: a fix of
    // 100009.805 is stamped 100009.80, the stamp never later than the position it goes with.
    const size_t point = field.find('.');
    for (size_t k = 1; k <= 2; ++k) {
        const size_t i = point == std::string_view::npos ? std::string_view::npos : point + k;
        t.push_back(i < field.size() && IsDigit(field[i]) ? field[i] : '0');
    }
    return t;
}

void PositionPipeline::BuildSensorGga(std::string& out, std::string_view talker, std::string_view time,
                                      double latitude, double longitude, int fixQuality) {
    out.clear();
    out.push_back('$');
    out.append(talker);
    out.append("GGA,");
    out.append(time);
    out.push_back(',');
    AppendDegreesMinutes(out, latitude, false);
    out.append(latitude < 0 ? ",S," : ",N,");
    AppendDegreesMinutes(out, longitude, true);
    out.append(longitude >= 0 ? ",E," : ",W,");
    char q[16];
    const int n = std::snprintf(q, sizeof q, "%d", fixQuality);
    out.append(q, static_cast<size_t>(n));
    out.append(",00,0.0,0.0,M,0.0,M,,");
    unsigned sum = 0;
    for (size_t i = 1; i < out.size(); ++i) sum ^= static_cast<unsigned char>(out[i]);
    static const char* hex = "0123456789ABCDEF";
    out.push_back('*');
    out.push_back(hex[(sum >> 4) & 15]);
    out.push_back(hex[sum & 15]);
}

std::optional<double> PositionPipeline::TrueDirection(bool useGyro, bool headingCurrent, bool courseCurrent) const {
    if (useGyro && state_.hasHeading && headingCurrent) return state_.heading;
    // "Moves" as for the extra boats' reported courses: about half a knot over ground.
    if (state_.hasCourse && courseCurrent && state_.speedKnots * 1852.0 / 3600.0 >= CourseMadeGood::kMinSpeed)
        return state_.course;
    return std::nullopt;
}

std::optional<double> PositionPipeline::GridHeading(bool useGyro, bool headingCurrent, bool courseCurrent,
                                                    double convergence) const {
    const std::optional<double> d = TrueDirection(useGyro, headingCurrent, courseCurrent);
    if (!d) return std::nullopt;
    return *d + convergence;
}

const std::optional<GridPosition>& PositionPipeline::CurrentGrid() {
    if (!state_.fixValid) {
        static const std::optional<GridPosition> none;
        return none;
    }
    if (state_.gridGeneration != projector_.Generation()) {
        state_.grid = projector_.Forward(state_.latitude, state_.longitude);
        state_.gridGeneration = projector_.Generation();
    }
    return state_.grid;
}

void PositionPipeline::HandleLine(std::string_view line, const PipelineSettings& settings, LineResult& out) {
    out.kind = LineResult::Kind::Other;
    out.forwardLine = false;
    out.courseRead = false;
    out.sensorCount = 0;
    if (line.size() < 7 || line[0] != '$') return;
    // A corrupted sentence says nothing reliable; an absent checksum is accepted.
    if (NmeaSentence::CheckChecksum(line) == NmeaChecksum::Invalid) return;
    const std::string_view body = NmeaSentence::Body(line);
    const std::string_view tag = NmeaSentence::Tag(body);
    if (tag == "GGA") {
        HandleGga(body, settings, out);
        return;
    }
    NmeaFields f;
    if (tag == "HDT") {
        f.Split(body);
        double h = 0;
        if (ReadNumber(f[1], h) && h >= 0 && h <= 360) {
            state_.heading = h;
            state_.hasHeading = true;
            out.kind = LineResult::Kind::Heading;
        }
    } else if (tag == "RMC" || tag == "VTG") {
        f.Split(body);
        const bool rmc = tag == "RMC";
        // An empty speed field means standing still; a negative one is impossible and kept out.
        double speed = 0;
        const std::string_view sf = rmc ? f[7] : f[5];
        if (!sf.empty() && !ReadNumber(sf, speed)) return;
        if (speed >= 0) state_.speedKnots = speed;
        double course = 0;
        if (ReadNumber(rmc ? f[8] : f[1], course) && course >= 0 && course <= 360) {
            state_.course = course;
            state_.hasCourse = true;
            out.courseRead = true;
        }
        out.kind = LineResult::Kind::Speed;
    }
}

void PositionPipeline::HandleGga(std::string_view body, const PipelineSettings& settings, LineResult& out) {
    NmeaFields f;
    f.Split(body);
    if (!GgaFieldsPlausible(f)) {
        state_.fixValid = false;
        out.kind = LineResult::Kind::NoFix;
        return;
    }
    int h = 0, m = 0, s = 0;
    const bool timeOk = ReadTimeOfDay(f[1], h, m, s);
    if (timeOk) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
        state_.ggaTimeText = buf;
    }
    int quality = 0;
    const bool hasQuality = ReadInt(f[6], quality);
    if (hasQuality) state_.fixQuality = quality;
    int sats = 0;
    if (ReadInt(f[7], sats)) state_.satellites = sats;
    double lat = 0, lon = 0;
    const bool position = ReadAngle(f[2], f[3], false, lat) && ReadAngle(f[4], f[5], true, lon);
    double altitude = 0, separation = 0;
    const bool hasAltitude = ReadNumber(f[9], altitude);
    const bool hasSeparation = ReadNumber(f[11], separation);

    if (!(timeOk && position && hasQuality && quality >= 1)) {
        state_.fixValid = false;
        out.kind = LineResult::Kind::NoFix;
        return;
    }
    state_.fixValid = true;
    ++state_.validFixes;
    if (quality == 4 && hasAltitude) {
        state_.hasRtk = true;
        state_.rtkAntennaElevation = hasSeparation ? altitude + separation : altitude;
        state_.rtkTide = state_.rtkAntennaElevation - settings.antennaHeight;
    }
    const bool moved = lat != state_.latitude || lon != state_.longitude ||
                       state_.gridGeneration != projector_.Generation() || !state_.grid;
    state_.latitude = lat;
    state_.longitude = lon;
    if (hasAltitude) state_.altitude = altitude;
    // The datum shift runs only when the position (or the parameters) changed.
    if (moved) {
        state_.grid = projector_.Forward(lat, lon);
        state_.gridGeneration = projector_.Generation();
    }
    out.kind = LineResult::Kind::Fix;
    out.forwardLine = settings.forwardEnabled && (settings.forwardTarget == -1 || settings.forwardTarget == 0);

    const std::vector<VesselSensor>* sensors = settings.sensors;
    if (!sensors || sensors->empty() || !state_.grid) return;
    // Points are placed along the boat's direction: without one nothing can be placed.
    const std::optional<double> heading = GridHeading(settings.useGyro, settings.headingCurrent,
                                                      settings.courseCurrent, state_.grid->convergence);
    if (!heading) return;
    const double g = *heading * M_PI / 180.0;
    const double sg = std::sin(g), cg = std::cos(g);
    const std::string time = HundredthsTime(f[1]);
    for (size_t i = 0; i < sensors->size(); ++i) {
        if (settings.sensorWanted && (i >= settings.sensorWanted->size() || !(*settings.sensorWanted)[i])) continue;
        const VesselSensor& p = (*sensors)[i];
        const double e = state_.grid->easting + p.OffsetY * sg + p.OffsetX * cg;
        const double n = state_.grid->northing + p.OffsetY * cg - p.OffsetX * sg;
        const auto ll = projector_.Inverse(e, n);
        if (!ll) continue;
        if (out.sensorSentences.size() <= out.sensorCount) out.sensorSentences.emplace_back();
        SensorSentence& ss = out.sensorSentences[out.sensorCount++];
        ss.index = i;
        ss.forward = settings.forwardEnabled &&
                     (settings.forwardTarget == -1 || settings.forwardTarget == static_cast<int>(i) + 1);
        talkerScratch_ = Talker(p.Name);
        BuildSensorGga(ss.sentence, talkerScratch_, time, ll->first, ll->second, quality);
    }
}

}  // namespace nvs
