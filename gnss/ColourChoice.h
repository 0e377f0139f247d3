#pragma once
// A drop-down list of colours that stores the chosen colour as its Windows value 0x00BBGGRR,
// the form the settings file keeps. A stored value that is not one of the sixteen named
// colours is added as a "Custom" item, so reading and writing back never changes it.
#include <QComboBox>

namespace nvs {

void FillColourChoices(QComboBox* box);
// Chooses the item of that value (adding a "Custom" item when none matches).
void SetColourChoice(QComboBox* box, unsigned value);
// The chosen colour; 0 when nothing is chosen.
unsigned ColourChoice(const QComboBox* box);

}  // namespace nvs
