#pragma once
#include <string>

namespace nvs {

// A text style of the canvas; entry 0 is "Arial" 10 plain.
struct TNTextStyle {
    std::string FontName = "Arial";
    int Size = 10;
    bool Bold = false;
    bool Italic = false;
};

}  // namespace nvs
