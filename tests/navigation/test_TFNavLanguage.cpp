// Languages: the Languages commands recaption exactly the windows that follow the language,
// with the Turkish file installed beside the program and a user's file laid over it; the
// translation editor saves the current and another language and the saves are in force; the
// theme window previews, keeps and restores styles, and every style paints the main window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <map>
#include <cmath>
#include <QStyleOption>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/WindowTable.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/LanguageFile.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "foundation/TranslationDictionary.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "gnss/TfRTCMParsing.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/AppPaths.h"
#include "platform/MessageSink.h"
#include "platform/VisualStyles.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "support/TextContrast.h"
#include "tools/TFMsg.h"
#include "tools/TFShape.h"
#include "tools/ColorBox.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfJoystick.h"
#include "tools/TfLatency.h"
#include "tools/TfRealtime.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"
#include "tools/TfSVPGraph.h"
#include "tools/TfTheme.h"
#include "tools/TfTranslationEditor.h"
#include "tools/TfWaterfal.h"
#include "tools/TformAbout.h"

namespace {

using Entries = nvs::LanguageFile::Entries;

// Every caption a window shows, in a fixed walk order: its title, then labels, buttons,
// group boxes, tab texts and actions of every control inside it (status panels left out).
struct Caption {
    QObject* owner;
    QString text;
    bool operator==(const Caption& o) const { return owner == o.owner && text == o.text; }
};
using Captions = std::vector<Caption>;
void PrintTo(const Caption& c, std::ostream* os) {
    *os << (c.owner ? c.owner->objectName().toStdString() : std::string("?")) << ":\"" << c.text.toStdString() << "\"";
}

// Types as a user would; letters beyond ASCII arrive as key events that carry their text.
void TypeText(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 128) QTest::keyClicks(w, QString(ch));
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void Walk(QWidget* w, Captions& out) {
    if (auto* l = qobject_cast<QLabel*>(w)) out.push_back({w, l->text()});
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) out.push_back({w, b->text()});
    else if (auto* g = qobject_cast<QGroupBox*>(w)) out.push_back({w, g->title()});
    else if (auto* t = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < t->count(); ++i) out.push_back({w, t->tabText(i)});
    for (QAction* a : w->actions())
        if (!a->isSeparator()) out.push_back({a, a->text()});
    if (qobject_cast<QStatusBar*>(w)) return;
    for (QObject* c : w->children())
        if (auto* cw = qobject_cast<QWidget*>(c))
            if (!cw->isWindow() || qobject_cast<QMenu*>(cw)) Walk(cw, out);
}

// The first caption that differs, or nothing.
std::string FirstDifference(const Captions& now, const Captions& before) {
    if (now.size() != before.size()) return "count " + std::to_string(now.size()) + " vs " + std::to_string(before.size());
    for (size_t i = 0; i < now.size(); ++i)
        if (!(now[i] == before[i]))
            return before[i].text.toStdString() + " became " + now[i].text.toStdString();
    return {};
}

Captions Snapshot(QWidget* window) {
    Captions out{{window, window->windowTitle()}};
    Walk(window, out);
    return out;
}

class Languages : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("lang");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
        nvs::InitSharedDefaults();
        nvs::SettingsFile::Main().Reload();
        delete nvs::Translator;
        nvs::Translator = nullptr;
    }
    void TearDown() override {
        if (started_) nvs::DestroyWindows(table_);
        delete fTranslationEditor;
        fTranslationEditor = nullptr;
        delete nvs::Translator;
        nvs::Translator = nullptr;
        nvs::ApplyVisualStyle(QStringLiteral("Light"));
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
        nvs::InitSharedDefaults();
        nvs::SettingsFile::Main().Reload();
    }
    void Start() {
        table_ = nvs::ProgramWindows();
        ASSERT_EQ(nvs::RunStartup(*qApp, table_, nvs::StartupMode::CreateOnly), 0);
        started_ = true;
        FNav->show();
    }
    // The next start of the program, as far as windows, settings and the dictionary go.
    void Restart() {
        nvs::DestroyWindows(table_);
        started_ = false;
        delete fTranslationEditor;
        fTranslationEditor = nullptr;
        delete nvs::Translator;
        nvs::Translator = nullptr;
        nvs::SettingsFile::Main().Reload();
        Start();
    }
    QString UserLanguages() const { return root_ + "/config/Norvik/NVS/Languages/"; }
    nvs::IniFile OnDisk() const {
        nvs::IniFile ini;
        nvs::test::LoadSaved(ini, (root_ + "/config/Norvik/NVS/NorvikVS.ini").toStdString());
        return ini;
    }
    QString root_;
    std::vector<nvs::WindowCreator> table_;
    bool started_ = false;
};

