#pragma once
// Boat positions held in whole micro-minutes, so a sentence's text and the degrees given to
// PROJ are the same number; the receiver's sentences made from them; and PROJ's grid position
// of each spot with the grid bearing of a step true north, east and south from it, worked out
// before anything is sent to the program.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/PtyPort.h"
#include "support/SymbolLines.h"
#include "support/TestSupport.h"
#include "support/TmGridPeer.h"

namespace nvs::test {

struct Spot {
    long long latMicro = 0, lonMicro = 0;
    double Lat() const { return static_cast<double>(latMicro) / 60e6; }
    double Lon() const { return static_cast<double>(lonMicro) / 60e6; }
};

inline std::string MicroMinutes(long long micro, bool longitude) {
    char buf[32];
    std::snprintf(buf, sizeof buf, longitude ? "%03lld%02lld.%06lld" : "%02lld%02lld.%06lld", micro / 60000000,
                  micro / 1000000 % 60, micro % 1000000);
    return buf;
}

inline std::string SpotGga(const std::string& time, const Spot& s) {
    return WithChecksum("GPGGA," + time + "," + MicroMinutes(s.latMicro, false) + ",N," + MicroMinutes(s.lonMicro, true) +
                        ",E,4,12,0.8,12.0,M,36.8,M,1.0,0001");
}

inline std::string SpotRmc(const std::string& time, const Spot& s, double knots, double course) {
    char tail[64];
    std::snprintf(tail, sizeof tail, ",E,%.1f,%.1f,141226,,,A", knots, course);
    return WithChecksum("GPRMC," + time + ",A," + MicroMinutes(s.latMicro, false) + ",N," +
                        MicroMinutes(s.lonMicro, true) + tail);
}

inline std::string SpotHdt(double heading) {
    char body[32];
    std::snprintf(body, sizeof body, "HEHDT,%.1f,T", heading);
    return WithChecksum(body);
}

// Directions a boat may have: true north, east, south, or none.
enum class Dir { None, North, East, South };

struct Expected {
    double easting = 0, northing = 0;
    std::map<Dir, double> bearing;  // grid bearing of each true direction
};

// PROJ's grid position of each spot on the meridian-27 Transverse Mercator grid, and the grid
// bearing of a short step along the meridian or the parallel from it. Empty when PROJ fails.
inline std::vector<Expected> PeerExpected(const std::vector<Spot>& spots) {
    std::vector<Spot> points;
    for (const Spot& s : spots) {
        points.push_back(s);
        points.push_back({s.latMicro + 6000, s.lonMicro});  // north
        points.push_back({s.latMicro, s.lonMicro + 6000});  // east
        points.push_back({s.latMicro - 6000, s.lonMicro});  // south
    }
    const auto grid = PeerTmGrid(points, 27);
    std::vector<Expected> out;
    if (grid.size() != points.size()) return out;
    for (size_t i = 0; i < spots.size(); ++i) {
        const auto& a = grid[4 * i];
        Expected e;
        e.easting = a.first;
        e.northing = a.second;
        const Dir dirs[] = {Dir::North, Dir::East, Dir::South};
        for (int k = 0; k < 3; ++k) {
            const auto& b = grid[4 * i + 1 + static_cast<size_t>(k)];
            e.bearing[dirs[k]] = LineBearing(a.first, a.second, b.first, b.second);
        }
        out.push_back(e);
    }
    return out;
}

}  // namespace nvs::test
