// Caption translation of the main window and the tool windows, and the Languages menu.
//
// Captions are always passed from their current text: the dictionary turns a text that is
// already a translation back into its English key first, so a pass after a language change
// (or a second pass) starts from English. The walk is generic over widgets and actions, so
// controls and menu items added to these windows later are covered without a list here.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidgetAction>

#include "foundation/SettingsFile.h"
#include "foundation/TranslationDictionary.h"
#include "gnss/TFGPS.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "tools/ColorBox.h"
#include "tools/TFMsg.h"
#include "tools/TFShape.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfRealtime.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"
#include "tools/TfTheme.h"
#include "tools/TfTranslationEditor.h"
#include "tools/TfWaterfal.h"
#include "tools/TformAbout.h"

namespace {

// Texts without a letter (numbers, "--.--", empty captions of picture buttons) have nothing
// to translate; passing them would only fill the translators' missing list with values.
bool HasLetter(const QString& text) {
    for (const QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

// A menu item may show a shortcut after a tab ("Out\tCtrl+O"); only the caption before the
// tab is translated, the shortcut stays as it is shown.
QString Tr(const QString& text) {
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString caption = tab < 0 ? text : text.left(tab);
    if (!HasLetter(caption)) return text;
    return nvs::Translator->Translate(caption) + (tab < 0 ? QString() : text.mid(tab));
}

void TranslateAction(QAction* action) {
    if (action == nullptr || action->isSeparator() || qobject_cast<QWidgetAction*>(action) != nullptr) return;
    action->setText(Tr(action->text()));
}

// One menu item and all its sub-items.
void TranslateMenuItem(QAction* item) {
    if (item == nullptr) return;
    TranslateAction(item);
    if (QMenu* sub = item->menu())
        for (QAction* a : sub->actions()) TranslateMenuItem(a);
}

// One control and every control inside it. Windows of their own that happen to have this
// one as parent (dialogs, other tool windows) are not part of it; popup menus are.
void TranslateComponent(QWidget* w) {
    if (w == nullptr) return;
    if (auto* colours = qobject_cast<ColorBox*>(w)) {
        // The colour names are captions; the colours themselves are the items' data.
        for (int i = 0; i < colours->count(); ++i) colours->setItemText(i, Tr(colours->itemText(i)));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(Tr(label->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // A tool button that shows an action takes its caption from that action.
        auto* tool = qobject_cast<QToolButton*>(w);
        if (tool == nullptr || tool->defaultAction() == nullptr) button->setText(Tr(button->text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(Tr(group->title()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, Tr(tabs->tabText(i)));
    }
    for (QAction* a : w->actions()) TranslateAction(a);
    // Status panels show values and prompts, not captions.
    if (qobject_cast<QStatusBar*>(w) != nullptr) return;
    for (QObject* child : w->children()) {
        auto* cw = qobject_cast<QWidget*>(child);
        if (cw == nullptr) continue;
        if (cw->isWindow() && qobject_cast<QMenu*>(cw) == nullptr) continue;
        TranslateComponent(cw);
    }
}

void TranslateForm(QWidget* form) {
    if (form == nullptr) return;
    form->setWindowTitle(Tr(form->windowTitle()));
    TranslateComponent(form);
}

// Sets the caption of a named button or action of the window, when it exists.
void SetCaption(QWidget* window, const char* name, const char* english) {
    if (window == nullptr) return;
    const QString text = nvs::Translator->Translate(QString::fromUtf8(english));
    const QString objectName = QString::fromLatin1(name);
    if (auto* button = window->findChild<QAbstractButton*>(objectName)) {
        auto* tool = qobject_cast<QToolButton*>(button);
        if (tool != nullptr && tool->defaultAction() != nullptr) tool->defaultAction()->setText(text);
        else button->setText(text);
        return;
    }
    if (auto* action = window->findChild<QAction*>(objectName)) action->setText(text);
}

}  // namespace

void TFNav::TranslateAllForms() {
    if (nvs::Translator == nullptr) return;
    // The main menu, item by item.
    for (QAction* item : menuBar()->actions()) TranslateMenuItem(item);

    // Tool buttons from fixed English keys. The realtime button names the action a press
    // will take, so it follows the running state, not the receiver's held-down look.
    SetCaption(this, "bRealtime", RealtimeRunning() ? "Stop" : "Start");
    static const char* const kButtons[][2] = {
        {"bSelectTracks", "Select Tracks"}, {"bDelSelected", "Delete Selected"}, {"bFollowVessel", "Follow Vessel"},
        {"ToolButton13", "Do Not Follow"},  {"ConnectIcon", "Connect"},          {"ToolButton11", "Clear Shapes"},
        {"btEventAdd", "Add Event"},        {"btEventReset", "Reset Event"},     {"Zoomin", "Zoom In"},
        {"Zoomout", "Zoom Out"},            {"bOpen", "Open"},                   {"bSave", "Save"},
        {"tbRunline", "Runline"},
    };
    for (const auto& b : kButtons) SetCaption(this, b[0], b[1]);

    // The windows whose every caption follows the language.
    QWidget* const forms[] = {this,   fRealtime, Navset, Offsets, FShape,           fSVP,
                              formAbout, FMsg,   FGPS,   frmNTRIPSettings, fRunline1};
    for (QWidget* form : forms) TranslateForm(form);

    // Two windows get their captions only.
    if (fWaterfal != nullptr) fWaterfal->setWindowTitle(nvs::Translator->Translate(QStringLiteral("Acoustics Waterfall")));
    if (fTheme != nullptr) {
        fTheme->setWindowTitle(nvs::Translator->Translate(QStringLiteral("Theme Selection")));
        SetCaption(fTheme, "bSaveExit", "Save && Exit");
        SetCaption(fTheme, "bCancel", "Cancel");
    }
}

namespace {

void SwitchLanguage(TFNav* window, const std::string& code) {
    if (nvs::Translator == nullptr) return;
    nvs::Translator->SetLanguage(code);
    window->ReportUnreadableLanguageFiles();
    window->LanguageCode = code;
    window->TranslateAllForms();
    // The panel's width stays as it was made.
    if (window->StatusPanel(4) != nullptr) window->SetStatusPanelText(4, QString::fromStdString(code).toUpper());
    nvs::SettingsBatch batch;
    batch.Ini().WriteString("SETTINGS", "Language", code);
}

}  // namespace

void TFNav::ReportUnreadableLanguageFiles() {
    if (nvs::Translator == nullptr) return;
    // Not modal: it may come while the windows are still being made.
    for (const nvs::UnreadableLanguageFile& file : nvs::Translator->TakeUnreported())
        nvs::MessageSink::Notify(QString::fromStdString(file.Describe() +
                                                        " Its texts are not used. The translation editor keeps it "
                                                        "beside the new file when it saves."),
                                 nvs::MessageKind::Warning);
}

void TFNav::English1Click() { SwitchLanguage(this, "en"); }

void TFNav::Turkish1Click() { SwitchLanguage(this, "tr"); }

void TFNav::TranslationEditor1Click() {
    if (fTranslationEditor == nullptr) {
        // Made on first use only, outside the main window, and kept until the program ends.
        auto* editor = new TfTranslationEditor();
        fTranslationEditor = editor;
        editor->FormCreate();
    }
    fTranslationEditor->show();
    fTranslationEditor->raise();
}