TEST_F(Languages, TheTurkishFileIsInstalledWhereTheDictionaryLooks) {
    ASSERT_TRUE(QFileInfo::exists(nvs::ProgramFolder() + "Languages/tr.json"));
    nvs::TranslationDictionary dictionary;
    dictionary.SetLanguage("tr");
    EXPECT_EQ(dictionary.Translate(std::string("Start")), "Başlat");
    EXPECT_EQ(dictionary.Translate(std::string("Stop")), "Durdur");
    EXPECT_EQ(dictionary.Translate(std::string("SVP Profile Used")), "Ses Hızı Profili Devrede");
    EXPECT_FALSE(QFileInfo::exists(dictionary.MissingLogPath().c_str()));
}

TEST_F(Languages, SwitchingRecaptionsExactlyTheWindowsThatFollowTheLanguage) {
    Start();
    FNav->TranslationEditor1Click();
    ASSERT_NE(fTranslationEditor, nullptr);
    QWidget* const listed[] = {FNav, fRealtime, Navset, Offsets, FShape, fSVP, formAbout, FMsg, FGPS, frmNTRIPSettings, fRunline1};
    QWidget* const untouched[] = {fLatency, fJoystick, fSVPGraph, fRTCMParsing, fTranslationEditor};
    for (QWidget* w : untouched) ASSERT_NE(w, nullptr);

    // A user's file gives every caption of the windows that must stay English a Turkish
    // text too, so a pass that reached them would show.
    Entries user;
    for (QWidget* w : untouched)
        for (const Caption& c : Snapshot(w))
            if (!c.text.isEmpty()) user[c.text.toStdString()] = "TR " + c.text.toStdString();
    nvs::test::WriteAll(UserLanguages() + "tr.json", QByteArray::fromStdString(nvs::LanguageFile::Format(user)));
    nvs::Translator->Reload();

    std::map<QWidget*, Captions> english;
    for (QWidget* w : listed) english[w] = Snapshot(w);
    for (QWidget* w : untouched) english[w] = Snapshot(w);
    english[fWaterfal] = Snapshot(fWaterfal);
    english[fTheme] = Snapshot(fTheme);
    // The position receiver holds the button down while realtime is stopped: the caption
    // still names what a press does.
    FNav->ZGPS1Connect(FNav->ZGPS1, 1);
    ASSERT_TRUE(FNav->bRealtime->isChecked());
    ASSERT_FALSE(FNav->RealtimeRunning());

    FNav->Turkish1Click();
    const Entries turkish = nvs::Translator->LanguageEntries("tr");
    const auto expected = [&](const QString& text) {
        const auto found = turkish.find(text.toStdString());
        return found != turkish.end() && !found->second.empty() ? QString::fromStdString(found->second) : text;
    };
    EXPECT_EQ(FNav->bRealtime->text(), "Başlat");
    EXPECT_EQ(FNav->StatusPanelText(4), "TR");
    EXPECT_EQ(OnDisk().ReadString("SETTINGS", "Language", ""), "tr");
    EXPECT_EQ(FNav->menuBar()->actions().first()->text(), "Dosya");
    for (QWidget* w : listed) {
        SCOPED_TRACE(w->objectName().toStdString());
        const Captions now = Snapshot(w);
        const Captions& before = english[w];
        ASSERT_EQ(now.size(), before.size());
        for (size_t i = 0; i < now.size(); ++i) {
            if (before[i].owner == FNav->bRealtime) continue;
            EXPECT_EQ(now[i].text, expected(before[i].text)) << before[i].text.toStdString();
        }
        if (w != FNav) EXPECT_NE(w->windowTitle(), before.front().text);
    }
    for (QWidget* w : untouched) EXPECT_EQ(FirstDifference(Snapshot(w), english[w]), "") << w->objectName().toStdString();
    // Two windows take their captions only.
    EXPECT_EQ(fWaterfal->windowTitle(), "Akustik Şelale");
    EXPECT_EQ(fTheme->windowTitle(), "Tema Seçimi");
    EXPECT_EQ(fTheme->bSaveExit->text(), "Kaydet && Çık");
    EXPECT_EQ(fTheme->bCancel->text(), expected("Cancel"));
    EXPECT_EQ(fTheme->lInfo->text(), "Available themes: 0. Select to preview.");
    EXPECT_EQ(fTheme->gThemes->title(), "Select Theme");
    // Only texts without a Turkish entry are recorded for the translators.
    const QByteArray missing = nvs::test::ReadAll(UserLanguages() + "missing.log");
    for (const std::string& line : nvs::LanguageFile::SplitLines(missing.toStdString())) {
        const auto found = turkish.find(line);
        EXPECT_TRUE(found == turkish.end() || found->second.empty()) << line;
    }

    FNav->English1Click();
    for (const auto& [w, before] : english)
        EXPECT_EQ(FirstDifference(Snapshot(w), before), "") << w->objectName().toStdString();
    EXPECT_EQ(FNav->bRealtime->text(), "Start");
    EXPECT_EQ(FNav->StatusPanelText(4), "EN");
    EXPECT_EQ(OnDisk().ReadString("SETTINGS", "Language", ""), "en");

    // Turkish again, then a new start: the stored choice captions the windows at once.
    FNav->Turkish1Click();
    Restart();
    EXPECT_EQ(FNav->StatusPanelText(4), "TR");
    EXPECT_EQ(FNav->bRealtime->text(), "Başlat");
    EXPECT_EQ(fSVP->windowTitle(), "Ses Hızı");
    EXPECT_EQ(fLatency->windowTitle(), "Latency");
}

