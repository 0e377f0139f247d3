#include "foundation/ExtraVessel.h"
#include "navigation/TFNav.h"

void TFNav::CloneCanvasToHelm(bool keepHelmView) { (void)keepHelmView; }
void TFNav::ProjectExtraVessel(nvs::ExtraVessel& vessel) { (void)vessel; }
