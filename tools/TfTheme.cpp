#include "tools/TfTheme.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "platform/VisualStyles.h"
#include "tools/NavigationHooks.h"

TfTheme* fTheme = nullptr;
QString OriginalStyleName;

namespace {

void RefreshPalette(QWidget* w) {
    QEvent change(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(w, &change);
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) RefreshPalette(cw);
}

}  // namespace

TfTheme::TfTheme(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                                         Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("fTheme"));
    setWindowTitle(QStringLiteral("Theme Selection"));
    setFixedSize(320, 612);
    // Centred on the main window where that leaves its controls in sight.
    nvs::SetFirstPlacement(this, nvs::FirstPlacement::CentredOnMainWindow);

    gThemes = new QGroupBox(QStringLiteral("Select Theme"), this);
    gThemes->setObjectName(QStringLiteral("gThemes"));
    gThemes->setGeometry(8, 8, 304, 520);
    auto* inside = new QVBoxLayout(gThemes);
    lbThemeList = new QListWidget(gThemes);
    lbThemeList->setObjectName(QStringLiteral("lbThemeList"));
    inside->addWidget(lbThemeList);
    lInfo = new QLabel(QStringLiteral("Available themes: 0. Select to preview."), this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setGeometry(8, 534, 304, 20);
    bSaveExit = new QPushButton(QStringLiteral("Save && Exit"), this);
    bSaveExit->setObjectName(QStringLiteral("bSaveExit"));
    bSaveExit->setGeometry(8, 566, 146, 36);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(166, 566, 146, 36);

    // A look is previewed wherever the selection moves: a click, the arrow keys, Home/End or
    // typing a name's first letters.
    connect(lbThemeList, &QListWidget::currentRowChanged, this, [this](int) { lbThemeListClick(); });
    connect(bSaveExit, &QPushButton::clicked, this, &TfTheme::bSaveExitClick);
    connect(bCancel, &QPushButton::clicked, this, &TfTheme::bCancelClick);
}

void TfTheme::FormCreate() {}

QStringList TfTheme::ThemeNames() {
    QStringList names;
    names << QString::fromLatin1(nvs::kSystemStyleName);
    names << nvs::VisualStyleNames();
    return names;
}

QString TfTheme::ActiveThemeName() {
    const QString current = nvs::CurrentVisualStyle();
    return current.isEmpty() ? QString::fromLatin1(nvs::kSystemStyleName) : current;
}

void TfTheme::FormShow() {
    OriginalStyleName = ActiveThemeName();
    const QStringList names = ThemeNames();
    {
        // Filling the list and marking the look in use previews nothing.
        const QSignalBlocker quiet(lbThemeList);
        lbThemeList->clear();
        lbThemeList->addItems(names);
        const int row = std::max(0, static_cast<int>(names.indexOf(OriginalStyleName)));
        lbThemeList->setCurrentRow(row);
    }
    lInfo->setText(QStringLiteral("Available themes: %1. Select to preview.").arg(names.size()));
    nvs::RestorePlaceAndSize(this);
}

void TfTheme::ApplyTheme(const QString& name) {
    try {
        nvs::ApplyVisualStyle(name);
        // Every control re-resolves its palette now, parents before children, so none is
        // left showing an earlier style's colours (the toolkit's own change notice can miss
        // children during a quick run of previews).
        for (QWidget* w : QApplication::topLevelWidgets()) RefreshPalette(w);
        // The look is the windows' only: the map keeps the colours the navigation settings
        // give it, so the map and its setting never disagree, now or after a restart.
        if (nvs::NavigationHooks::RepaintMainMap) nvs::NavigationHooks::RepaintMainMap();
    } catch (const std::exception&) {
        // A look that cannot be applied leaves the program as it was; the preview ends quietly.
    }
}

void TfTheme::lbThemeListClick() {
    const QListWidgetItem* item = lbThemeList->currentItem();
    if (item == nullptr) return;
    ApplyTheme(item->text());
}

void TfTheme::bSaveExitClick() {
    if (const QListWidgetItem* item = lbThemeList->currentItem()) {
        nvs::SettingsBatch batch;
        batch.Ini().WriteString("APPLICATION", "ThemeStyle", item->text().toStdString());
    }
    close();
}

void TfTheme::bCancelClick() {
    ApplyTheme(OriginalStyleName);
    close();
}