TEST_F(Languages, RealtimeButtonNamesTheNextActionInEitherLanguage) {
    nvs::test::PtyPort gps(7);
    ASSERT_TRUE(gps.ok());
    nvs::test::WriteAll(root_ + "/config/Norvik/NVS/NorvikVS.ini",
                        "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n"
                        "Data Width     =8\nStop Bits      =1\nParity         =None\nPriority       =Normal\n"
                        "Delay          =5\nNMEA LOG       =False\nLog Time       =False\nEnable DTR     =True\n"
                        "Enable RTS     =True\n"
                        "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\n"
                        "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474\n"
                        "Scale_PPM=0\nX_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\n"
                        "Central_Meridian=27\nReference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\n"
                        "False_Northing=0\n");
    nvs::SettingsFile::Main().Reload();
    Start();
    FNav->Turkish1Click();
    EXPECT_EQ(FNav->bRealtime->text(), "Başlat");
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_EQ(FNav->bRealtime->text(), "Durdur");
    EXPECT_TRUE(FNav->bRealtime->isChecked());  // the receiver is connected
    FNav->English1Click();
    EXPECT_EQ(FNav->bRealtime->text(), "Stop");
    FNav->Turkish1Click();
    EXPECT_EQ(FNav->bRealtime->text(), "Durdur");
    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());
    EXPECT_EQ(FNav->bRealtime->text(), "Başlat");
}

// ---- Translation editor ----

void EditCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->scrollToItem(grid->item(row, column));
    const QRect cell = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(grid->currentRow(), row);
    QTest::keyClick(grid, Qt::Key_F2);
    // The cell's editor: the one shown now (closed ones linger hidden until deleted).
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    TypeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the typed text from an event it posts on Return.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(grid->item(row, column)->text(), text);
}

int RowOf(QTableWidget* grid, const QString& key) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == key) return r;
    return -1;
}

void AddKey(TfTranslationEditor* editor, const QString& key) {
    editor->edNewKey->clear();
    TypeText(editor->edNewKey, key);
    QTest::mouseClick(editor->btAddKey, Qt::LeftButton);
}

