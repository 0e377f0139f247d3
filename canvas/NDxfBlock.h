#pragma once
// One block definition of the latest DXF import: its name, base point and line shapes. The
// lines are owned by the block and never drawn themselves; INSERTs place copies of them.
#include <memory>
#include <string>
#include <vector>

#include "canvas/NLine.h"

namespace nvs {

struct TNDxfBlock {
    std::string Name;
    double BaseX = 0.0, BaseY = 0.0;
    std::vector<std::unique_ptr<TNLine>> Lines;
};

}  // namespace nvs
