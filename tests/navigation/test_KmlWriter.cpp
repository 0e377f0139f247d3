// The KML document of the map: the same text whether the coordinates are converted on one
// thread or several, and shapes whose coordinates do not convert left out without
// disturbing the ones after them.
#include <gtest/gtest.h>

#include <string>

#include "canvas/CanvasModel.h"
#include "navigation/KmlWriter.h"

namespace {

// A plain stand-in conversion: metres to degrees around (41, 29); points east of 900 m fail.
bool ToGeodetic(double e, double n, double& lat, double& lon) {
    if (e > 900) return false;
    lat = 41 + n * 1e-5;
    lon = 29 + e * 1e-5;
    return true;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(KmlWriter, WritesTheSameDocumentOnOneThreadOrMany) {
    nvs::CanvasModel map;
    const int track = map.AddLayer("track_fix");
    double x = 0, y = 0;
    for (int i = 1; i < 120'000; ++i) {
        const double nx = (i * 7) % 1000, ny = i * 0.01;  // every seventh segment or so ends past 900 m
        map.AddLine(x, y, nx, ny, track);
        x = nx;
        y = ny;
    }
    map.AddPoint(10, 10, track);
    map.AddPoint(950, 10, track);  // does not convert
    map.AddText(0, "after <the> & \"failures\"\x01", 20, 20, 0);
    map.AddValueLabel(30, 30, 12.5);
    const nvs::KmlWriter::Result one = nvs::KmlWriter::Build(map, "a&b.kml", ToGeodetic, 40, 40, false);
    const nvs::KmlWriter::Result many = nvs::KmlWriter::Build(map, "a&b.kml", ToGeodetic, 40, 40, true);
    EXPECT_EQ(one.text, many.text);
    EXPECT_EQ(one.tracks, many.tracks);
    EXPECT_EQ(one.skipped, many.skipped);
    // Every segment with an end past 900 m is left out; the rest are counted once each.
    int expectedSegments = 0;
    double px = 0;
    for (int i = 1; i < 120'000; ++i) {
        const double nx = (i * 7) % 1000;
        if (px <= 900 && nx <= 900) ++expectedSegments;
        px = nx;
    }
    EXPECT_EQ(Count(one.text, "<LineString>"), expectedSegments);
    EXPECT_EQ(one.tracks, expectedSegments + 1);
    EXPECT_EQ(one.skipped, 120'000 - 1 - expectedSegments + 1);
    EXPECT_NE(one.text.find("<name>Point_" + std::to_string(expectedSegments) + "</name>"), std::string::npos);
    // What follows the failures still lands on its own coordinates, escaped.
    EXPECT_NE(one.text.find("<name>after &lt;the&gt; &amp; &quot;failures&quot; </name>\r\n<styleUrl>#pointStyle</styleUrl>\r\n"
                            "<Point>\r\n<coordinates>29.00020000,41.00020000,0</coordinates>"),
              std::string::npos);
    EXPECT_NE(one.text.find("<name>12.50m</name>\r\n<styleUrl>#depthStyle</styleUrl>\r\n<Point>\r\n"
                            "<coordinates>29.00030000,41.00030000,0</coordinates>"),
              std::string::npos);
    EXPECT_NE(one.text.find("<name>Vessel</name>"), std::string::npos);
    EXPECT_NE(one.text.find("<name>a&amp;b.kml</name>"), std::string::npos);
    EXPECT_EQ(one.text.substr(0, 3), "\xEF\xBB\xBF");
    const std::string tail = "</Document>\r\n</kml>\r\n";
    EXPECT_EQ(one.text.substr(one.text.size() - tail.size()), tail);
}

}  // namespace
