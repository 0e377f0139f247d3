// Handlers of the helmsman view that the map's context menu and the project copy call.
#include "navigation/TFNav.h"

void TFNav::DrawHelmRunlineCorridor() {}
void TFNav::HelmsmanWindowToggleClick() {}
void TFNav::SelectRunlineHereClick() {}