void ChooseLanguage(QComboBox* box, const QString& code) {
    const int index = box->findText(code);
    ASSERT_GE(index, 0) << code.toStdString();
    box->setFocus();
    // Key presses move the list as a user's would, and raise its user-only signal.
    while (box->currentIndex() != index) QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

TEST_F(Languages, EditorSavesTheCurrentAndAnotherLanguageAndTheSavesAreInForce) {
    Start();
    FNav->Turkish1Click();
    FNav->TranslationEditor1Click();
    TfTranslationEditor* editor = fTranslationEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Çeviri Düzenleyici");
    EXPECT_EQ(editor->cbLanguage->currentText(), "tr");
    QTableWidget* grid = editor->sgTranslations;
    const int start = RowOf(grid, "Start");
    ASSERT_GE(start, 0);
    EXPECT_EQ(grid->item(start, 1)->text(), "Start");
    EXPECT_EQ(grid->item(start, 2)->text(), "Başlat");

    // Current language: an edit and a new key, saved.
    EditCell(grid, start, 2, "Başla");
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(editor->LabelStatus->text(), "Modified");
    AddKey(editor, "  Depth Alarm ");
    EXPECT_EQ(editor->LabelStatus->text(), "Key added - don't forget to save");
    AddKey(editor, "Depth Alarm");
    EXPECT_EQ(editor->LabelStatus->text(), "Key already exists");
    AddKey(editor, "depth alarm");  // another key: case counts
    EXPECT_EQ(editor->LabelStatus->text(), "Key added - don't forget to save");
    EditCell(grid, RowOf(grid, "Depth Alarm"), 2, "Derinlik Alarmı");
    QTest::mouseClick(editor->btSave, Qt::LeftButton);
    EXPECT_FALSE(editor->Modified);
    const QString trFile = UserLanguages() + "tr.json";
    EXPECT_TRUE(editor->LabelStatus->text().startsWith("Saved! ")) << editor->LabelStatus->text().toStdString();
    EXPECT_TRUE(editor->LabelStatus->text().contains(trFile));
    auto written = nvs::LanguageFile::Read(nvs::test::ReadAll(trFile).toStdString());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->at("Start"), "Başla");
    EXPECT_EQ(written->at("Depth Alarm"), "Derinlik Alarmı");
    EXPECT_EQ(written->at("depth alarm"), "");
    EXPECT_EQ(written->count(""), 0u);
    EXPECT_TRUE(editor->LabelStatus->text().contains(QString::number(written->size())));
    // In force at once: the next pass captions the realtime button with the edit.
    FNav->Turkish1Click();
    FNav->TranslateAllForms();
    EXPECT_EQ(FNav->bRealtime->text(), "Başla");

    // Another language: edits there, answered "Yes" when the language is changed again.
    ChooseLanguage(editor->cbLanguage, "en");
    EXPECT_EQ(editor->GridLanguage(), "en");
    EXPECT_EQ(grid->item(RowOf(grid, "Start"), 2)->text(), "Start");
    QTest::mouseClick(editor->btSave, Qt::LeftButton);  // English is the key: no file
    EXPECT_FALSE(QFileInfo::exists(UserLanguages() + "en.json"));
    EXPECT_TRUE(editor->LabelStatus->text().startsWith("Nothing saved"));

    // A German file the user started earlier, with a text the Turkish keys do not have.
    nvs::test::WriteAll(UserLanguages() + "de.json", QByteArray::fromStdString(nvs::LanguageFile::Format({{"Knots", "Knoten"}})));
    QTest::mouseClick(editor->btReload, Qt::LeftButton);
    EXPECT_EQ(editor->LabelStatus->text(), "Reloaded");
    ChooseLanguage(editor->cbLanguage, "de");
    ASSERT_EQ(editor->GridLanguage(), "de");
    EditCell(grid, RowOf(grid, "Start"), 2, "Starten");
    EditCell(grid, RowOf(grid, "Stop"), 2, "Anhalten");
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Yes);
    ChooseLanguage(editor->cbLanguage, "tr");
    ASSERT_FALSE(nvs::MessageSink::Recorded().isEmpty());
    EXPECT_EQ(nvs::MessageSink::Recorded().back().text, "Do you want to save changes?");
    EXPECT_EQ(editor->GridLanguage(), "tr");
    written = nvs::LanguageFile::Read(nvs::test::ReadAll(UserLanguages() + "de.json").toStdString());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->at("Start"), "Starten");
    EXPECT_EQ(written->at("Stop"), "Anhalten");
    EXPECT_EQ(written->at("Knots"), "Knoten");  // kept, though the grid did not show it

    // Reopened: the grid shows the saves.
    editor->close();
    FNav->TranslationEditor1Click();
    EXPECT_EQ(fTranslationEditor, editor);
    EXPECT_EQ(grid->item(RowOf(grid, "Start"), 2)->text(), "Başla");
    ASSERT_GE(RowOf(grid, "Depth Alarm"), 0);
    ChooseLanguage(editor->cbLanguage, "de");
    EXPECT_EQ(grid->item(RowOf(grid, "Stop"), 2)->text(), "Anhalten");

    // Cancel keeps the edits and the grid's language; saving then stores them under it.
    EditCell(grid, RowOf(grid, "Stop"), 2, "Halt");
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Cancel);
    ChooseLanguage(editor->cbLanguage, "tr");
    EXPECT_EQ(editor->GridLanguage(), "de");
    EXPECT_TRUE(editor->Modified);
    QTest::mouseClick(editor->btSave, Qt::LeftButton);
    EXPECT_TRUE(editor->LabelStatus->text().contains("de.json"));

    // In force: German chosen, the saved texts caption the program.
    nvs::Translator->SetLanguage("de");
    EXPECT_EQ(nvs::Translator->Translate(std::string("Stop")), "Halt");
    EXPECT_EQ(nvs::Translator->Translate(std::string("Start")), "Starten");
}

