// The sound-velocity window: a cast written by the test goes through the three stages into
// the profile in use; bad casts and bad columns keep the previous profile; an empty column
// switches the profile off with a message; files and settings are read back by a new window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTextCursor>
#include <QGroupBox>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "ToolWindowFixture.h"
#include "support/SoundVelocityCast.h"
#include "support/UnusableFiles.h"
#include "tools/OffsetsCheck.h"
#include "tools/SoundVelocityFiles.h"
#include "tools/TOffsets.h"
#include "tools/TfSVP.h"

namespace {

using Lines = std::vector<std::string>;
using nvs::SoundVelocityFiles;

using nvs::test::kSoundVelocityCast;
// The depth in metres that BuildProfile types into Max Depth. The surface has an entry too, so the
// averaged list and the column hold kMaxDepth + 1 = 11 entries, and an entry's index is its depth.
constexpr int kMaxDepth = 10;

// The column computed here from the cast's numbers, to Max Depth.
std::vector<double> ExpectedColumn() { return nvs::test::SoundVelocityCastColumn(kMaxDepth); }

// Gives each test an offsets window and a sound-velocity window, reachable through the globals
// Offsets and fSVP as well as through the members. The carried-over folder and the older folder
// are separate temporary folders, so a copy read from or written to the wrong one shows up. The
// lists are numbered by stage: 0 source, 1 extracted, 2 averaged, 3 column.
class SoundVelocityWindow : public nvs::test::ToolWindowTest {
protected:
    // The offsets window comes first because creating the sound-velocity window can already change
    // it: a stored profile sets the bSVP caption and disables SV during FormCreate.
    void SetUp() override {
        ToolWindowTest::SetUp();
        programFolder_ = nvs::test::MakeTempDir("program").toStdString();
        oldProgramFolder_ = nvs::test::MakeTempDir("beside-executable").toStdString();
        offsets_ = new TOffsets;
        Offsets = offsets_;
        offsets_->FormCreate();
        window_ = MakeWindow();
    }
    // The reverse of SetUp: each global is cleared before its window is deleted, and the base
    // fixture is taken down last.
    void TearDown() override {
        fSVP = nullptr;
        delete window_;
        Offsets = nullptr;
        delete offsets_;
        ToolWindowTest::TearDown();
    }
    // Makes a window and hands it to the caller, who owns it. Both folders are set before
    // FormCreate, because that is where the stored lists are read; set later, they would have no
    // effect on what the window starts with.
    TfSVP* MakeWindow() {
        auto* w = new TfSVP;
        fSVP = w;
        w->CarriedOverFolder = programFolder_;
        w->OldProgramFolder = oldProgramFolder_;
        w->FormCreate();
        return w;
    }
    // A new window as the next start of the program would make it.
    void Restart() {
        // Both windows go before the settings are reloaded, so whatever the new pair shows has to
        // come from the stored files and settings and not from widgets that were still alive.
        delete window_;
        delete offsets_;
        nvs::SettingsFile::Main().Reload();
        offsets_ = new TOffsets;
        Offsets = offsets_;
        offsets_->FormCreate();
        window_ = MakeWindow();
    }
    // Returns the path in the form Load takes. The bytes are the test's own, so a case can hold
    // line ends, a cut-off number or binary junk.
    std::string WriteCast(const char* name, const QByteArray& bytes) {
        const QString path = root_ + "/casts/" + name;
        nvs::test::WriteAll(path, bytes);
        return path.toStdString();
    }
    void Load(const std::string& path) {
        // Takes the place of the file choice, so the click loads this path at once. The path is
        // captured by value because the function stays in the window after Load has returned.
        window_->ChooseSourceFile = [path] { return QString::fromStdString(path); };
        window_->BitBtn1Click();
    }
    // Runs the whole chain in its required order: each stage works on the list the stage before it
    // filled, and the depth has to be typed first because the stages take it over as they start.
    // The profile is built but not switched on; cUseSVP is left to the caller.
    void BuildProfile() {
        window_->eMaxDepth->setText(QString::number(kMaxDepth));
        Load(WriteCast("good.txt", kSoundVelocityCast));
        window_->bRawToSVVClick();
        window_->bSVVtoAveragedSVClick();
        window_->bAveragedSVtoSVPClick();
    }
    // A failed ASSERT here leaves only this helper, not the test that called it. The size is
    // compared before the loop so that no index runs past the profile. Rounding to two decimals
    // moves a value by at most 0.005; the tolerance is a hair wider for the floating-point
    // remainder.
    static void ExpectProfile(const std::vector<double>* profile, const std::vector<double>& expected) {
        ASSERT_NE(profile, nullptr);
        ASSERT_EQ(profile->size(), expected.size());
        // The column holds two decimals, halves rounded away from zero.
        for (size_t d = 0; d < expected.size(); ++d) EXPECT_NEAR((*profile)[d], expected[d], 0.00501) << d;
    }
    // Replaces the text of column line `line` the way typing does (select it, type over it).
    void TypeIntoColumn(int line, const QString& text) {
        // The cursor starts at the beginning of the block and the anchor stays there, so the
        // insertion replaces the text of the line but not its line break. Nothing here presses
        // Enter or moves the focus, so the edit is left unfinished.
        QTextCursor cursor(window_->mSVPColumn->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        window_->mSVPColumn->setTextCursor(cursor);
        window_->mSVPColumn->insertPlainText(text);
    }
    // Today's dated copy of the column as raw bytes, so that comparisons cover line ends as well
    // as numbers.
    QByteArray DatedColumnBytes() const {
        return nvs::test::ReadAll(QString::fromStdString(
            SoundVelocityFiles::DatedCopyPath(nvs::SvpFolder, nvs::DateFolderName(), SoundVelocityFiles::Column)));
    }
    // Follows programFolder_, so a test that changes the window's carried-over folder has to
    // change this member too.
    QByteArray CarriedColumnBytes() const {
        return nvs::test::ReadAll(
            QString::fromStdString(SoundVelocityFiles::ProgramCopyPath(programFolder_, SoundVelocityFiles::Column)));
    }
    std::string programFolder_;
    std::string oldProgramFolder_;
    // Plain owning pointers: Restart and one of the tests delete the windows and put new ones in
    // their place. TearDown deletes whichever are there at the end, so a replacement must always
    // be stored back here.
    TOffsets* offsets_ = nullptr;
    TfSVP* window_ = nullptr;
};

TEST_F(SoundVelocityWindow, CastThroughTheThreeStagesBecomesTheProfileInUse) {
    EXPECT_FALSE(window_->bSaveClose->isEnabled());
    // The default pattern, which BuildProfile relies on without setting it. It skips the 23
    // characters of a time such as 2026-12-12T10:15:00.000 and then reads two numbers, the
    // velocity first.
    EXPECT_EQ(window_->eSearchString->text(), "%*23s %lf,%lf");
    BuildProfile();
    const auto lists = window_->Lists();
    // The extracted rows put the depth first although the cast has the velocity first. Two
    // readings at 1 m stay two rows here; they are merged in the next stage.
    EXPECT_EQ(lists[1], (Lines{"0,1500.000", "1,1502.000", "1,1504.000", "2,1506.000"}));
    EXPECT_EQ(lists[2].size(), size_t(kMaxDepth + 1));
    // A row is depth, mean velocity and number of readings: (1502 + 1504) / 2 = 1503.00 from 2
    // readings.
    EXPECT_EQ(lists[2][1], "1,1503.00,2");
    // The deepest extracted row is at 2 m, yet the column goes down to Max Depth, so the metres
    // below the cast are filled as well.
    EXPECT_EQ(lists[3].size(), size_t(kMaxDepth + 1));
    EXPECT_EQ(lists[3][0], "1500.00");
    // This agrees with a mean from the surface down, with the last velocity held below the cast:
    // (1500 + 1503 + 9 x 1506) / 11 = 16557 / 11 = 1505.18.
    EXPECT_EQ(lists[3][10], "1505.18");
    EXPECT_TRUE(window_->bSaveClose->isEnabled());
    EXPECT_EQ(window_->ProfileInUse(), nullptr);  // built, not yet switched on
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());

