#pragma once
// The program's windows in their creation order, with their instance pointers and which
// of them appear at once (the navigation settings and battery windows).
#include <vector>

#include "foundation/Startup.h"

namespace nvs {

std::vector<WindowCreator> ProgramWindows();

}  // namespace nvs
