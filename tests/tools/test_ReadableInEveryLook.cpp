// Every text of every window of the program's window table readable in every visual style, by
// its pixels: each window is drawn as it is, then once more with the text colours of its
// controls made transparent. The pixels that differ are the texts; each control's text must
// stand out from what lies under it by a contrast ratio of at least 3 (the ratio of relative
// luminances, as for the map's lettering).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/StartupFixture.h"
#include "foundation/Startup.h"
#include "platform/VisualStyles.h"
#include "support/TestSupport.h"
#include "support/TextContrast.h"

namespace {

double Luminance(QRgb c) { return nvs::test::Luminance(QColor(c)); }
double Contrast(QRgb a, QRgb b) { return nvs::test::Contrast(QColor(a), QColor(b)); }

// The text a control shows, empty when it shows none.
QString ShownText(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->pixmap().isNull() ? l->text() : QString();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    return {};
}

QImage Picture(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The text colour a control's own style sheet gives it; invalid when it gives none. Such a
// text keeps its colour whatever the palette says, so it is measured against its background.
QColor SheetTextColour(const QWidget* w) {
    static const QRegularExpression colour(QStringLiteral("(^|[;{\\s])color\\s*:\\s*([^;}]+)"));
    const QRegularExpressionMatch m = colour.match(w->styleSheet());
    return m.hasMatch() ? QColor(m.captured(2).trimmed()) : QColor();
}

// The colour of middle luminance in the picture: its face. A face drawn as a gradient has no
// one most frequent colour (its plain border may well have), and the text covers far less
// than half of it.
QRgb MiddleOf(const QImage& image) {
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y));
    if (pixels.empty()) return 0;
    auto middle = pixels.begin() + static_cast<long>(pixels.size() / 2);
    std::nth_element(pixels.begin(), middle, pixels.end(), [](QRgb a, QRgb b) { return Luminance(a) < Luminance(b); });
    return *middle;
}

// Controls whose text does not stand out, with the contrast found.
QStringList Unreadable(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || w->width() <= 0 || w->height() <= 0) continue;
        // The edit inside a drop-down belongs to the drop-down.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        if (ShownText(w).trimmed().isEmpty()) continue;
        controls << w;
    }
    const QImage drawn = Picture(window);
    std::map<QWidget*, QPalette> kept;
    for (QWidget* w : controls) {
        kept[w] = w->palette();
        QPalette p = w->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive})
            for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                p.setColor(group, role, Qt::transparent);
        w->setPalette(p);
    }
    const QImage blank = Picture(window);
    for (QWidget* w : controls) w->setPalette(kept[w]);

    QStringList out;
    const double scale = static_cast<double>(drawn.width()) / std::max(window->width(), 1);
    for (QWidget* w : controls) {
        const QRect r(w->mapTo(window, QPoint(0, 0)) * scale, w->size() * scale);
        if (const QColor sheet = SheetTextColour(w); sheet.isValid()) {
            const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const double ratio = Contrast(sheet.rgb(), MiddleOf(own));
            if (ratio < 3.0)
                out << QStringLiteral("%1 \"%2\" %3").arg(w->objectName(), ShownText(w).left(20)).arg(ratio, 0, 'f', 2);
            continue;
        }
        double best = 0;
        bool anyText = false;
        for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), drawn.height() - 1); ++y)
            for (int x = std::max(r.left(), 0); x <= std::min(r.right(), drawn.width() - 1); ++x) {
                const QRgb a = drawn.pixel(x, y), b = blank.pixel(x, y);
                if (a == b) continue;
                anyText = true;
                best = std::max(best, Contrast(a, b));
            }
        // No difference: the text is drawn in colours of a style sheet of its own, or lies
        // outside the window; nothing to measure here.
        if (anyText && best < 3.0)
            out << QStringLiteral("%1 \"%2\" %3").arg(w->objectName(), ShownText(w).left(20)).arg(best, 0, 'f', 2);
    }
    return out;
}

// The windows are made as the program makes them, with a settings folder and data root of
// the test's own: the start-up makes the day folders there, not beside the test program.
class ReadableInEveryLook : public FreshHome {};

TEST_F(ReadableInEveryLook, EveryTextOfEveryWindowStandsOutInEveryVisualStyle) {
    nvs::InitSharedDefaults();
    nvs::SettingsFile::Main().Reload();
    const auto table = nvs::ProgramWindows();
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    QStringList looks = nvs::VisualStyleNames();
    looks << QString::fromLatin1(nvs::kSystemStyleName);
    for (const QString& look : looks) {
        SCOPED_TRACE(look.toStdString());
        ASSERT_TRUE(nvs::ApplyVisualStyle(look));
        for (const nvs::WindowCreator& c : table) {
            QWidget* window = c.current();
            if (window == nullptr) continue;
            SCOPED_TRACE(c.name);
            const bool wasVisible = window->isVisible();
            window->show();
            QApplication::processEvents();
            EXPECT_EQ(Unreadable(window).join("; ").toStdString(), "");
            if (!wasVisible) window->hide();
        }
    }
    nvs::ApplyDefaultLook();
    nvs::DestroyWindows(table);
}

}  // namespace