    window_->cUseSVP->setChecked(true);
    ExpectProfile(window_->ProfileInUse(), ExpectedColumn());
    // While a profile is in use the single velocity cannot be edited in the offsets window.
    // Switching the profile off has to give the field back, which is checked a few steps on.
    EXPECT_FALSE(offsets_->SV->isEnabled());
    EXPECT_EQ(offsets_->bSVP->text(), "SVP Profile Used");
    window_->cUseSVP->setChecked(false);
    EXPECT_EQ(window_->ProfileInUse(), nullptr);
    EXPECT_TRUE(offsets_->SV->isEnabled());
    EXPECT_EQ(offsets_->bSVP->text(), "Single SV Used");
}

// A cast that cannot be read (missing, a folder, a named pipe with no writer, a device, a file
// the user may not read) is refused at once with the file and the system's reason; the
// source list stays as it was.
TEST_F(SoundVelocityWindow, ACastThatCannotBeReadNamesTheFileAndTheSystemsReason) {
    Load(WriteCast("good.txt", kSoundVelocityCast));
    const QString before = window_->mRawSVData->toPlainText();
    // Without this, a source list that was empty all along would pass the comparisons in the loop.
    ASSERT_FALSE(before.isEmpty());
    for (const nvs::test::UnusableFile& file : nvs::test::MakeUnusableFiles(root_ + "/unusable", ".txt")) {
        SCOPED_TRACE(file.name);
        // Some files are unreadable only to an ordinary user. This block first tries whether the
        // user taken on is really refused; where that cannot be arranged, the file is skipped with
        // a warning instead of failing for a reason that has nothing to do with the window.
        if (file.asUser) {
            nvs::test::AsOrdinaryUser user(true);
            if (!nvs::test::AsOrdinaryUser::Refused(file.path)) {
                GTEST_LOG_(WARNING) << "no ordinary user can be taken on here; " << file.name << " is not tried";
                continue;
            }
        }
        nvs::MessageSink::ClearRecorded();
        {
            // Opening a named pipe that has no writer can block the reader. This guard and the
            // change of user cover just the load; the block ends before the checks, which run as
            // the user the test started with.
            nvs::test::PipeRescue rescue(file.path);
            nvs::test::AsOrdinaryUser user(file.asUser);
            Load(file.path.toStdString());
        }
        EXPECT_EQ(window_->mRawSVData->toPlainText(), before);
        const QStringList said = nvs::MessageSink::RecordedTexts();
        // One message has to carry both the path and the system's reason, so a second message
        // would be a failure even if the texts were right.
        ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
        EXPECT_TRUE(said[0].contains(file.path)) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(file.reason)) << said[0].toStdString();
    }
}

// A cast that holds no byte is said to be empty, with the file; the source list and the
// profile in use stay as they were.
TEST_F(SoundVelocityWindow, AnEmptyCastIsSaidToBeEmpty) {
    BuildProfile();
    window_->cUseSVP->setChecked(true);
    const auto listsBefore = window_->Lists();
    // The source list must hold something here, or the comparison after the load could not tell a
    // kept list from a wiped one.
    ASSERT_FALSE(listsBefore[0].empty());
    const std::string path = WriteCast("empty.txt", QByteArray());
    nvs::MessageSink::ClearRecorded();
    Load(path);
    // Compares all four lists, the source list included, because an empty file is refused before
    // it replaces anything.
    EXPECT_EQ(window_->Lists(), listsBefore);
    ExpectProfile(window_->ProfileInUse(), ExpectedColumn());
    const QStringList said = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
    EXPECT_TRUE(said[0].contains(QString::fromStdString(path))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("empty")) << said[0].toStdString();
}

