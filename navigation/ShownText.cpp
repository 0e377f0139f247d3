/*
 * Cuts first and then replaces, with the ellipsis counted inside the limit: "abcdef" at 4
 * characters gives "abc" and the ellipsis.
 */
#include "navigation/ShownText.h"

namespace nvs {

QString ShownText(const QString& raw, int maxChars) {
    if (maxChars < 1) return QString();
    const bool cut = raw.size() > maxChars;
    QString out = cut ? raw.left(maxChars - 1) : raw;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Other_NotAssigned)
            c = QLatin1Char('.');
    if (cut) out += QChar(0x2026);
    return out;
}

}  // namespace nvs
