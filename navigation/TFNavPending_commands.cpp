/*
 * Gives the main window's menu, toolbar and selection clicks empty bodies, so a call returns at
 * once and leaves the canvas, the track and a running survey as they were.
 */
#include "navigation/TFNav.h"

void TFNav::New1Click() {}
void TFNav::Open1Click() {}
void TFNav::SaveAs1Click() {}
void TFNav::Import1Click() {}
void TFNav::Export1Click() {}
void TFNav::English1Click() {}
void TFNav::Turkish1Click() {}
void TFNav::TranslationEditor1Click() {}
void TFNav::HelsmanWindow1Click() {}
void TFNav::tbFixedClick() {}
void TFNav::tbFloatClick() {}
void TFNav::tbAutoClick() {}
void TFNav::bSelectTracksClick() {}
void TFNav::bDelSelectedClick() {}
void TFNav::bFollowVesselClick() {}
void TFNav::ToolButton13Click() {}
void TFNav::ToolButton11Click() {}
void TFNav::btEventAddClick() {}
void TFNav::btEventResetClick() {}
void TFNav::bMouseSelectClick() {}
void TFNav::Deletetracksselected1Click() {}
// Reads no state, so it may be called whether or not a selection is pending.
void TFNav::CancelPendingSelection() {}