TEST_F(SoundVelocityWindow, BadCastsKeepThePreviousProfile) {
    BuildProfile();
    window_->cUseSVP->setChecked(true);
    const auto listsBefore = window_->Lists();
    // messageExpected is about the refusal alone. The out-of-range question is counted separately,
    // from the text of the cast.
    struct Case {
        const char* name;
        QByteArray cast;
        nvs::MessageAnswer answer;  // to each out-of-range question
        bool messageExpected;
    };
    // An empty file never reaches the source list: it is refused as it is loaded
    // (AnEmptyCastIsSaidToBeEmpty).
    const Case cases[] = {
        {"header only", "Time SV,Depth\r\n", nvs::MessageAnswer::Yes, true},
        {"truncated mid-number", "2026-12-12T10:15:00.000 15", nvs::MessageAnswer::Yes, true},
        {"velocity 0, skipped with OK", "2026-12-12T10:15:00.000 0,0.2\r\n", nvs::MessageAnswer::Yes, true},
        {"velocity 0, Cancel", "2026-12-12T10:15:00.000 0,0.2\r\n", nvs::MessageAnswer::No, false},
        {"binary junk", QByteArray("\x00\xff\xfe\x01\x02garbage\x7f", 13), nvs::MessageAnswer::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        // Queued before the stage runs, because the question is asked and answered inside the
        // click.
        nvs::MessageSink::QueueAnswer(c.answer);
        Load(WriteCast("bad.txt", c.cast));
        window_->bRawToSVVClick();
        const auto lists = window_->Lists();
        // List 0 is left out on purpose: these casts can be read as files, so they do replace the
        // source text. Only what was derived from the earlier cast has to survive.
        EXPECT_EQ(lists[1], listsBefore[1]);
        EXPECT_EQ(lists[2], listsBefore[2]);
        EXPECT_EQ(lists[3], listsBefore[3]);
        EXPECT_TRUE(window_->cUseSVP->isChecked());
        ExpectProfile(window_->ProfileInUse(), ExpectedColumn());
        const QStringList texts = nvs::MessageSink::RecordedTexts();
        const bool asked = c.cast.contains(" 0,0.2");
        // A velocity of 0 answered with Yes gives two texts, the question and then the refusal,
        // since skipping the only row leaves nothing to extract. Answered with No it gives the
        // question alone. The other casts give just the refusal.
        EXPECT_EQ(texts.size(), (asked ? 1 : 0) + (c.messageExpected ? 1 : 0)) << texts.join("|").toStdString();
        if (asked) EXPECT_TRUE(texts[0].startsWith("Value exceeds SV range!"));
    }

    // A file that cannot be read leaves even the source list alone.
    nvs::MessageSink::ClearRecorded();
    const QString source = window_->mRawSVData->toPlainText();
    // In contrast to the casts above, a missing file is refused at loading, so list 0 must be
    // unchanged too.
    Load((root_ + "/casts/missing.txt").toStdString());
    EXPECT_EQ(window_->mRawSVData->toPlainText(), source);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
}

TEST_F(SoundVelocityWindow, BadAveragedListsKeepThePreviousProfile) {
    BuildProfile();
    window_->cUseSVP->setChecked(true);
    const Lines column = window_->Lists()[3];
    struct Case { const char* name; Lines averaged; };
    const Case cases[] = {
        {"depths going backwards", {"0,1500.00,1", "3,1501.00,1", "2,1502.00,1"}},
        {"velocity 0 at 1 m", {"0,1500.00,1", "1,0,1"}},
        {"no surface value", {"", "1,1500.00,1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        // Writes the averaged list directly, which gets faults into it that the first two stages
        // need not produce.
        window_->SetList(2, c.averaged);
        window_->bAveragedSVtoSVPClick();
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
        EXPECT_EQ(window_->Lists()[3], column);
        // The old column stays shown and applied, but it no longer belongs to the averaged list
        // beside it, and Save is disabled.
        EXPECT_FALSE(window_->bSaveClose->isEnabled());
        ExpectProfile(window_->ProfileInUse(), ExpectedColumn());
    }
}

TEST_F(SoundVelocityWindow, AnEmptyColumnSwitchesTheProfileOffWithAMessage) {
    const QString empty = "SVP Column is empty. Please load or create an SVP profile first.";
    // Nothing built: the box will not stay checked.
    window_->cUseSVP->setChecked(true);
    // The handler takes the tick back while setChecked is still running, so the box is already
    // clear on return.
    EXPECT_FALSE(window_->cUseSVP->isChecked());
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{empty});
    EXPECT_EQ(offsets_->bSVP->text(), "Single SV Used");
    EXPECT_TRUE(offsets_->SV->isEnabled());

    // In use, then a new extraction empties the column: the single velocity is back.
    BuildProfile();
    window_->cUseSVP->setChecked(true);
    nvs::MessageSink::ClearRecorded();
    // An extraction that succeeds empties the column, as it no longer matches the new rows. A
    // refused one leaves it alone, as BadCastsKeepThePreviousProfile shows.
    window_->bRawToSVVClick();
    EXPECT_TRUE(window_->Lists()[3].empty());
    EXPECT_FALSE(window_->cUseSVP->isChecked());
    EXPECT_EQ(window_->ProfileInUse(), nullptr);
    // The list is compared whole: switching off must be reported once, not once for the column and
    // again for the box.
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{empty});
    EXPECT_TRUE(offsets_->SV->isEnabled());

    // The graph editor writing rows back does the same.
    window_->bSVVtoAveragedSVClick();
    // The extraction above is still valid, so stages 2 and 3 are enough to have a column again.
    window_->bAveragedSVtoSVPClick();
    window_->cUseSVP->setChecked(true);
    nvs::MessageSink::ClearRecorded();
    // Takes the place of the graph editor. Returned rows mean the edit was accepted; an empty
    // optional means it was cancelled.
    window_->EditAveragedRows = [](const Lines& rows) -> std::optional<Lines> {
        Lines edited = rows;
        edited[0] = "0,1499.00,1";
        return edited;
    };
    window_->bGraphClick();
    EXPECT_EQ(window_->Lists()[2][0], "0,1499.00,1");
    EXPECT_TRUE(window_->Lists()[3].empty());
    EXPECT_FALSE(window_->bSaveClose->isEnabled());
    EXPECT_FALSE(window_->cUseSVP->isChecked());
    // The order counts: emptying the column switches the profile off and reports that first, and
    // the note about regenerating comes after it.
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), (QStringList{empty, "Data updated. Please regenerate SVP Column."}));
}

