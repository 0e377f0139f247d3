/*
 * Fills and reads a colour list whose items carry the colour number as item data; swatch and name
 * are only for show. FillColourChoices comes first because it clears the box, then SetColourChoice
 * finds or adds a value and ColourChoice reads it back.
 */
#include "gnss/ColourChoice.h"

#include <QColor>
#include <QPixmap>

namespace nvs {
namespace {
struct NamedColour {
    const char* name;
    unsigned value;
};
constexpr NamedColour kColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},   {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},   {"White", 0xFFFFFF},
};

QIcon Swatch(unsigned value) {
    QPixmap p(16, 12);
    // Red is the low byte: 0x0000FF becomes QColor(255, 0, 0).
    p.fill(QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
    return QIcon(p);
}
}  // namespace

void FillColourChoices(QComboBox* box) {
    box->clear();
    for (const NamedColour& c : kColours) box->addItem(Swatch(c.value), QString::fromLatin1(c.name), c.value);
}

void SetColourChoice(QComboBox* box, unsigned value) {
    int index = box->findData(value);
    if (index < 0) {
        // An earlier "Custom" item stays in the list until the box is filled again.
        box->addItem(Swatch(value), QStringLiteral("Custom"), value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

unsigned ColourChoice(const QComboBox* box) {
    if (box->currentIndex() < 0) return 0;
    return box->currentData().toUInt();
}

}  // namespace nvs
