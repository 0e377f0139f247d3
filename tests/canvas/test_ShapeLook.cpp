// Shapes that look alike share one record of how they look. Sharing must never show: a
// change to one shape leaves every other as it was, values come back bit for bit, a text's
// tag stays the text it was made with, and a picture that draws faint labels in a readable
// colour gives every label its own look back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NLine.h"
#include "canvas/NPoint.h"
#include "canvas/NText.h"

using namespace nvs;

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ShapeLook, ChangingOneShapeLeavesTheOthersThatLookedAlike) {
    struct Case {
        const char* name;
        std::function<void(TNText&)> change;
        std::function<bool(const ShapeLook&)> changed;
    };
    const Case cases[] = {
        {"pen colour", [](TNText& t) { t.SetPenColor(0x123456); }, [](const ShapeLook& l) { return l.PenColor == 0x123456; }},
        {"pen width", [](TNText& t) { t.SetPenWidth(7); }, [](const ShapeLook& l) { return l.PenWidth == 7; }},
        {"pen style", [](TNText& t) { t.SetPenStyle(2); }, [](const ShapeLook& l) { return l.PenStyle == 2; }},
        {"brush", [](TNText& t) { t.SetBrushColor(0xABCDEF); }, [](const ShapeLook& l) { return l.BrushColor == 0xABCDEF; }},
        {"brush style", [](TNText& t) { t.SetBrushStyle(0); }, [](const ShapeLook& l) { return l.BrushStyle == 0; }},
        {"user data", [](TNText& t) { t.SetUserData(-9); }, [](const ShapeLook& l) { return l.UserData == -9; }},
        {"user value", [](TNText& t) { t.SetUserValue(44); }, [](const ShapeLook& l) { return l.UserValue == 44; }},
        {"user text", [](TNText& t) { t.SetUserText("a longer user text"); },
         [](const ShapeLook& l) { return l.UserText == "a longer user text"; }},
        {"font", [](TNText& t) { t.SetFontName("Courier New"); }, [](const ShapeLook& l) { return l.FontName == "Courier New"; }},
        {"font size", [](TNText& t) { t.SetFontSize(31.5); }, [](const ShapeLook& l) { return l.FontSize == 31.5; }},
        {"angle", [](TNText& t) { t.SetAngle(-12.25); }, [](const ShapeLook& l) { return l.Angle == -12.25; }},
        {"bold", [](TNText& t) { t.SetBold(true); }, [](const ShapeLook& l) { return l.Bold; }},
        {"italic", [](TNText& t) { t.SetItalic(true); }, [](const ShapeLook& l) { return l.Italic; }},
        {"centre", [](TNText& t) { t.SetHAlign(1); }, [](const ShapeLook& l) { return l.HAlign == 1; }},
        {"bottom", [](TNText& t) { t.SetVAlign(2); }, [](const ShapeLook& l) { return l.VAlign == 2; }},
        {"style", [](TNText& t) { t.SetStyleIndex(3); }, [](const ShapeLook& l) { return l.StyleIndex == 3; }},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<TNText>> texts;
        for (int i = 0; i < 3; ++i) {
            texts.push_back(std::make_unique<TNText>(i, i, "12.34", 0, 1));
            texts.back()->SetPenColor(0x00FF00);
        }
        ASSERT_TRUE(texts[0]->LookRecord().SameRecord(texts[2]->LookRecord())) << c.name << ": alike, shared";
        const ShapeLook before = texts[0]->Look();
        c.change(*texts[1]);
        EXPECT_TRUE(c.changed(texts[1]->Look())) << c.name;
        for (int i : {0, 2}) {
            EXPECT_TRUE(texts[static_cast<size_t>(i)]->Look().Same(before)) << c.name << ": shape " << i << " changed too";
            EXPECT_FALSE(c.changed(texts[static_cast<size_t>(i)]->Look())) << c.name;
        }
        // A copy keeps the changed look, and changing the copy leaves the original.
        auto copy = texts[1]->Clone();
        EXPECT_TRUE(copy->Look().Same(texts[1]->Look())) << c.name;
        const ShapeLook changed = texts[1]->Look();
        copy->SetPenColor(0x0000FF);
        copy->SetUserValue(1234);
        EXPECT_TRUE(texts[1]->Look().Same(changed)) << c.name;
    }
}