// The user's Turkish file, broken by a hand edit (a colon missing on its third line): the
// program says which file and where it breaks, once, and uses the shipped texts. The
// translation editor says so too, and saves over it only when the user agrees, keeping the
// broken file beside the new one byte for byte.
TEST_F(Languages, AnUnreadableLanguageFileIsReportedAndKeptWhenTheEditorSaves) {
    const QByteArray broken = "{\r\n  \"Start\": \"Ba\xC5\x9Fla\",\r\n  \"Stop\" \"Dur\"\r\n}\r\n";
    const QString trFile = UserLanguages() + "tr.json";
    nvs::test::WriteAll(trFile, broken);
    nvs::test::WriteAll(root_ + "/config/Norvik/NVS/NorvikVS.ini", "[SETTINGS]\nLanguage=tr\n");
    nvs::SettingsFile::Main().Reload();
    Start();
    const QString where = "The language file " + trFile + " cannot be read: it breaks at line 3, column 10.";
    const auto saidWhere = [&] {
        int n = 0;
        for (const QString& t : nvs::MessageSink::RecordedTexts()) n += t.contains(where);
        return n;
    };
    EXPECT_EQ(saidWhere(), 1) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_EQ(FNav->bRealtime->text(), "Başlat");  // the shipped text, not the broken file's
    FNav->English1Click();
    FNav->Turkish1Click();
    EXPECT_EQ(saidWhere(), 1);  // said once

    FNav->TranslationEditor1Click();
    TfTranslationEditor* editor = fTranslationEditor;
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GridLanguage(), "tr");
    EXPECT_EQ(editor->LabelStatus->text(), where);
    QTableWidget* grid = editor->sgTranslations;
    EditCell(grid, RowOf(grid, "Stop"), 2, "Durdur şimdi");

    // Not agreed: nothing is written.
    nvs::MessageSink::ClearRecorded();
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::No);
    QTest::mouseClick(editor->btSave, Qt::LeftButton);
    ASSERT_EQ(nvs::MessageSink::Recorded().size(), 1);
    EXPECT_EQ(nvs::MessageSink::Recorded()[0].kind, nvs::MessageKind::Confirmation);
    EXPECT_TRUE(nvs::MessageSink::Recorded()[0].text.startsWith(where));
    EXPECT_EQ(nvs::test::ReadAll(trFile), broken);
    EXPECT_FALSE(QFileInfo::exists(trFile + ".bak"));
    EXPECT_TRUE(editor->Modified);
    EXPECT_TRUE(editor->LabelStatus->text().startsWith("Not saved"));

    // Agreed: the grid becomes the file, the broken one is kept beside it.
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Yes);
    QTest::mouseClick(editor->btSave, Qt::LeftButton);
    EXPECT_EQ(nvs::test::ReadAll(trFile + ".bak"), broken);
    const auto written = nvs::LanguageFile::Read(nvs::test::ReadAll(trFile).toStdString());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->at("Stop"), "Durdur şimdi");
    EXPECT_FALSE(editor->Modified);
    EXPECT_TRUE(editor->LabelStatus->text().contains("kept as " + trFile + ".bak")) << editor->LabelStatus->text().toStdString();

    // The file reads again: the next save asks nothing and keeps no further copy.
    nvs::MessageSink::ClearRecorded();
    EditCell(grid, RowOf(grid, "Stop"), 2, "Dur");
    QTest::mouseClick(editor->btSave, Qt::LeftButton);
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(trFile + ".bak2"));
    EXPECT_EQ(nvs::LanguageFile::Read(nvs::test::ReadAll(trFile).toStdString())->at("Stop"), "Dur");
}

