/*
 * Widens a grid spacing by a whole factor so that the extent holds at most maxLines steps.
 */
#include "foundation/GridStep.h"

#include <cmath>

namespace nvs {

double GridStepForPaint(double spacing, double extent, int maxLines) {
    if (!std::isfinite(spacing) || spacing <= 0) return 0.0;
    if (!std::isfinite(extent) || extent <= 0 || maxLines < 1) return spacing;
    const double lines = extent / spacing;
    if (lines <= maxLines) return spacing;
    // 1200 lines against 500 give ceil(2.4) = 3, leaving 400.
    const double factor = std::ceil(lines / maxLines);
    return spacing * factor;
}

}  // namespace nvs
