// The map control's status-box hit test against the box as painted, and its about box.
#include <gtest/gtest.h>

#include <QImage>

#include "canvas/NorvikCanvas.h"
#include "platform/MessageSink.h"

namespace {

TEST(CanvasStatusBox, ContainsWhatIsPaintedInEveryCorner) {
    TNorvikCanvas canvas;
    canvas.resize(400, 300);
    canvas.StatusLineText = "RTK Fix | Spd: 4.5 kn | SV: 14";
    canvas.FixQuality = 4;  // a green box
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        canvas.StatusBoxCorner = corner;
        canvas.Redraw();
        const QImage img = canvas.grab().toImage();
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == 0x00FF00) box = box.united(QRect(x, y, 1, 1));
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GT(box.width(), 100);
        // Inside the painted box, and its middle: on the box.
        EXPECT_TRUE(canvas.StatusBoxContains(box.center().x(), box.center().y()));
        EXPECT_TRUE(canvas.StatusBoxContains(box.left() + 3, box.center().y()));
        EXPECT_TRUE(canvas.StatusBoxContains(box.right() - 3, box.center().y()));
        // Clear of it: not.
        EXPECT_FALSE(canvas.StatusBoxContains(box.left() - 3, box.center().y()));
        EXPECT_FALSE(canvas.StatusBoxContains(box.right() + 3, box.center().y()));
        EXPECT_FALSE(canvas.StatusBoxContains(box.center().x(), box.top() - 3));
        EXPECT_FALSE(canvas.StatusBoxContains(box.center().x(), box.bottom() + 3));
    }
    // With the box at the bottom right, the top-left corner of the map is not on it.
    canvas.StatusBoxCorner = 2;
    EXPECT_FALSE(canvas.StatusBoxContains(5, 5));
    // No text, no box.
    canvas.StatusLineText.clear();
    canvas.FixInvalid = false;
    EXPECT_FALSE(canvas.StatusBoxContains(200, 150));
    // Without a fix the box says so, and is there.
    canvas.FixInvalid = true;
    canvas.StatusBoxCorner = 0;
    EXPECT_TRUE(canvas.StatusBoxContains(20, 15));
}

TEST(CanvasStatusBox, AboutBoxNamesTheComponent) {
    TNorvikCanvas canvas;
    nvs::MessageSink::ClearRecorded();
    canvas.ShowAbout();
    const QStringList shown = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].section('\n', 0, 0), "Norvik Canvas - Native VCL CAD Component");
}

}  // namespace
