// Every window of the program readable as laid out: at the size it opens with and at the
// smallest size the user can give it, no visible control is smaller than it needs (its
// minimum size hint), and the window is wide enough for its title.
#include <gtest/gtest.h>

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

#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "platform/MessageSink.h"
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

}  // namespace
