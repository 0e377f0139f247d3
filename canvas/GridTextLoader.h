#pragma once
// x, y, z grid text: one triple per line, separated by blanks, tabs or commas; further columns
// are ignored; empty lines and lines starting "#" or ";" are skipped, and so are lines without
// three finite numbers. A triple with an x, y or z beyond the map's limit of coordinates
// (MapLimits::kMaxCoordinate) is skipped and counted. Free of the canvas and of Qt so it can
// be fuzzed; LoadXyzGrid puts the result on the canvas.
#include <string_view>
#include <vector>

namespace nvs {

struct GridTriple {
    double x = 0, y = 0, z = 0;
    long long line = 0;  // of the text, from 1
};

struct GridText {
    std::vector<GridTriple> triples;
    long long beyondMap = 0;        // triples skipped for the map's limit
    long long firstBeyondLine = 0;  // the line of the first
    double zMin = 1e30, zMax = -1e30;
    // Whether the points lie on a regular lattice, and its spacing.
    bool grid = false;
    double dx = 0, dy = 0;
};

class GridTextLoader {
public:
    static GridText Parse(std::string_view text);
    // The lattice test on a sample of the first 1000 points (needs at least 11): smallest
    // spacings among near neighbours, then at least 80 % of differences whole multiples of them.
    static bool DetectGrid(const std::vector<GridTriple>& t, double& dx, double& dy);
};

}  // namespace nvs
