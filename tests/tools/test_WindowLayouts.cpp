// Every window of the program readable as laid out: at the size it opens with and at the
// smallest size the user can give it, no visible control is smaller than it needs (its
// minimum size hint), and the window is wide enough for its title.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QToolButton>

#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "platform/MessageSink.h"
#include "platform/VisualStyles.h"
#include "support/TestSupport.h"

namespace {

bool IsControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QLabel*>(w);
}

// Controls shown smaller than their minimum size hint, by name.
QStringList Squeezed(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!IsControl(w) || !w->isVisibleTo(window)) continue;
        // Line edits inside spin and combo boxes belong to those.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        // Arrow and icon buttons carry no text to read (spin arrows, tab scrollers).
        if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->text().isEmpty()) continue;
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label && (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull())) continue;
        const QSize need = w->minimumSizeHint();
        if (w->width() < need.width() || w->height() < need.height()) {
            const QString text = label ? label->text()
                                 : qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                 : qobject_cast<QGroupBox*>(w)       ? qobject_cast<QGroupBox*>(w)->title()
                                                                     : QString();
            out << QStringLiteral("%1 \"%2\" %3x%4 < %5x%6")
                       .arg(w->objectName(), text)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(need.width())
                       .arg(need.height());
        }
    }
    return out;
}

// Controls a user could not read or press, by name: a drop-down lower than a line of its
// text or too narrow for its current entry, a spin box whose field is lower than its text or
// whose arrows have shrunk away, an arrow button too small to hit or cut off by its holder.
QStringList Unusable(QWidget* window) {
    QStringList out;
    auto describe = [](const QWidget* w) {
        return QStringLiteral("%1 (%2) %3x%4")
            .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
            .arg(w->width())
            .arg(w->height());
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const int line = w->fontMetrics().height();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->height() < line + 4) out << describe(w) + " too low";
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            opt.editable = combo->isEditable();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                               QStyle::SC_ComboBoxEditField, combo);
            const int textWidth = combo->fontMetrics().horizontalAdvance(combo->currentText());
            if (field.width() < textWidth) out << describe(w) + " too narrow for \"" + combo->currentText() + "\"";
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            if (spin->height() < line + 4) out << describe(w) + " too low";
            QStyleOptionSpinBox opt;
            opt.initFrom(spin);
            opt.buttonSymbols = spin->buttonSymbols();
            opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
            if (spin->buttonSymbols() != QAbstractSpinBox::NoButtons)
                opt.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
            opt.frame = spin->hasFrame();
            if (spin->buttonSymbols() == QAbstractSpinBox::NoButtons) continue;
            for (auto sub : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
                const QRect r = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, sub, spin);
                if (r.isEmpty() || r.height() < 8) out << describe(w) + " arrow collapsed";
            }
        } else if (auto* arrow = qobject_cast<QToolButton*>(w); arrow && arrow->arrowType() != Qt::NoArrow) {
            if (arrow->height() < 8 || arrow->width() < 8) out << describe(w) + " arrow too small";
            const QWidget* holder = arrow->parentWidget();
            if (holder && !holder->rect().contains(arrow->geometry()))
                out << describe(w) + " arrow cut off by " + describe(holder);
        }
    }
    return out;
}

class WindowLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("layouts");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
        nvs::InitSharedDefaults();
        nvs::SettingsFile::Main().Reload();
    }
    void TearDown() override {
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }
    QString root_;
};

TEST_F(WindowLayouts, EveryControlOfEveryToolWindowIsReadableAtItsOpeningAndSmallestSize) {
    const auto table = nvs::ProgramWindows();
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    const QWidgetList windows = QApplication::topLevelWidgets();
    int checked = 0;
    for (QWidget* window : windows) {
        // The program's own windows; the framework's file and colour dialogs lay themselves out.
        if (qobject_cast<QMainWindow*>(window) || qobject_cast<QMenu*>(window) || window->objectName().isEmpty() ||
            window->layout() == nullptr || qobject_cast<QFileDialog*>(window) || qobject_cast<QColorDialog*>(window))
            continue;
        SCOPED_TRACE(window->objectName().toStdString());
        const bool wasVisible = window->isVisible();
        window->show();
        QApplication::processEvents();
        EXPECT_EQ(Squeezed(window).join("; ").toStdString(), "") << "as opened";
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        if (!window->windowTitle().isEmpty())
            EXPECT_GE(window->width(), QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()))
                << window->windowTitle().toStdString();
        window->resize(window->minimumSize());
        QApplication::processEvents();
        EXPECT_EQ(Squeezed(window).join("; ").toStdString(), "") << "at its smallest size";
        if (!wasVisible) window->hide();
        ++checked;
    }
    EXPECT_GT(checked, 0);
    nvs::DestroyWindows(table);
}

// The touch looks make buttons taller; the small fixed tool windows (Navigation Settings with
// its colour drop-downs and arrow steppers first) must stay usable in them, as in every look.
TEST_F(WindowLayouts, EveryControlKeepsAUsableSizeInEveryVisualStyle) {
    const auto table = nvs::ProgramWindows();
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    QStringList looks = nvs::VisualStyleNames();
    looks << QString::fromLatin1(nvs::kSystemStyleName);
    QWidgetList windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!qobject_cast<QMainWindow*>(window) && !qobject_cast<QMenu*>(window) && !window->objectName().isEmpty() &&
            window->layout() != nullptr && !qobject_cast<QFileDialog*>(window) && !qobject_cast<QColorDialog*>(window))
            windows << window;
    ASSERT_TRUE(std::any_of(windows.begin(), windows.end(),
                            [](QWidget* w) { return w->objectName() == QLatin1String("Navset"); }));
    for (const QString& look : looks) {
        SCOPED_TRACE(look.toStdString());
        ASSERT_TRUE(nvs::ApplyVisualStyle(look));
        for (QWidget* window : windows) {
            SCOPED_TRACE(window->objectName().toStdString());
            const bool wasVisible = window->isVisible();
            window->show();
            QApplication::processEvents();
            EXPECT_EQ(Unusable(window).join("; ").toStdString(), "") << "as opened";
            EXPECT_EQ(Squeezed(window).join("; ").toStdString(), "") << "as opened";
            if (!wasVisible) window->hide();
        }
    }
    nvs::ApplyDefaultLook();
    nvs::DestroyWindows(table);
}

}  // namespace
