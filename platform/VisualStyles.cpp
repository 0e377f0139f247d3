/*
 * Keeps a fixed table of looks and puts one of them on the running application as a Qt widget
 * style, a palette and a style sheet. A name is looked up without regard to ASCII case; a hit sets
 * the three parts in that order, a miss reports an error and falls back to the default look. The
 * style in use at the first apply call is remembered, so that look can be built again later. The
 * remembered style and the name now in force are file-level state, with no locking around them.
 */
#include "platform/VisualStyles.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "platform/MessageSink.h"

namespace nvs {
namespace {

// One row of the table. The colours carry no alpha byte: QColor built from a QRgb ignores it and
// comes out opaque, so 0x2B2B2B is a solid grey of 43, 43, 43.
struct StyleEntry {
    const char* name;
    const char* qtStyle;
    unsigned window;     // window and button face, 0xRRGGBB
    unsigned base;       // edits and lists
    unsigned text;       // text on both
    unsigned highlight;  // selection
    const char* sheet;
};

// Colours chosen after each style's look: the dark styles get dark faces and light text.
// The tablet looks make push buttons finger-sized. Only push buttons: a minimum height on
// every button would also stretch the small arrow steppers and check boxes, which the small
// fixed-size tool windows cannot hold, so their drop-downs and fields were crushed.
constexpr StyleEntry kStyles[] = {
    {"Amakrits", "Fusion", 0x2B2B2B, 0x1E1E1E, 0xE0E0E0, 0xC0392B, ""},
    {"Amethyst Kamri", "Fusion", 0xE6E0EC, 0xFFFFFF, 0x202020, 0x8E6BB0, ""},
    {"Aqua Graphite", "Fusion", 0x3A3F44, 0x2E3236, 0xE8E8E8, 0x4AA3DF, ""},
    {"Aqua Light Slate", "Fusion", 0xDCE3EA, 0xFFFFFF, 0x1C1C1C, 0x3E8EDE, ""},
    {"Auric", "Fusion", 0x33302A, 0x26241F, 0xF0E6C8, 0xC9A227, ""},
    {"Carbon", "Fusion", 0x262626, 0x1A1A1A, 0xDADADA, 0x5A8DEE, ""},
    {"Charcoal Dark Slate", "Fusion", 0x2F3136, 0x232428, 0xDCDDDE, 0x5865F2, ""},
    {"Cobalt XEMedia", "Fusion", 0x1F2A44, 0x17203A, 0xE2E8F5, 0x3D6FD1, ""},
    {"Cyan Dusk", "Fusion", 0x23343A, 0x1A282D, 0xD8ECEF, 0x1FA8C0, ""},
    {"Cyan Night", "Fusion", 0x15252B, 0x0E1B20, 0xCFE7EC, 0x17B3CF, ""},
    {"Emerald Light Slate", "Fusion", 0xDDE7E1, 0xFFFFFF, 0x1C1C1C, 0x2E9E5B, ""},
    {"Glossy", "Fusion", 0x303030, 0x202020, 0xF0F0F0, 0x3C8DDE, ""},
    {"Glow", "Fusion", 0x24262B, 0x1B1C20, 0xE6E6E6, 0xF28C28, ""},
    {"Golden Graphite", "Fusion", 0x3B3A36, 0x2D2C29, 0xEDE6D3, 0xD4A017, ""},
    {"Iceberg Classico", "Fusion", 0xE4EBF2, 0xFFFFFF, 0x1A1A1A, 0x5B8FC9, ""},
    {"Lavender Classico", "Fusion", 0xE8E4F0, 0xFFFFFF, 0x1A1A1A, 0x7C68B5, ""},
    {"Light", "Fusion", 0xF0F0F0, 0xFFFFFF, 0x000000, 0x0078D7, ""},
    {"Luna", "Fusion", 0xECE9D8, 0xFFFFFF, 0x000000, 0x316AC5, ""},
    {"Obsidian", "Fusion", 0x1E1F22, 0x141518, 0xD6D6D6, 0x6C7A89, ""},
    {"Onyx Blue", "Fusion", 0x1C2430, 0x141A23, 0xD9E1EA, 0x2F80ED, ""},
    {"Ruby Graphite", "Fusion", 0x3A3638, 0x2C292A, 0xEDE3E5, 0xB0263B, ""},
    {"Sapphire Kamri", "Fusion", 0xDDE4F0, 0xFFFFFF, 0x1A1A1A, 0x2A5DB0, ""},
    {"Silver", "Fusion", 0xE1E1E1, 0xFFFFFF, 0x000000, 0x7A7A7A, ""},
    {"Sky", "Fusion", 0xDDEBF7, 0xFFFFFF, 0x10202E, 0x3399FF, ""},
    {"Slate Classico", "Fusion", 0xD9DEE3, 0xF7F9FA, 0x1A1A1A, 0x5A6E82, ""},
    {"Smokey Quartz Kamri", "Fusion", 0xE3DEDA, 0xFFFFFF, 0x1A1A1A, 0x8A7262, ""},
    {"Tablet Dark", "Fusion", 0x2D2D30, 0x1E1E1E, 0xF1F1F1, 0x007ACC,
     "QPushButton { min-height: 28px; }"},
    {"Tablet Light", "Fusion", 0xF5F5F5, 0xFFFFFF, 0x000000, 0x007ACC,
     "QPushButton { min-height: 28px; }"},
    {"Turquoise Gray", "Fusion", 0x3C4245, 0x2F3437, 0xE8EEEF, 0x1ABC9C, ""},
    {"Windows10", "Fusion", 0xF0F0F0, 0xFFFFFF, 0x000000, 0x0078D7, ""},
    {"Windows10 Blue", "Fusion", 0xDCE9F7, 0xFFFFFF, 0x000000, 0x0063B1, ""},
    {"Windows10 Dark", "Fusion", 0x2B2B2B, 0x1F1F1F, 0xFFFFFF, 0x0078D7, ""},
    {"Windows10 Green", "Fusion", 0xDFF0E3, 0xFFFFFF, 0x000000, 0x107C10, ""},
    {"Windows10 Purple", "Fusion", 0xE9E1F2, 0xFFFFFF, 0x000000, 0x744DA9, ""},
    {"Windows10 SlateGray", "Fusion", 0xDDE1E5, 0xFFFFFF, 0x000000, 0x515C6B, ""},
};

// Holds the table's spelling, not the caller's: applying "light" leaves "Light" here.
QString g_current;
// Factory name of the style found before the first change; once filled it is not written again.
QString g_initialStyle;

// Folds A to Z only, by adding 32 ('L' 76 becomes 'l' 108), so the result does not depend on the
// locale; characters from 128 up must match exactly. The length test first keeps b[i] in range.
bool SameAscii(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x.unicode() < 128) x = QChar(QLatin1Char(x.toLatin1() >= 'A' && x.toLatin1() <= 'Z'
                                                         ? char(x.toLatin1() + 32) : x.toLatin1()));
        if (y.unicode() < 128) y = QChar(QLatin1Char(y.toLatin1() >= 'A' && y.toLatin1() <= 'Z'
                                                         ? char(y.toLatin1() + 32) : y.toLatin1()));
        if (x != y) return false;
    }
    return true;
}

