#pragma once
// Drawing text shaped like a survey's: lines of random coordinates in the projected range,
// whole lines until at least `bytes`, the same for the same seed.
#include <cstdio>
#include <random>
#include <string>

namespace nvs::test {

inline std::string SurveyLikeText(std::size_t bytes, unsigned seed) {
    std::string text;
    std::mt19937 rng(seed);
    char line[128];
    while (text.size() < bytes) {
        std::snprintf(line, sizeof line, "LINE %.3f %.3f %.3f %.3f %u 255 2\n", 500000 + (rng() % 500000) / 100.0,
                      4500000 + (rng() % 500000) / 100.0, 500000 + (rng() % 500000) / 100.0,
                      4500000 + (rng() % 500000) / 100.0, static_cast<unsigned>(rng() % 4));
        text += line;
    }
    return text;
}

}  // namespace nvs::test