// Values that compare equal but are not the same bits must not be merged into one record:
// a text turned by -0 degrees is written back as it was read.
TEST(ShapeLook, ValuesComeBackBitForBit) {
    const double values[] = {0.0, -0.0, std::nan(""), -std::nan(""), 1e-320, -1e308};
    std::vector<std::unique_ptr<TNText>> texts;
    for (double v : values) {
        texts.push_back(std::make_unique<TNText>(0, 0, "x", 0, 1));
        texts.back()->SetAngle(v);
        texts.back()->SetFontSize(v);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(SameBits(texts[i]->Angle(), values[i])) << i;
        EXPECT_TRUE(SameBits(texts[i]->FontSize(), values[i])) << i;
    }
}

TEST(ShapeLook, ATextsTagIsTheTextItWasMadeWith) {
    struct Case {
        const char* name;
        std::function<void(TNText&)> steps;
        const char* text;
        const char* tag;
    };
    const Case cases[] = {
        {"made", [](TNText&) {}, "12.34", "12.34"},
        {"text changed", [](TNText& t) { t.SetText("5.00"); }, "5.00", "12.34"},
        {"text changed twice", [](TNText& t) { t.SetText("5.00"); t.SetText("6.00"); }, "6.00", "12.34"},
        {"tag set", [](TNText& t) { t.SetTag("buoy"); }, "12.34", "buoy"},
        {"tag set, text changed", [](TNText& t) { t.SetTag("buoy"); t.SetText("7"); }, "7", "buoy"},
        {"tag emptied", [](TNText& t) { t.SetTag(""); t.SetText("7"); }, "7", ""},
        {"look changed", [](TNText& t) { t.SetPenColor(0xFF); t.SetText("8"); }, "8", "12.34"},
    };
    for (const Case& c : cases) {
        TNText t(1, 2, "12.34", 0, 1);
        TNText other(1, 2, "12.34", 0, 1);
        c.steps(t);
        EXPECT_EQ(t.Text(), c.text) << c.name;
        EXPECT_EQ(t.Tag(), c.tag) << c.name;
        EXPECT_EQ(t.Clone()->Tag(), c.tag) << c.name;
        EXPECT_EQ(other.Tag(), "12.34") << c.name;
    }
    // Other kinds have no tag until one is set.
    TNPoint p(0, 0, 1);
    EXPECT_EQ(p.Tag(), "");
    p.SetTag("mark");
    EXPECT_EQ(p.Tag(), "mark");
}

// Many faint labels (light grey on the white map) are drawn black. Drawing lends them a
// look and must give each its own record back, untouched, by the time the picture is done:
// on one thread and through the bands on several.
TEST(ShapeLook, APictureGivesFaintLabelsTheirOwnLookBack) {
    struct Case {
        int labels;
        bool parallel;
    };
    for (const auto [labels, parallel] : {Case{40, false}, Case{20000, false}, Case{20000, true}}) {
        CanvasModel m;
        m.SetControlSize(400, 300);
        m.SetWorldWindow(0, 750, 1000, 0);
        const int l = m.AddLayer("soundings");
        m.SetLayerColor(l, 0xC9C9C9);
        for (int i = 0; i < labels; ++i) m.AddText(l, "1.5", 20 + (i * 37) % 960, 20 + (i * 53) % 710, 0);
        const int lines = m.AddLayer("lines");
        m.SetLayerColor(lines, 0x800000);
        const int line = m.AddLine(0, 10, 1000, 10, lines);
        std::vector<TNShape*> shapes(m.Shapes().Order().begin(), m.Shapes().Order().end());
        std::vector<SharedLook::Raw> records;
        std::vector<TColor> colours;
        for (const TNShape* s : shapes) {
            records.push_back(s->LookRecord().Peek());
            colours.push_back(s->PenColor());
        }
        const SharedLook lineLook = m.ShapeById(line)->LookRecord();

        QImage img(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::magenta);
        QPainter p(&img);
        CanvasRenderer r;
        r.SetParallel(parallel);
        r.Paint(p, m);
        p.end();

        for (size_t i = 0; i < shapes.size(); ++i) {
            ASSERT_EQ(shapes[i]->LookRecord().Peek().p, records[i].p) << labels << " labels, shape " << i;
            ASSERT_EQ(shapes[i]->PenColor(), colours[i]) << labels << " labels, shape " << i;
        }
        EXPECT_TRUE(m.ShapeById(line)->LookRecord().SameRecord(lineLook));
        // The labels were drawn black; the line in its own navy.
        int black = 0, navy = 0, faint = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                black += c == 0x000000;
                navy += c == (ToQColor(0x800000).rgb() & 0xFFFFFF);
                faint += c == (ToQColor(0xC9C9C9).rgb() & 0xFFFFFF);
            }
        EXPECT_GT(black, 0) << labels;
        EXPECT_GT(navy, 0) << labels;
        EXPECT_EQ(faint, 0) << labels << " labels: faint labels drawn faint";
    }
}

}  // namespace
