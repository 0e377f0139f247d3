/*
 * Fills a combo box with colour swatches and keeps each entry's value in its item data, with the
 * custom entry last. A user's choice arrives in two steps: the index change records the entry left
 * behind, then OnActivated uses that record to start or undo the colour dialog. Selections made
 * from code run with signals blocked, so they skip both steps and must update current_ themselves.
 */
#include "tools/ColorBox.h"

#include <QColorDialog>
#include <QPixmap>

namespace {
struct NamedColor {
    const char* name;
    unsigned value;  // 0x00BBGGRR
};
const NamedColor kColors[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080},   {"Green", 0x008000},      {"Olive", 0x008080},
    {"Navy", 0x800000},    {"Purple", 0x800080},   {"Teal", 0x808000},       {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},      {"Lime", 0x00FF00},       {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF},  {"Aqua", 0xFFFF00},       {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
};
constexpr int kColorRole = Qt::UserRole + 1;
}  // namespace

ColorBox::ColorBox(QWidget* parent) : QComboBox(parent) {
    for (const NamedColor& c : kColors) {
        QPixmap swatch(12, 12);
        swatch.fill(ToQColor(c.value));
        addItem(QIcon(swatch), QString::fromLatin1(c.name));
        setItemData(count() - 1, c.value, kColorRole);
    }
    // Taken before the entry is added, so it is the custom entry's index and also the number of
    // named colours that SetSelected searches.
    customIndex_ = count();
    addItem(QStringLiteral("Custom..."));
    setItemData(customIndex_, 0u, kColorRole);
    // Adding the first item already made it current, and the handler below is not connected yet,
    // so the starting index is copied by hand.
    current_ = currentIndex();
    // A choice by the user changes the entry before it is reported as activated.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        changedFrom_ = current_;
        current_ = index;
    });
    connect(this, &QComboBox::activated, this, &ColorBox::OnActivated);
}

// Red is in the lowest byte: 0xF0CAA6 becomes red 0xA6, green 0xCA, blue 0xF0.
QColor ColorBox::ToQColor(unsigned color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

unsigned ColorBox::FromQColor(const QColor& color) {
    return static_cast<unsigned>(color.red()) | (static_cast<unsigned>(color.green()) << 8) |
           (static_cast<unsigned>(color.blue()) << 16);
}

unsigned ColorBox::Selected() const { return currentData(kColorRole).toUInt(); }

void ColorBox::SetSelected(unsigned color) {
    // Drops the top byte, so a value with flags there can still match a named colour.
    color &= 0xFFFFFF;
    QSignalBlocker block(this);
    for (int i = 0; i < customIndex_; ++i) {
        if (itemData(i, kColorRole).toUInt() == color) {
            setCurrentIndex(i);
            current_ = i;
            return;
        }
    }
    QPixmap swatch(12, 12);
    swatch.fill(ToQColor(color));
    setItemIcon(customIndex_, QIcon(swatch));
    setItemData(customIndex_, color, kColorRole);
    setCurrentIndex(customIndex_);
    current_ = customIndex_;
}

void ColorBox::Choose(unsigned color) {
    SetSelected(color);
    emit Changed();
}

void ColorBox::OnActivated(int index) {
    // Choosing the entry already shown changes no index, so changedFrom_ is -1 and the entry
    // counts as its own predecessor. Choosing the custom entry again thus opens the dialog on its
    // present colour.
    const int before = changedFrom_ >= 0 ? changedFrom_ : index;
    // Cleared at once, so that a later choice without an index change does not pick up this one's
    // predecessor.
    changedFrom_ = -1;
    if (index == customIndex_) {
        // The dialog starts from the colour shown until now, not from the custom entry's.
        const unsigned shown = itemData(before, kColorRole).toUInt();
        const QColor picked = QColorDialog::getColor(ToQColor(shown), this);
        if (!picked.isValid()) {
            // Cancelled: the entry and the colour of before, and no change reported.
            QSignalBlocker block(this);
            setCurrentIndex(before);
            current_ = before;
            return;
        }
        // A picked colour that equals a named one selects that name: pure red ends on "Red", and
        // the custom entry keeps its old value.
        SetSelected(FromQColor(picked));
    }
    emit Changed();
}