// Turkish reaches the captions that are set afresh while the program runs: the map's
// context menu (its headers and the items it recaptions at every opening), the status
// banner on the map and the status text, and the colour names of the colour boxes. Each
// shows the shipped Turkish text, and English again after switching back.
TEST_F(Languages, TurkishReachesTheMapMenuTheStatusBannerAndTheColourNames) {
    Start();
    QMenu* menu = FNav->CanvasPopupMenu;
    ASSERT_NE(menu, nullptr);
    const auto menuTexts = [&] {
        menu->popup(FNav->fcad->mapToGlobal(QPoint(20, 20)));
        EXPECT_TRUE(nvs::test::WaitFor([&] { return menu->isVisible(); }));
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        menu->hide();
        return texts;
    };
    const auto colourNames = [&] {
        QStringList names;
        for (int i = 0; i < Navset->fcadColor->count(); ++i) names << Navset->fcadColor->itemText(i);
        return names;
    };
    const QStringList englishMenu = menuTexts();
    const QStringList englishColours = colourNames();
    ASSERT_TRUE(englishMenu.contains("MAIN VESSEL"));
    ASSERT_TRUE(englishMenu.contains("Start Tracklining (main vessel)"));
    ASSERT_TRUE(englishColours.contains("White"));

    nvs::TranslationDictionary shipped;  // the shipped file alone
    shipped.SetLanguage("tr");
    const auto turkish = [&](const QString& english) { return shipped.Translate(english); };

    FNav->Turkish1Click();
    const QStringList turkishMenu = menuTexts();
    ASSERT_EQ(turkishMenu.size(), englishMenu.size());
    for (int i = 0; i < englishMenu.size(); ++i) {
        QString expected = turkish(englishMenu[i]);
        const QRegularExpression numbered(QStringLiteral("^Center on Vessel (\\d)$"));
        if (const auto m = numbered.match(englishMenu[i]); m.hasMatch())
            expected = turkish(QStringLiteral("Center on Vessel")) + " " + m.captured(1);
        EXPECT_NE(expected, englishMenu[i]) << "no Turkish text shipped for " << englishMenu[i].toStdString();
        EXPECT_EQ(turkishMenu[i], expected) << englishMenu[i].toStdString();
    }
    const QStringList turkishColours = colourNames();
    ASSERT_EQ(turkishColours.size(), englishColours.size());
    for (int i = 0; i < englishColours.size(); ++i) {
        EXPECT_NE(turkish(englishColours[i]), englishColours[i]) << "no Turkish text shipped for " << englishColours[i].toStdString();
        EXPECT_EQ(turkishColours[i], turkish(englishColours[i]));
    }
    // The colour is still the item's: picking by colour finds the same entry.
    Navset->fcadColor->SetSelected(0xFFFFFF);
    EXPECT_EQ(Navset->fcadColor->currentText(), turkish("White"));

    // A map tick without a position: the banner and the status text in Turkish.
    FNav->tMapTimer();
    EXPECT_EQ(QString::fromStdString(FNav->fcad->StatusBoxText()), turkish("NO VALID POSITION RECEIVED"));
    EXPECT_NE(turkish("NO VALID POSITION RECEIVED"), "NO VALID POSITION RECEIVED");
    EXPECT_EQ(QString::fromStdString(nvs::StatusLineText), turkish("*** EMPTY GGA - NO POSITION ***"));
    EXPECT_NE(turkish("*** EMPTY GGA - NO POSITION ***"), "*** EMPTY GGA - NO POSITION ***");
    // The banner's words with a position are shipped too.
    for (const char* word : {"No Fix", "RTK Fix", "RTK Float", "Spd", "Ant", "Tide", "Depth", "HDepth", "LDepth", "Trk"})
        EXPECT_NE(shipped.Translate(std::string(word)), word) << word;

    FNav->English1Click();
    EXPECT_EQ(menuTexts(), englishMenu);
    EXPECT_EQ(colourNames(), englishColours);
    FNav->tMapTimer();
    EXPECT_EQ(FNav->fcad->StatusBoxText(), "NO VALID POSITION RECEIVED");
}

// ---- Theme selection ----


void ClickTheme(QListWidget* list, const QString& name) {
    const auto items = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
    ASSERT_EQ(list->currentItem(), items.front());
}

using nvs::test::TextContrast;

// The boxes of a window's texts: labels, check-box captions and group titles, in the
// window's own pixels.
std::vector<std::pair<QString, QRect>> TextBoxes(QWidget* window) {
    std::vector<std::pair<QString, QRect>> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QPoint at = w->mapTo(window, QPoint(0, 0));
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (!l->text().isEmpty()) out.push_back({l->text(), QRect(at, l->size())});
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton option;
            option.initFrom(c);
            option.text = c->text();
            const QRect text = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, c);
            out.push_back({c->text(), text.translated(at)});
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox option;
            option.initFrom(g);
            option.text = g->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect text = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
            out.push_back({g->title(), text.translated(at)});
        }
    }
    return out;
}