TEST_F(SoundVelocityWindow, SaveAndCloseThenANewStartReadsFilesAndSettingsBack) {
    BuildProfile();
    window_->cUseSVP->setChecked(true);
    window_->rDFirst->setChecked(true);
    // Set after the stages have run, so the new pattern is only stored and does not affect the
    // lists already built.
    window_->eSearchString->setText("%*s %lf,%lf");
    window_->show();
    const auto lists = window_->Lists();
    window_->BitBtn2Click();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    // The four values of SoundVelocityFiles::List run from 0 to 3 in the order of Lists(). Each
    // list is saved twice, as today's dated copy and as the carried-over copy.
    for (int i = 0; i < 4; ++i) {
        const auto list = static_cast<SoundVelocityFiles::List>(i);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(
            SoundVelocityFiles::DatedCopyPath(nvs::SvpFolder, nvs::DateFolderName(), list))));
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(SoundVelocityFiles::ProgramCopyPath(programFolder_, list))));
    }
    const nvs::IniFile ini = WrittenSettings();
    EXPECT_EQ(ini.ReadString("SVP", "cUseSVP", ""), "1");
    EXPECT_EQ(ini.ReadString("SVP", "eSearchString", ""), "%*s %lf,%lf");
    EXPECT_EQ(ini.ReadString("SVP", "eMaxDepth", ""), "10");
    EXPECT_EQ(ini.ReadString("SVP", "rSVFirst", ""), "0");
    EXPECT_EQ(ini.ReadString("SVP", "rDFirst", ""), "1");

    Restart();
    // Lists 0 to 2 have to come back as well, so that the stages can be run again without loading
    // the cast anew.
    EXPECT_EQ(window_->Lists(), lists);
    EXPECT_TRUE(window_->cUseSVP->isChecked());
    ExpectProfile(window_->ProfileInUse(), ExpectedColumn());
    EXPECT_EQ(offsets_->bSVP->text(), "SVP Profile Used");
    EXPECT_TRUE(window_->rDFirst->isChecked());
    EXPECT_EQ(window_->eSearchString->text(), "%*s %lf,%lf");
    EXPECT_EQ(window_->eMaxDepth->text(), "10");

    // A stored "in use" with a column file that does not read back whole: off, silently.
    nvs::test::WriteAll(QString::fromStdString(SoundVelocityFiles::DatedCopyPath(
                            nvs::SvpFolder, nvs::DateFolderName(), SoundVelocityFiles::Column)),
                        "1500.00\r\n0\r\n");
    // Cleared so that the silence checked below is that of the restart. The stored column ends in
    // a velocity of 0, which is out of range, so the whole column is turned down although cUseSVP
    // is still stored as 1.
    nvs::MessageSink::ClearRecorded();
    Restart();
    EXPECT_FALSE(window_->cUseSVP->isChecked());
    EXPECT_EQ(window_->ProfileInUse(), nullptr);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    // Neither of the two captions the switch sets: at this start the profile was not switched in
    // either direction.
    EXPECT_EQ(offsets_->bSVP->text(), "Sound Velocity Profile");
    EXPECT_TRUE(offsets_->SV->isEnabled());
}

TEST_F(SoundVelocityWindow, SaveFailureStaysOpenAndSaysWhy) {
    BuildProfile();
    window_->show();
    // An ordinary file stands where a folder would be needed, so nothing can be created below it,
    // whatever rights the user running the test has.
    nvs::test::WriteAll(root_ + "/not-a-folder", "x");
    nvs::SvpFolder = (root_ + "/not-a-folder/SVP/").toStdString();
    window_->BitBtn2Click();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    // The failed save must not leave a carried-over copy of the source list either, or the next
    // start could pick up part of a set.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(
        SoundVelocityFiles::ProgramCopyPath(programFolder_, SoundVelocityFiles::RawData))));
}

TEST_F(SoundVelocityWindow, AutoDetectDefaultsAndDoubleClick) {
    struct Case { const char* name; QByteArray cast; bool found; const char* pattern; bool svFirst; };
    const Case cases[] = {
        {"comma header, depth before SV", "Date,Time,Depth (m),Pressure (dbar),SV (m/s),Temp\r\n1,2,3,4,1500,9\r\n",
         true, "%*[^,],%*[^,],%*[^,],%lf,%lf", false},
        {"semicolon", "SV;DEPTH\r\n1500;3\r\n", true, "%lf;%lf", true},
        {"no header", "1500,3\r\n", false, "%*23s %lf,%lf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        // Puts the pattern and the column order back first, so no case inherits what the case
        // before it detected. The case without a header depends on this: it expects the defaults
        // to be still there.
        window_->Defaults1Click();
        Load(WriteCast("detect.txt", c.cast));
        window_->AutoDedetct1Click();
        EXPECT_EQ(window_->eSearchString->text(), c.pattern);
        EXPECT_EQ(window_->rSVFirst->isChecked(), c.svFirst);
        EXPECT_EQ(window_->rDFirst->isChecked(), !c.svFirst);
        // Detection reports exactly once whether it succeeds or not; the opening words of the text
        // tell the two apart.
        ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
        EXPECT_EQ(nvs::MessageSink::RecordedTexts()[0].startsWith("Auto-detected format:\n"), c.found);
    }
    nvs::MessageSink::ClearRecorded();
    window_->SetList(0, {});
    window_->AutoDedetct1Click();
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{"No data loaded. Please load a file first."});

    // All three settings are moved off their defaults, so each check after Defaults1Click proves a
    // real change. Double-clicking the pattern field is a second way to its default.
    window_->eSearchString->setText("%lf");
    window_->eMaxDepth->setText("40");
    window_->rDFirst->setChecked(true);
    window_->Defaults1Click();
    EXPECT_EQ(window_->eSearchString->text(), "%*23s %lf,%lf");
    EXPECT_EQ(window_->eMaxDepth->text(), "200");
    EXPECT_TRUE(window_->rSVFirst->isChecked());
    window_->eSearchString->setText("%lf");
    window_->eSearchStringDblClick();
    EXPECT_EQ(window_->eSearchString->text(), "%*23s %lf,%lf");
}