// Linear search; the pointer leads into the constant table, so it stays valid and is not to be
// freed. "Windows" has no row here, so ApplyVisualStyle has to test for it before searching.
const StyleEntry* Find(const QString& name) {
    for (const StyleEntry& e : kStyles)
        if (SameAscii(QString::fromLatin1(e.name), name)) return &e;
    return nullptr;
}

QPalette MakePalette(const StyleEntry& e) {
    const QColor window(QRgb(e.window)), base(QRgb(e.base)), text(QRgb(e.text)), hl(QRgb(e.highlight));
    // This constructor derives the roles not set below, such as the bevel shades, from the window
    // colour.
    QPalette p(window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, hl);
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    // setColor without a group writes all groups, so the faded disabled colours must come after
    // the plain ones. Alpha 110 of 255 is about 43 percent opacity.
    QColor disabled = text;
    disabled.setAlpha(110);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// Must run before any setStyle call here, or the name saved would be that of a replacement.
// Without an application object nothing is saved and a later call tries again.
void RememberInitialStyle() {
    if (g_initialStyle.isEmpty() && qApp != nullptr) g_initialStyle = QApplication::style()->name();
}

}  // namespace

QStringList VisualStyleNames() {
    QStringList names;
    for (const StyleEntry& e : kStyles) names << QString::fromLatin1(e.name);
    return names;
}

bool VisualStyleExists(const QString& name) { return Find(name) != nullptr; }

void ApplyDefaultLook() {
    RememberInitialStyle();
    if (qApp == nullptr) return;
    qApp->setStyleSheet(QString());
    // The factory returns null for a name it does not know, and the style in use then stays.
    // setStyle takes ownership of the new object.
    if (QStyle* s = QStyleFactory::create(g_initialStyle)) QApplication::setStyle(s);
    QApplication::setPalette(QApplication::style()->standardPalette());
    g_current.clear();
}

bool ApplyVisualStyle(const QString& name) {
    RememberInitialStyle();
    if (SameAscii(name, QString::fromLatin1(kSystemStyleName))) {
        ApplyDefaultLook();
        return true;
    }
    const StyleEntry* e = Find(name);
    if (e == nullptr) {
        MessageSink::Show(QStringLiteral("Style '%1' not found").arg(name), MessageKind::Error);
        ApplyDefaultLook();
        return false;
    }
    if (qApp != nullptr) {
        if (QStyle* s = QStyleFactory::create(QString::fromLatin1(e->qtStyle))) QApplication::setStyle(s);
        // Set after setStyle, so that a palette change made by the style switch cannot replace
        // these colours.
        QApplication::setPalette(MakePalette(*e));
        qApp->setStyleSheet(QString::fromLatin1(e->sheet));
    }
    g_current = QString::fromLatin1(e->name);
    return true;
}

QString CurrentVisualStyle() { return g_current; }

}  // namespace nvs
