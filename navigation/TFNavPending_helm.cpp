/*
 * Takes an extra vessel by reference and leaves its fields unchanged.
 */
#include "foundation/ExtraVessel.h"
#include "navigation/TFNav.h"

void TFNav::ProjectExtraVessel(nvs::ExtraVessel& vessel) { (void)vessel; }