TEST_F(SoundVelocityWindow, GraphNeedsAveragedRowsAndCancelChangesNothing) {
    // EditAveragedRows is not set yet and nothing is built, so the click has to be refused before
    // any editing starts.
    window_->bGraphClick();
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{"No data to graph. Please process SVP data first."});
    BuildProfile();
    nvs::MessageSink::ClearRecorded();
    const auto lists = window_->Lists();
    // An empty optional is the answer for Cancel. The column and the Save button have to stay as
    // they are, whereas accepted rows empty the one and disable the other.
    window_->EditAveragedRows = [](const Lines&) { return std::optional<Lines>{}; };
    window_->bGraphClick();
    EXPECT_EQ(window_->Lists(), lists);
    EXPECT_TRUE(window_->bSaveClose->isEnabled());
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
}

TEST_F(SoundVelocityWindow, MaxDepthThatIsNoNumberStopsTheStage) {
    // setText does not raise the field's editing-finished signal, so the text is still unjudged
    // when the stage starts, and the stage itself has to check it.
    window_->eMaxDepth->setText("20m");  // typed, not yet finished
    // The cast is a good one, so the depth is the only thing that can stop the stage. BuildProfile
    // has not run here, which is why the depth in force is the default 200 and not 10.
    Load(WriteCast("good.txt", kSoundVelocityCast));
    window_->bRawToSVVClick();
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
              QStringList{"Max Depth: '20m' is not a number; it takes a whole number from 0 to 12000 m, with '.' as "
                          "the decimal point. 200 m stays in force."});
    EXPECT_TRUE(window_->Lists()[1].empty()) << "the stage did not run";
    EXPECT_EQ(window_->eMaxDepth->text(), "200") << "the depth in force is shown again";
}

TEST_F(SoundVelocityWindow, OffsetsLogCarriesTheProfileNoteWhileTheSvKeyKeepsItsText) {
    BuildProfile();
    window_->cUseSVP->setChecked(true);
    offsets_->OffsetA->setText("1.2");
    offsets_->OffsetB->setText("2.0");
    offsets_->OffsetC->setText("0.8");
    // The field is disabled while the profile is in use, but a disabled field still takes a text
    // set from code.
    offsets_->SV->setText("1490");
    offsets_->TideHt->setText("0");
    offsets_->Location->setText("L");
    offsets_->SurveyBoat->setText("B");
    offsets_->Surveyor->setText("S");
    offsets_->BitBtn1Click();
    const std::string log =
        nvs::test::ReadAll(QString::fromStdString(nvs::OffsetsCheck::LogPath(nvs::LogFolder, nvs::DateFolderName())))
            .toStdString();
    EXPECT_NE(log.find("Sound Velocity....................\t=Sound velocity profile used\r\n"), std::string::npos);
    // The log has the note in place of a number, while the settings key keeps the single velocity,
    // so the 1490 is not lost during the use of a profile.
    EXPECT_EQ(WrittenSettings().ReadString("ECHOSOUNDER_OFFSETS", "SV", ""), "1490");
}

