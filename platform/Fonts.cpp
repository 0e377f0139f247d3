/*
 * Turns Windows font names into installed families, either directly when a font is made or through
 * Qt's substitution table, ignoring case in the direct lookup.
 */
#include "platform/Fonts.h"

#include <cmath>

namespace nvs {
namespace {
bool Same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
}  // namespace

QString MappedFontFamily(const QString& windowsName) {
    const QString n = windowsName.trimmed();
    if (Same(n, "Arial") || Same(n, "Arial Black")) return QStringLiteral("Liberation Sans");
    if (Same(n, "Tahoma")) return QStringLiteral("DejaVu Sans");
    if (Same(n, "Consolas")) return QStringLiteral("DejaVu Sans Mono");
    return n;
}

QFont WindowsFont(const QString& windowsName, int pointSize, bool bold) {
    QFont font(MappedFontFamily(windowsName));
    // 9 points become 12 pixels, and 10 points 13.33, rounded to 13. Qt refuses a pixel size of
    // zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0))));
    // The mapped family no longer tells Arial Black from Arial, so the weight is taken from the
    // original name.
    font.setBold(bold || Same(windowsName.trimmed(), "Arial Black"));
    return font;
}

void InstallFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"));
}

}  // namespace nvs