QColor MapColour(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Every look offered: the windows take it, the map keeps the colours the navigation
// settings give it (never dark while the setting says white), and every text stays
// readable on its background, in the navigation settings window and on the map, measured
// by the contrast of its pixels.
TEST_F(Languages, EveryLookKeepsTheMapsColoursAndEveryTextReadable) {
    Start();
    Navset->show();
    TNorvikCanvas* map = FNav->fcad;
    const double cx = (map->ViewLeft + map->ViewRight) / 2, cy = (map->ViewTop + map->ViewBottom) / 2;
    int layer = map->FindLayer("Default");
    if (layer < 0) layer = map->AddLayer("Default");
    map->SetLayerColor(layer, 0x000000);  // black texts, as a runline label or an imported text
    map->AddText(layer, "Runline 12", cx, cy, 0);
    map->ShowValueLabels = true;
    map->ValueLabelColor = 0x000000;  // black depth labels
    map->AddValueLabel(map->ViewLeft + (map->ViewRight - map->ViewLeft) / 4, cy, 12.3);
    const auto mapTexts = [&] {
        std::vector<QRect> boxes;
        int px, py;
        map->WorldToScreen(cx, cy, px, py);
        boxes.emplace_back(px - 2, py - 2, 90, 22);
        map->WorldToScreen(map->ViewLeft + (map->ViewRight - map->ViewLeft) / 4, cy, px, py);
        boxes.emplace_back(px - 30, py - 12, 60, 24);
        return boxes;
    };

    fTheme->show();
    ASSERT_EQ(fTheme->lbThemeList->count(), nvs::VisualStyleNames().size() + 1);
    EXPECT_EQ(fTheme->lInfo->text(), QStringLiteral("Available themes: %1. Select to preview.").arg(fTheme->lbThemeList->count()));
    EXPECT_EQ(fTheme->lbThemeList->currentItem()->text(), "Light");  // the start-up default
    for (const unsigned background : {0xFFFFFFu, 0x000000u}) {
        Navset->fcadColor->Choose(background);  // as the user picks it
        for (int i = 0; i < fTheme->lbThemeList->count(); ++i) {
            const QString name = fTheme->lbThemeList->item(i)->text();
            SCOPED_TRACE(name.toStdString() + (background ? " over a white map" : " over a black map"));
            ClickTheme(fTheme->lbThemeList, name);
            const QColor panel = QApplication::palette().color(QPalette::Window);
            // The click alone repaints: nothing is waited for.
            ASSERT_EQ(FNav->menuBar()->palette().color(QPalette::Window), panel);
            ASSERT_EQ(FNav->sStatusBar->palette().color(QPalette::Window), panel);
            const QImage shot = FNav->grab().toImage();
            const qreal ratio = FNav->devicePixelRatio();
            for (QWidget* part : {static_cast<QWidget*>(FNav->menuBar()), static_cast<QWidget*>(FNav->sStatusBar)}) {
                const QPoint at = part->mapTo(FNav, QPoint(part->width() - 6, part->height() / 2));
                EXPECT_EQ(shot.pixelColor(at * ratio), panel) << part->objectName().toStdString();
            }
            // The map is what its setting says.
            EXPECT_EQ(Navset->fcadColor->Selected(), background);
            const QPoint mapCorner = map->mapTo(FNav, QPoint(map->width() / 3, map->height() / 3));
            EXPECT_EQ(shot.pixelColor(mapCorner * ratio), MapColour(background));
            const QImage mapShot = map->grab().toImage();
            for (const QRect& box : mapTexts()) {
                const QRect inImage(box.topLeft() * ratio, box.size() * ratio);
                EXPECT_GE(TextContrast(mapShot, inImage), 4.5) << "a map text at " << box.x() << "," << box.y();
            }
            // The navigation settings window's texts on its face.
            const QImage settings = Navset->grab().toImage();
            const auto boxes = TextBoxes(Navset);
            ASSERT_GE(boxes.size(), 8u);
            for (const auto& [text, box] : boxes) {
                const QRect inImage(box.topLeft() * ratio, box.size() * ratio);
                EXPECT_GE(TextContrast(settings, inImage), 4.5) << text.toStdString();
            }
        }
        ClickTheme(fTheme->lbThemeList, "Light");
    }
}

// The tool windows with faces of their own (the realtime panel's white sheet and coloured
// depth frames, the about box) and those that take the look's face: every text readable in
// every look, by the contrast of its pixels.
TEST_F(Languages, EveryLookKeepsTheToolWindowsTextsReadable) {
    Start();
    fTheme->show();
    QWidget* const windows[] = {fRealtime, formAbout, Offsets,   FShape,    fSVP,     fLatency,
                                FMsg,      fWaterfal, fJoystick, fRunline1, frmNTRIPSettings, FNav};
    for (QWidget* w : windows) {
        ASSERT_NE(w, nullptr);
        w->show();
    }
    for (int i = 0; i < fTheme->lbThemeList->count(); ++i) {
        const QString look = fTheme->lbThemeList->item(i)->text();
        ClickTheme(fTheme->lbThemeList, look);
        for (QWidget* w : windows) {
            const QImage img = w->grab().toImage();
            const qreal ratio = w->devicePixelRatio();
            for (const auto& [text, box] : TextBoxes(w)) {
                const QRect inImage(box.topLeft() * ratio, box.size() * ratio);
                if (!img.rect().contains(inImage)) continue;  // scrolled out of sight
                EXPECT_GE(TextContrast(img, inImage), 4.5)
                    << look.toStdString() << ": " << w->objectName().toStdString() << " '" << text.toStdString() << "'";
            }
        }
    }
}

// The selection moved by the keyboard previews each look it reaches, as a click does: the
// window's own face shows it.
TEST_F(Languages, TheKeysPreviewEachLookTheSelectionMovesTo) {
    Start();
    fTheme->show();
    QListWidget* list = fTheme->lbThemeList;
    list->setFocus();
    ASSERT_EQ(list->currentItem()->text(), "Light");
    const auto face = [] {
        const QImage shot = fTheme->grab().toImage();
        return shot.pixelColor(QPoint(fTheme->width() - 3, fTheme->height() - 3) * fTheme->devicePixelRatio());
    };
    const QColor lightFace = face();
    struct Step {
        const char* name;
        Qt::Key key;
    };
    const Step steps[] = {{"down", Qt::Key_Down}, {"down again", Qt::Key_Down}, {"up", Qt::Key_Up},
                          {"end", Qt::Key_End},   {"home", Qt::Key_Home},       {"page down", Qt::Key_PageDown}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = list->currentRow();
        QTest::keyClick(list, step.key);
        ASSERT_NE(list->currentRow(), before) << "the key moved nothing";
        const QString look = list->currentItem()->text();
        EXPECT_EQ(nvs::CurrentVisualStyle(), look == "Windows" ? QString() : look) << look.toStdString();
        EXPECT_EQ(face(), QApplication::palette().color(QPalette::Window)) << look.toStdString();
    }
    QTest::mouseClick(fTheme->bCancel, Qt::LeftButton);
    EXPECT_EQ(nvs::CurrentVisualStyle(), "Light");
    EXPECT_EQ(face(), lightFace);
    EXPECT_EQ(OnDisk().ReadString("APPLICATION", "ThemeStyle", "none"), "none");
}

TEST_F(Languages, ThemePreviewCancelSaveAndKeepAcrossARestart) {
    Start();
    const QColor light = QApplication::palette().color(QPalette::Window);
    fTheme->show();
    ClickTheme(fTheme->lbThemeList, "Carbon");
    EXPECT_EQ(nvs::CurrentVisualStyle(), "Carbon");
    EXPECT_NE(QApplication::palette().color(QPalette::Window), light);
    // The map keeps the navigation settings' colour through a preview.
    const unsigned mapSetting = Navset->fcadColor->Selected();
    QImage shot = FNav->fcad->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 3, shot.height() / 3), MapColour(mapSetting));
    QTest::mouseClick(fTheme->bCancel, Qt::LeftButton);
    EXPECT_FALSE(fTheme->isVisible());
    EXPECT_EQ(nvs::CurrentVisualStyle(), "Light");
    shot = FNav->fcad->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 3, shot.height() / 3), MapColour(mapSetting));
    EXPECT_EQ(OnDisk().ReadString("APPLICATION", "ThemeStyle", "none"), "none");

    fTheme->show();
    ClickTheme(fTheme->lbThemeList, "Windows10 Dark");
    QTest::mouseClick(fTheme->bSaveExit, Qt::LeftButton);
    EXPECT_FALSE(fTheme->isVisible());
    EXPECT_EQ(OnDisk().ReadString("APPLICATION", "ThemeStyle", ""), "Windows10 Dark");
    const QColor dark = QApplication::palette().color(QPalette::Window);

    nvs::ApplyVisualStyle(QStringLiteral("Light"));  // a new process starts plain
    Restart();
    EXPECT_EQ(nvs::CurrentVisualStyle(), "Windows10 Dark");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark);
    // After the restart too, the map is the colour its setting names.
    Navset->show();
    shot = FNav->fcad->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 3, shot.height() / 3), MapColour(Navset->fcadColor->Selected()));
    fTheme->show();
    EXPECT_EQ(fTheme->lbThemeList->currentItem()->text(), "Windows10 Dark");
    EXPECT_EQ(OriginalStyleName, "Windows10 Dark");

    // The toolkit's plain look is offered too, and the window finds its line again.
    ClickTheme(fTheme->lbThemeList, "Windows");
    EXPECT_EQ(nvs::CurrentVisualStyle(), "");
    QTest::mouseClick(fTheme->bSaveExit, Qt::LeftButton);
    fTheme->show();
    EXPECT_EQ(fTheme->lbThemeList->currentItem()->text(), "Windows");
    EXPECT_EQ(OnDisk().ReadString("APPLICATION", "ThemeStyle", ""), "Windows");
    fTheme->close();  // the close box keeps the look without saving
    EXPECT_EQ(nvs::CurrentVisualStyle(), "");
}

}  // namespace