// A hand edit of the column is judged when it is finished (Enter, leaving the list, or a pause
// in typing), never key by key: until then the depth correction keeps the column in use. A
// finished value that does not read is refused once and the column in use stays applied,
// shown and switched on.
TEST_F(SoundVelocityWindow, HandEditIsJudgedWhenFinished) {
    BuildProfile();
    window_->cUseSVP->setChecked(true);
    window_->show();
    window_->activateWindow();
    // Key presses and focus changes are only dependable in an active window, and the cases that
    // leave the list or press Tab depend on the focus really moving.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    // A copy and not the pointer, because the profile behind the pointer changes as edits are
    // accepted.
    const std::vector<double> built = *window_->ProfileInUse();
    const QString outOfRange = "SV value at %1 is out of range. Please check, correct retry. The sound velocity "
                               "there is %2 m/s; it must lie between 1300 and 1700 m/s, both excluded.";

    enum class Finish { Enter, Leave, Tab, Pause };
    // The line is the zero-based line of the column and therefore the depth in metres, which the
    // messages quote. A refusal without its own text is expected to be the out-of-range one.
    struct Case {
        const char* name;
        Finish finish;
        int line;
        const char* typed;
        bool accepted;
        const char* said = nullptr;  // a refusal that is not about the range
    };
    const Case cases[] = {
        {"Enter, good value", Finish::Enter, 3, "1460.25", true},
        {"Enter, half typed", Finish::Enter, 4, "14", false},
        {"leaving the list, good value", Finish::Leave, 2, "1455.5", true},
        {"leaving the list, not a number", Finish::Leave, 5, "15O0", false,
         "SV value at 5 is not a number: '15O0'. Type the sound velocity in m/s with '.' as the decimal point."},
        {"Tab, good value", Finish::Tab, 8, "1491", true},
        {"Tab, a letter", Finish::Tab, 9, "x", false,
         "SV value at 9 is not a number: 'x'. Type the sound velocity in m/s with '.' as the decimal point."},
        {"Enter, line emptied", Finish::Enter, 1, "", false,
         "SV value at 1 is empty. Every metre down to the deepest needs a sound velocity in m/s."},
        {"pause, good value", Finish::Pause, 6, "1470", true},
        {"pause, half typed", Finish::Pause, 7, "1", false},
    };
    // The profile expected at each moment. Only accepted cases change it, so the edits add up from
    // case to case and a refused one must leave every earlier edit in force.
    std::vector<double> inUse = built;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        // Taken before the typing, since a refused edit has to bring back exactly this text.
        const QString before = window_->mSVPColumn->toPlainText();
        window_->mSVPColumn->setFocus();
        QTextCursor cursor(window_->mSVPColumn->document()->findBlockByNumber(c.line));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        window_->mSVPColumn->setTextCursor(cursor);
        // Key by key: no judgement, no message, the column in use applied throughout.
        if (*c.typed == '\0') QTest::keyClick(window_->mSVPColumn, Qt::Key_Backspace);
        // An empty text makes no passes, so the emptied line is typed with the single Backspace
        // above and judged only when Enter is pressed.
        for (const char key : std::string(c.typed)) {
            QTest::keyClick(window_->mSVPColumn, key);
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << key;
            ASSERT_NE(window_->ProfileInUse(), nullptr) << key;
            EXPECT_EQ(*window_->ProfileInUse(), inUse) << key;
            EXPECT_TRUE(window_->cUseSVP->isChecked());
            // The running timer is what marks an edit as pending; each key has to leave it active.
            EXPECT_TRUE(window_->tColumnEdit->isActive());
        }
        EXPECT_EQ(window_->mSVPColumn->document()->findBlockByNumber(c.line).text(), c.typed);
        switch (c.finish) {
        case Finish::Enter:
            QTest::keyClick(window_->mSVPColumn, Qt::Key_Return);
            break;
        case Finish::Leave:
            window_->eMaxDepth->setFocus();
            break;
        case Finish::Tab:
            // Tab moves on to the next control; it never becomes part of a velocity.
            QTest::keyClick(window_->mSVPColumn, Qt::Key_Tab);
            EXPECT_FALSE(window_->mSVPColumn->toPlainText().contains('\t'));
            EXPECT_NE(window_->focusWidget(), window_->mSVPColumn);
            break;
        case Finish::Pause:
            // The pause has run out (driven here, not waited for).
            QMetaObject::invokeMethod(window_->tColumnEdit, "timeout");
            break;
        }
        // Raising the timeout signal by hand does not stop a QTimer, so in the pause cases the
        // window's own handler must have stopped it. A timer left running would judge the same
        // edit again later.
        EXPECT_FALSE(window_->tColumnEdit->isActive());
        // These four hold for accepted and refused edits alike: a refusal falls back to the column
        // in use instead of switching the profile off.
        EXPECT_TRUE(window_->cUseSVP->isChecked());
        EXPECT_EQ(offsets_->bSVP->text(), "SVP Profile Used");
        EXPECT_FALSE(offsets_->SV->isEnabled());
        EXPECT_TRUE(window_->bSaveClose->isEnabled());
        if (c.accepted) {
            inUse[size_t(c.line)] = std::stod(c.typed);
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
            // An accepted text stays as it was typed: "1455.5" is not rewritten with two decimals.
            EXPECT_EQ(window_->mSVPColumn->document()->findBlockByNumber(c.line).text(), c.typed);
        } else {
            EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
                      QStringList{c.said != nullptr ? QString::fromLatin1(c.said)
                                                    : outOfRange.arg(c.line).arg(QString::fromLatin1(c.typed))});
            EXPECT_EQ(window_->mSVPColumn->toPlainText(), before);  // the column in use, shown
        }
        ASSERT_NE(window_->ProfileInUse(), nullptr);
        // Compared exactly, because a finished edit may change its own metre and must leave the
        // other ten untouched.
        EXPECT_EQ(*window_->ProfileInUse(), inUse);
        // Nothing further is said about the finished edit.
        window_->eSearchString->setFocus();
        // After Enter or a pause the list still had the focus, so leaving it now finishes the same
        // edit a second time. A refusal must not be repeated for that.
        QCoreApplication::processEvents();
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), c.accepted ? 0 : 1);
    }
    // Enter went on to the next metre's line rather than making a line that would move every
    // deeper value a metre down.
    EXPECT_EQ(window_->mSVPColumn->document()->blockCount(), kMaxDepth + 1);

    // What "Save && Close" stores is what is applied.
    nvs::MessageSink::ClearRecorded();
    window_->BitBtn2Click();
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    EXPECT_TRUE(DatedColumnBytes().contains("\r\n1455.5\r\n1460.25\r\n"));
}

// With the profile switched off, a finished column that does not read is no profile: it cannot
// be switched on or stored until it is corrected.
TEST_F(SoundVelocityWindow, HandEditedColumnNotInUseIsCheckedWhenSwitchedOn) {
    BuildProfile();
    // The edit is not finished, and with the profile off nothing is said about it yet. Ticking the
    // box is what gets it judged.
    TypeIntoColumn(3, "14");
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    window_->cUseSVP->setChecked(true);
    EXPECT_FALSE(window_->cUseSVP->isChecked());
    EXPECT_EQ(window_->ProfileInUse(), nullptr);
    EXPECT_EQ(offsets_->bSVP->text(), "Single SV Used");
    // The same check that refuses the switch also blocks saving, so a column with 14 m/s in it
    // cannot reach the files.
    EXPECT_FALSE(window_->bSaveClose->isEnabled());
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
              QStringList{"SV value at 3 is out of range. Please check, correct retry. The sound velocity there is 14 "
                          "m/s; it must lie between 1300 and 1700 m/s, both excluded."});

    nvs::MessageSink::ClearRecorded();
    TypeIntoColumn(3, "1460.25");
    window_->cUseSVP->setChecked(true);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    ASSERT_NE(window_->ProfileInUse(), nullptr);
    EXPECT_NEAR((*window_->ProfileInUse())[3], 1460.25, 1e-9);
    EXPECT_EQ(offsets_->bSVP->text(), "SVP Profile Used");
}

