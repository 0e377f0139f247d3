#pragma once
// Grid positions by PROJ's cct, as the independent peer of the program-level tests: WGS-84
// points on a Transverse Mercator meridian with scale 0.9996 and false easting 500000.
#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/GeodesyPeer.h"

namespace nvs::test {

// (easting, northing) of each point, in order, to 0.1 mm. Points: anything with Lat() and
// Lon() in degrees. Empty, with the failure added to the test, when cct fails or does not
// answer every point.
template <class Points>
std::vector<std::pair<double, double>> PeerTmGrid(const Points& points, int centralMeridian) {
    std::string in;
    for (const auto& p : points) {
        char line[96];
        std::snprintf(line, sizeof line, "%.12f %.12f 0 0\n", p.Lon(), p.Lat());
        in += line;
    }
    const auto peer = RunCct(QStringLiteral("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                                            "+step +proj=tmerc +lat_0=0 +lon_0=%1 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84")
                                 .arg(centralMeridian),
                             in, 4);
    std::vector<std::pair<double, double>> grid;
    EXPECT_TRUE(peer.ok) << peer.error.toStdString();
    EXPECT_EQ(peer.rows.size(), points.size());
    if (!peer.ok || peer.rows.size() != points.size()) return grid;
    for (const auto& r : peer.rows) grid.emplace_back(r.at(0), r.at(1));
    return grid;
}

}  // namespace nvs::test
