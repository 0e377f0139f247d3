#pragma once
// The program's drawings name Windows fonts; these map them to the Debian fonts of the same
// metrics (fonts-liberation, fonts-dejavu):
//   Arial -> Liberation Sans, Arial Black -> Liberation Sans Bold,
//   Tahoma -> DejaVu Sans, Consolas -> DejaVu Sans Mono.
// Point sizes are meant at 96 DPI, so a font is made with the pixel size a 96 DPI screen gives.
#include <QFont>
#include <QString>

namespace nvs {

// The family to use for a font name (unknown names are returned unchanged).
QString MappedFontFamily(const QString& windowsName);
// A font for a Windows name and point size: mapped family, pixel size pointSize * 96 / 72,
// bold for Arial Black or when asked.
QFont WindowsFont(const QString& windowsName, int pointSize, bool bold = false);
// Registers the mappings with Qt, so a family name set elsewhere resolves the same way.
void InstallFontSubstitutions();

}  // namespace nvs