// A column pasted by hand, with no stage run, is a profile like a built one.
TEST_F(SoundVelocityWindow, PastedColumnIsUsedAndSaved) {
    // The text ends in a line break, so the editor holds a fourth, empty line. As the last one it
    // is no missing metre: the profile has three values.
    QApplication::clipboard()->setText("1500.00\n1501.50\n1502.00\n");
    window_->mSVPColumn->setFocus();
    window_->mSVPColumn->paste();
    EXPECT_EQ(window_->mSVPColumn->toPlainText(), "1500.00\n1501.50\n1502.00\n");
    window_->cUseSVP->setChecked(true);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_TRUE(window_->cUseSVP->isChecked());
    ASSERT_NE(window_->ProfileInUse(), nullptr);
    // Three values are accepted although Max Depth is far larger: the length of a hand-made column
    // is not tied to that field.
    EXPECT_EQ(*window_->ProfileInUse(), (std::vector<double>{1500.0, 1501.5, 1502.0}));
    EXPECT_EQ(offsets_->bSVP->text(), "SVP Profile Used");
    ASSERT_TRUE(window_->bSaveClose->isEnabled());
    window_->show();
    window_->BitBtn2Click();
    EXPECT_FALSE(window_->isVisible());
    // The empty last line is written as a line of its own, hence the second pair of line-end
    // characters. The restart below reads the file back as three values all the same.
    EXPECT_EQ(DatedColumnBytes(), "1500.00\r\n1501.50\r\n1502.00\r\n\r\n");
    Restart();
    EXPECT_TRUE(window_->cUseSVP->isChecked());
    EXPECT_EQ(*window_->ProfileInUse(), (std::vector<double>{1500.0, 1501.5, 1502.0}));
}

// Stages 1 and 2 empty the column: "Save && Close" cannot store that over the stored profile.
TEST_F(SoundVelocityWindow, EmptiedColumnIsNeverStoredOverTheStoredProfile) {
    BuildProfile();
    window_->show();
    window_->BitBtn2Click();
    const QByteArray dated = DatedColumnBytes(), carried = CarriedColumnBytes();
    // Guards the comparisons in the loop against empty files: eleven lines such as "1500.00" with
    // their line ends take at least 99 bytes.
    ASSERT_GT(dated.size(), 50);
    ASSERT_EQ(carried, dated);
    for (const int stage : {1, 2}) {
        SCOPED_TRACE(stage);
        // Built anew in each pass, because the stage clicked in the pass before emptied the
        // column.
        BuildProfile();
        window_->show();
        (stage == 1 ? window_->bRawToSVV : window_->bSVVtoAveragedSV)->click();
        ASSERT_TRUE(window_->Lists()[3].empty());
        EXPECT_FALSE(window_->bSaveClose->isEnabled());
        nvs::MessageSink::ClearRecorded();
        // Calling the handler goes round the disabled button, so the handler has to refuse an
        // empty column by itself. Neither stored copy may change.
        window_->BitBtn2Click();  // as a click that reached it anyway
        EXPECT_TRUE(window_->isVisible());
        EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
                  QStringList{"SVP Column is empty. Please load or create an SVP profile first."});
        EXPECT_EQ(DatedColumnBytes(), dated);
        EXPECT_EQ(CarriedColumnBytes(), carried);
    }
}

// The carried-over copies are written to the settings folder, never beside the executable;
// copies an older version left there are read once, until the settings folder has its own.
TEST_F(SoundVelocityWindow, CarriedOverCopiesLiveInTheSettingsFolder) {
    // The window from SetUp had its carried-over folder set by MakeWindow. A fresh one is needed
    // to see the folder the constructor chooses, which is checked before FormCreate.
    delete window_;
    auto* w = new TfSVP;
    window_ = w;
    fSVP = w;
    EXPECT_EQ(QDir(QString::fromStdString(w->CarriedOverFolder)).absolutePath(),
              QDir(root_ + "/config/Norvik/NVS").absolutePath());
    w->OldProgramFolder = oldProgramFolder_;
    // The helpers and checks look in programFolder_, so it has to follow the folder this window
    // really uses.
    programFolder_ = w->CarriedOverFolder;
    const QString oldColumn =
        QString::fromStdString(SoundVelocityFiles::ProgramCopyPath(oldProgramFolder_, SoundVelocityFiles::Column));
    nvs::test::WriteAll(oldColumn, "1490.00\r\n1491.00\r\n");
    w->FormCreate();
    // There is no dated copy and none in the settings folder yet, so the older folder's column is
    // the one that is read.
    EXPECT_EQ(window_->Lists()[3], (Lines{"1490.00", "1491.00"}));

    BuildProfile();
    window_->show();
    window_->BitBtn2Click();
    EXPECT_FALSE(window_->isVisible());
    for (int i = 0; i < 4; ++i) {
        const auto list = static_cast<SoundVelocityFiles::List>(i);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(SoundVelocityFiles::ProgramCopyPath(programFolder_, list))));
        // The column is left out because the test itself put one into the older folder; its
        // content is checked after the loop.
        if (list != SoundVelocityFiles::Column)
            EXPECT_FALSE(QFileInfo::exists(
                QString::fromStdString(SoundVelocityFiles::ProgramCopyPath(oldProgramFolder_, list))));
    }
    EXPECT_EQ(nvs::test::ReadAll(oldColumn), "1490.00\r\n1491.00\r\n");  // left as it was
    // The next day (no dated copy) starts from the settings folder's copy, not the old one.
    const QString dated = QString::fromStdString(
        SoundVelocityFiles::DatedCopyPath(nvs::SvpFolder, nvs::DateFolderName(), SoundVelocityFiles::Column));
    // The dated copy has to go, or the new window could start from it and the choice between the
    // other two would not be tested.
    ASSERT_TRUE(QFile::remove(dated));
    // Built from the cast, this column has eleven lines and cannot be confused with the two lines
    // in the older folder.
    const Lines saved = window_->Lists()[3];
    delete window_;
    w = new TfSVP;
    window_ = w;
    fSVP = w;
    w->OldProgramFolder = oldProgramFolder_;
    w->FormCreate();
    EXPECT_EQ(window_->Lists()[3], saved);
}

