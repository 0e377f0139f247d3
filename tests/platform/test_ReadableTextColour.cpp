// A text colour picked for its meaning is shown as itself where it reads, and otherwise in the
// nearest shade that does, on light and dark looks alike.
#include <gtest/gtest.h>

#include <QColor>

#include "platform/ReadableTextColour.h"

namespace {

struct Case {
    const char* wanted;
    const char* background;
    bool keptAsItIs;
};

TEST(ReadableTextColour, ReadsOnEveryBackgroundAndChangesOnlyWhatDoesNot) {
    const Case cases[] = {
        {"#008000", "#ffffff", true},   // green count on a light face
        {"#008000", "#353535", false},  // the same on a dark look: lightened
        {"#808080", "#ffffff", false},  // quiet grey note on white: darkened a little
        {"#808080", "#2b2b2b", false},
        {"#0000ff", "#353535", false},  // blue on dark grey
        {"#ff0000", "#000000", true},
        {"#ff0000", "#ffffff", false},
        {"#000000", "#ffffff", true},
        {"#ffffff", "#000000", true},
        {"#777777", "#777777", false},  // the background's own colour
    };
    for (const Case& c : cases) {
        const QColor wanted(c.wanted), background(c.background);
        const QColor shown = nvs::ReadableOn(wanted, background);
        EXPECT_GE(nvs::ContrastRatio(shown, background), 4.5) << c.wanted << " on " << c.background;
        EXPECT_EQ(shown == wanted, c.keptAsItIs) << c.wanted << " on " << c.background << " became "
                                                 << shown.name().toStdString();
        // A shade, not another colour: the hue of a coloured text is kept.
        if (wanted.hsvHue() >= 0 && shown != QColor(Qt::white) && shown != QColor(Qt::black))
            EXPECT_NEAR(shown.hsvHue(), wanted.hsvHue(), 2) << c.wanted << " on " << c.background;
    }
}

TEST(ReadableTextColour, ContrastRatioOfKnownPairs) {
    EXPECT_NEAR(nvs::ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(nvs::ContrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(nvs::ContrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);
}

}  // namespace