// Max Depth sizes every list: a value beyond the limit is refused with the limit named, from
// the field and from the settings file.
TEST_F(SoundVelocityWindow, MaxDepthBeyondTheLimitIsRefusedWithTheLimitNamed) {
    // Puts 10 m in force and fills the lists, so that a refused depth has something to leave
    // unchanged.
    BuildProfile();
    const auto before = window_->Lists();
    // 12001 is the first value past the limit, and the last one is too large even for a 64-bit
    // integer. Each must be refused as out of range and quoted as typed, not wrapped round or cut.
    for (const char* text : {"2000000000", "200000000", "12001", "99999999999999999999"}) {
        SCOPED_TRACE(text);
        const QString expected =
            QStringLiteral("Max Depth: %1 m is out of range; it takes a whole number from 0 to 12000 m. %2 m stays in "
                           "force.")
                .arg(text)
                .arg(kMaxDepth);
        // Each stage finishes the typed depth: refused, the stage does not run.
        for (int stage = 2; stage <= 3; ++stage) {
            nvs::MessageSink::ClearRecorded();
            // Typed again for each stage, because a refusal puts the depth in force back into the
            // field.
            window_->eMaxDepth->setText(text);
            if (stage == 2)
                window_->bSVVtoAveragedSVClick();
            else
                window_->bAveragedSVtoSVPClick();
            EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{expected});
            EXPECT_EQ(window_->Lists(), before);
            EXPECT_EQ(window_->eMaxDepth->text(), QString::number(kMaxDepth)) << "the depth in force is shown again";
        }
    }
    // The limit itself is taken.
    nvs::MessageSink::ClearRecorded();
    window_->eMaxDepth->setText("12000");
    window_->bSVVtoAveragedSVClick();
    window_->bAveragedSVtoSVPClick();
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    // 12000 m and the surface make 12001 entries.
    EXPECT_EQ(window_->Lists()[3].size(), 12001u);

    // From the settings file: the default takes its place, and the start says so once.
    StoreSettings("[SVP]\r\neMaxDepth=2000000000\r\n");
    nvs::MessageSink::ClearRecorded();
    // The reload inside Restart is what brings the value just stored to the new window. The depth
    // falls back to the default 200 and not to the 12000 in force before.
    Restart();
    EXPECT_EQ(window_->eMaxDepth->text(), "200");
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
              QStringList{"Max Depth 2000000000 m is beyond the limit of 12000 m. The stored value is replaced by "
                          "200 m."});
}

TEST_F(SoundVelocityWindow, TurkishSwitchTexts) {
    UseTurkish();
    // The windows were created before the language changed, so the message and the captions have
    // to be looked up at the moment they are shown.
    window_->cUseSVP->setChecked(true);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
              QStringList{QString::fromUtf8("SVP Sütunu boş. Lütfen önce bir SVP profili yükleyin veya oluşturun.")});
    EXPECT_EQ(offsets_->bSVP->text(), QString::fromUtf8("Tek Ses Hızı Değeri"));
    BuildProfile();
    window_->cUseSVP->setChecked(true);
    EXPECT_EQ(offsets_->bSVP->text(), QString::fromUtf8("Ses Hızı Profili Devrede"));
}

}  // namespace

namespace {

// What the window shows: the format label reads "SV & P" (no doubled ampersand) and every
// column's caption fits its column.
TEST_F(SoundVelocityWindow, LabelsAndColumnCaptionsReadInFull) {
    window_->show();
    // Lets the layout settle first; the widths compared below are not final until then.
    QApplication::processEvents();
    bool formatLabel = false;
    for (const QLabel* label : window_->findChildren<QLabel*>()) {
        // A QLabel without a buddy shows an ampersand as it stands, so a doubled one, as a button
        // caption needs it, would be visible to the user.
        EXPECT_FALSE(label->text().contains("&&")) << label->text().toStdString();
        formatLabel = formatLabel || label->text() == "Format Identifier for SV & P";
        // A label narrower than its minimum size hint would have its text cut off. Empty labels
        // have nothing to cut and are passed over.
        if (!label->text().isEmpty()) EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
    }
    EXPECT_TRUE(formatLabel);
    for (QPlainTextEdit* list : {window_->mRawSVExtracted, window_->mSortedAveragedSV, window_->mSVPColumn}) {
        const auto* group = qobject_cast<const QGroupBox*>(list->parentWidget());
        // Each list has to sit directly in its group box, since the box carries the caption; the
        // widths below are read through this pointer.
        ASSERT_NE(group, nullptr);
        // A group box can be laid out narrower than its title, so the title is measured in the
        // box's own font and given 16 pixels to spare.
        EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title()) + 16) << group->title().toStdString();
        EXPECT_GE(group->width(), group->minimumSizeHint().width()) << group->title().toStdString();
    }
    window_->hide();
}

}  // namespace
