// The offsets window: numbers checked on every edit with the last good value kept, values
// loaded at creation, the checked start with its log block and stored keys, and a running
// survey never stopped by the Realtime button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ToolWindowFixture.h"
#include "tools/OffsetsCheck.h"
#include "tools/TOffsets.h"

namespace {

using nvs::OffsetsCheck;
using nvs::OffsetsField;
using nvs::OffsetsTexts;

// A set of texts that passes each check: A 1.2 + C 0.8 = 2.0, which is 0.02 away from B 2.02 and
// still close enough. The tests copy it and spoil one or two fields, so a failure can be traced to
// the text that was changed. Changing a value here also changes the log text and the stored keys
// expected further down.
OffsetsTexts Good() {
    OffsetsTexts t;
    t.offsetA = "1.2";
    t.offsetB = "2.02";
    t.offsetC = "0.8";
    t.soundVelocity = "1500";
    t.tideHeight = "0.35";
    t.location = "Harbour";
    t.surveyBoat = "Tern";
    t.surveyor = "Ayse";
    t.time = "2026-12-12 101500123";
    return t;
}

// Each row starts from a fresh Good(), spoils it through its own function and compares the whole
// outcome: verdict, field to blame and English message. The rows with two or more bad texts fix
// the order, because only the first failure is reported.
TEST(OffsetsCheck, ChecksInOrderFirstFailureWins) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*change)(OffsetsTexts&);
        bool ok;
        // The field the outcome blames. A pole sum that does not agree is blamed on offset A,
        // although B or C may be the wrong one.
        OffsetsField field;
        const char* english;
    };
    // The rows on B bracket the tolerance: with A + C = 2.0, B 2.024 passes and 2.03 fails. The
    // velocity limits 1300 and 1700 are inclusive, since 1299.9 and 1700.1 fail. Text with no
    // leading number, such as "x" or an empty tide, gets the "Recheck" message, while "1500abc"
    // and "0.35m" start with a number and are quoted back in a different one.
    const Case cases[] = {
        {"all good: A 1.2 + C 0.8 = B 2.02", [](OffsetsTexts&) {}, true, OffsetsField::None, ""},
        {"nothing stored", [](OffsetsTexts& t) { t = OffsetsTexts{}; }, false, OffsetsField::OffsetA,
         "Failed! Recheck offset A"},
        {"B not a number", [](OffsetsTexts& t) { t.offsetB = "x"; }, false, OffsetsField::OffsetB,
         "Failed! Recheck offset B"},
        {"tide empty", [](OffsetsTexts& t) { t.tideHeight = ""; }, false, OffsetsField::TideHt,
         "Failed! Recheck tide height"},
        {"number checks come before names", [](OffsetsTexts& t) { t.location = ""; t.offsetC = "-"; }, false,
         OffsetsField::OffsetC, "Failed! Recheck offset C"},
        {"boat missing", [](OffsetsTexts& t) { t.surveyBoat = ""; }, false, OffsetsField::SurveyBoat,
         "Failed! Name/type of survey boat cannot be missing"},
        {"blank location counts as text", [](OffsetsTexts& t) { t.location = " "; }, true, OffsetsField::None, ""},
        {"surveyor missing", [](OffsetsTexts& t) { t.surveyor = ""; }, false, OffsetsField::Surveyor,
         "Failed! Name of surveyor cannot be missing"},
        {"B 2.03 misses A + C by 0.03", [](OffsetsTexts& t) { t.offsetB = "2.03"; }, false, OffsetsField::OffsetA,
         "Measurements contains error: A + C must be close enough to B."},
        {"B 2.025 is within", [](OffsetsTexts& t) { t.offsetB = "2.024"; }, true, OffsetsField::None, ""},
        {"SV 1300 passes", [](OffsetsTexts& t) { t.soundVelocity = "1300"; }, true, OffsetsField::None, ""},
        {"SV 1700 passes", [](OffsetsTexts& t) { t.soundVelocity = "1700"; }, true, OffsetsField::None, ""},
        {"SV 1299.9", [](OffsetsTexts& t) { t.soundVelocity = "1299.9"; }, false, OffsetsField::SV,
         "Error in Sound Velocity (SV) value"},
        {"SV 1700.1", [](OffsetsTexts& t) { t.soundVelocity = "1700.1"; }, false, OffsetsField::SV,
         "Error in Sound Velocity (SV) value"},
        {"SV with a unit passes the scan, not the number", [](OffsetsTexts& t) { t.soundVelocity = "1500abc"; },
         false, OffsetsField::SV, "'1500abc' is not a valid floating point value"},
        {"tide with a unit is refused too", [](OffsetsTexts& t) { t.tideHeight = "0.35m"; }, false,
         OffsetsField::TideHt, "'0.35m' is not a valid floating point value"},
        {"nan is no number", [](OffsetsTexts& t) { t.offsetA = "nan"; }, false, OffsetsField::OffsetA,
         "Failed! Recheck offset A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffsetsTexts t = Good();
        // Applied to the copy made in this round, so no change carries over into the next row.
        c.change(t);
        const OffsetsCheck::Outcome o = OffsetsCheck::Check(t);
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.field, c.field);
        EXPECT_EQ(o.english, c.english);
        // The Turkish text is only required to be there on a failure. Its wording is compared in
        // the Turkish window test.
        if (!c.ok) EXPECT_FALSE(o.turkish.empty());
    }
}

// Builds the block from fixed texts without a window or a file. It starts with two line breaks and
// ends without one, so blocks appended one after another are separated by an empty line. An added
// or renamed line must be changed here and in the Realtime button test, which expects the same
// block with CRLF line ends.
TEST(OffsetsCheck, LogBlockEnglishAndTurkish) {
    const OffsetsTexts t = Good();
    EXPECT_EQ(OffsetsCheck::LogBlock(t, true, false),
              "\n\nNorvik Vesta Sounder - offsets essential for post processing\n"
              "Time..............................\t=2026-12-12 101500123\n"
              "Survey Location...................\t=Harbour\n"
              "Survey Boat.......................\t=Tern\n"
              "Transducer Draft (A)..............\t=1.2\n"
              "Transducer - Antenna Offset (B)...\t=2.02\n"
              "Antenna Height Above Water (C)....\t=0.8\n"
              "Sound Velocity....................\t=1500\n"
              "Tide Height.......................\t=0.35\n"
              "Surveyor..........................\t=Ayse");
    // With these flags the labels are Turkish and the sound velocity line says that a sound
    // velocity profile was used, in place of the number.
    const std::string turkish = OffsetsCheck::LogBlock(t, false, true);
    // rfind with position 0 can match only at the very start, so this is a prefix test: nothing
    // may come before the two line breaks and the title.
    EXPECT_EQ(turkish.rfind("\n\nNorvik Vesta Sonda - veri işleme için gerekli değerler\n", 0), 0u);
    EXPECT_NE(turkish.find("Ses hızı....................................\t=Ses hızı profili kullanıldı\n"),
              std::string::npos);
    // The number must be gone entirely, otherwise the log would name a single velocity next to the
    // note about the profile.
    EXPECT_EQ(turkish.find("=1500\n"), std::string::npos);
    // The folder is joined as it is given, so it has to bring its own trailing slash.
    EXPECT_EQ(OffsetsCheck::LogPath("/d/LOG/", "2026-12-13"), "/d/LOG/2026-12-13 Offsets.log");
    // A day-first date with dots and colons is reported as wrong, while year-month-day followed by
    // nine digits is accepted. True means the format is wrong, so the sense is easily read
    // backwards.
    EXPECT_TRUE(OffsetsCheck::TimeFormatWrong("12.12.2026 10:15:00"));
    EXPECT_FALSE(OffsetsCheck::TimeFormatWrong("2026-12-12 101500123"));
}

// Gives each test its own window, reachable through the global Offsets pointer as well. FormCreate
// is left to the tests, because the settings have to be stored before it for the window to load
// them.
class OffsetsWindow : public nvs::test::ToolWindowTest {
protected:
    // The base fixture is set up first, so the window is constructed in the environment that it
    // prepares.
    void SetUp() override {
        ToolWindowTest::SetUp();
        window_ = new TOffsets;
        Offsets = window_;
    }
    // Undone in reverse order. The global pointer is cleared before the delete so that it never
    // points at a destroyed window, and the base fixture goes last because the window was built on
    // top of it.
    void TearDown() override {
        Offsets = nullptr;
        delete window_;
        ToolWindowTest::TearDown();
    }
    // Puts the texts into the fields without finishing any of them: setText marks a number as good
    // or bad but does not put it in force. The time is not filled in, because the clock handler
    // supplies it.
    void Fill(const OffsetsTexts& t) {
        window_->OffsetA->setText(QString::fromStdString(t.offsetA));
        window_->OffsetB->setText(QString::fromStdString(t.offsetB));
        window_->OffsetC->setText(QString::fromStdString(t.offsetC));
        window_->SV->setText(QString::fromStdString(t.soundVelocity));
        window_->TideHt->setText(QString::fromStdString(t.tideHeight));
        window_->Location->setText(QString::fromStdString(t.location));
        window_->SurveyBoat->setText(QString::fromStdString(t.surveyBoat));
        window_->Surveyor->setText(QString::fromStdString(t.surveyor));
    }
    // Reads the log for the current date from the program's log folder, using the same path
    // function the checks cover. The line ends come back as they stand in the file, which is why
    // the expected text in the button test has CRLF.
    std::string OffsetsLog() const {
        return nvs::test::ReadAll(QString::fromStdString(OffsetsCheck::LogPath(nvs::LogFolder, nvs::DateFolderName())))
            .toStdString();
    }
    // Owned by the fixture: made in SetUp and deleted in TearDown.
    TOffsets* window_ = nullptr;
};

// Depths are corrected with these values even if the surveyor never opens the window, so creating
// it must be enough to load them. The stored numbers differ from the start values, for example
// 1482.5 against 1500, so a load that did nothing would be noticed.
TEST_F(OffsetsWindow, StoredValuesAreInForceFromCreationWithoutAShow) {
    StoreSettings("[ECHOSOUNDER_OFFSETS]\nOffset A     =0.65\nSV           =1482.5\nOffset C     =1.9\n"
                  "Tide Height  =-0.4\nSurveyLocation=Bay\n");
    window_->FormCreate();
    EXPECT_FALSE(window_->isVisible());
    const TOffsets::OffsetValues v = window_->Values();
    EXPECT_DOUBLE_EQ(v.draft, 0.65);
    EXPECT_DOUBLE_EQ(v.soundVelocity, 1482.5);
    EXPECT_DOUBLE_EQ(v.antennaHeight, 1.9);
    EXPECT_DOUBLE_EQ(v.tideHeight, -0.4);
    EXPECT_EQ(window_->Location->text(), "Bay");
    // Offset B is not in the stored settings, so its field stays empty and shows no made-up
    // number.
    EXPECT_EQ(window_->OffsetB->text(), "");
    // The same values for the main window before this window exists.
    const TOffsets::OffsetValues stored = TOffsets::StoredValues();
    EXPECT_DOUBLE_EQ(stored.draft, 0.65);
    EXPECT_DOUBLE_EQ(stored.soundVelocity, 1482.5);
    EXPECT_DOUBLE_EQ(stored.antennaHeight, 1.9);
    EXPECT_DOUBLE_EQ(stored.tideHeight, -0.4);
    // The zeros here are letters O, so the text is not a number. The read falls back to the start
    // value of 1500 and does not use the leading 15.
    StoreSettings("[ECHOSOUNDER_OFFSETS]\nSV=15OO\n");
    EXPECT_DOUBLE_EQ(TOffsets::StoredValues().soundVelocity, 1500.0);
}

// Without settings the velocity in force must still be usable for computing depths, so it starts
// at 1500, while the draft starts at 0 and corrects nothing.
TEST_F(OffsetsWindow, NothingStoredGivesTheSounderVelocityAndNoDraft) {
    window_->FormCreate();
    EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1500.0);
    EXPECT_DOUBLE_EQ(window_->Values().draft, 0.0);
    EXPECT_FALSE(window_->FieldIsGood(window_->SV));  // empty: marked, the start value kept
}

// Typing is marked as it goes but applied only when the field is finished: no prefix of a
// value ("1" of "1,5", "3" of "30") is ever in force.
TEST_F(OffsetsWindow, TypedTextIsMarkedButAppliedOnlyWhenFinished) {
    // The stored pole agrees exactly, 1.2 + 2 = 3.2, so all three lengths are in force before the
    // typing starts.
    StoreSettings("[ECHOSOUNDER_OFFSETS]\nOffset A=1.2\nOffset B=3.2\nOffset C=2\nSV=1450\n");
    window_->FormCreate();
    struct Step { const char* typed; bool good; };
    const Step steps[] = {
        {"1", true}, {"1,", false}, {"1,5", false}, {"1.", true}, {"1.5", true}, {"1.5x", false},
        {"", false}, {"-", false}, {"30", false}, {"inf", false}, {"0.85", true},
    };
    // The steps share one field, as successive states of the same text. "1." is a complete number,
    // a comma is not a decimal point, and "30" is a number but lies above the 25 m limit. Whatever
    // the mark says, the draft in force stays 1.2 throughout.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        window_->OffsetA->setText(QString::fromLatin1(s.typed));
        EXPECT_EQ(window_->FieldIsGood(window_->OffsetA), s.good);
        // The mark is also set as a property on the edit itself, and it must agree with
        // FieldIsGood at every step.
        EXPECT_EQ(window_->OffsetA->property("badNumber").toBool(), !s.good);
        EXPECT_DOUBLE_EQ(window_->Values().draft, 1.2);
    }
    // Return finishes the field, which now holds 0.85. As 0.85 + 2 = 2.85 is not 3.2, the draft is
    // held back even though the number itself is good.
    QTest::keyClick(window_->OffsetA, Qt::Key_Return);
    // A new draft alone breaks A + C = B: it waits, marked and said, for the antenna height.
    EXPECT_DOUBLE_EQ(window_->Values().draft, 1.2);
    // Waiting is a state of its own, apart from a bad number: the field is good, yet its value is
    // not in force.
    EXPECT_TRUE(window_->OffsetA->property("poleWaiting").toBool());
    EXPECT_EQ(window_->lPole->text(), "Waiting for A + C = B; in force: A 1.2, B 3.2, C 2 m");
    // With 2.35 the sum is 0.85 + 2.35 = 3.2 again, so finishing C brings both waiting lengths
    // into force together. Applying them one at a time would leave a pole that does not add up in
    // force in between.
    window_->OffsetC->setText("2.35");
    QTest::keyClick(window_->OffsetC, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(window_->Values().draft, 0.85);
    EXPECT_DOUBLE_EQ(window_->Values().antennaHeight, 2.35);
    EXPECT_FALSE(window_->OffsetA->property("poleWaiting").toBool());
    EXPECT_EQ(window_->lPole->text(), "");
    // Typed key by key, as the user does: each key leaves the velocity in force as it was.
    window_->SV->clear();
    for (const char key : std::string("1487.5")) {
        QTest::keyClick(window_->SV, key);
        EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1450.0) << key;
    }
    QTest::keyClick(window_->SV, Qt::Key_Enter);
    EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1487.5);
    // The letter is added to the finished number, so the field turns bad while the velocity
    // already applied stays.
    QTest::keyClick(window_->SV, Qt::Key_A);
    EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1487.5);
    EXPECT_FALSE(window_->FieldIsGood(window_->SV));
}

// A value the program will not apply is refused where it is typed: leaving the field says
// what is accepted and puts the value in force back on screen, so the surveyor never reads a
// value that is not the one the depths are corrected with. Every numeric field, one rule.
TEST_F(OffsetsWindow, AValueThatWillNotBeUsedIsRefusedWhenTheFieldIsLeft) {
    StoreSettings("[ECHOSOUNDER_OFFSETS]\nOffset A=0.5\nOffset B=2.0\nOffset C=1.5\nSV=1450\nTide Height=0.3\n");
    window_->FormCreate();
    window_->show();
    // Pointers to members let the table name a field without a window object. The loop joins them
    // to the window under test.
    QLineEdit* TOffsets::*const draft = &TOffsets::OffsetA;
    QLineEdit* TOffsets::*const pole = &TOffsets::OffsetB;
    QLineEdit* TOffsets::*const antenna = &TOffsets::OffsetC;
    QLineEdit* TOffsets::*const velocity = &TOffsets::SV;
    QLineEdit* TOffsets::*const tide = &TOffsets::TideHt;
    struct Case {
        const char* name;
        QLineEdit* TOffsets::*field;
        const char* typed;
        const char* message;  // nullptr: accepted
        const char* shown;    // the field's text afterwards
    };
    // A refused row ends with the value in force back in the field, an accepted one with the text
    // as typed. "1." is accepted but waits, since 0.75 + 1 = 1.75 is not 2, so the later refusals
    // for C still name 1.5 m. Velocity depends on no other field: 1700 is in force at once, and
    // the "15x0" row names it.
    const Case cases[] = {
        {"draft not a number", draft, "abc",
         "Transducer draft (A): 'abc' is not a number; it takes a number from 0 to 25 m, with '.' as the decimal "
         "point. 0.5 m stays in force.",
         "0.5"},
        {"draft with a unit", draft, "0.6m",
         "Transducer draft (A): '0.6m' is not a number; it takes a number from 0 to 25 m, with '.' as the decimal "
         "point. 0.5 m stays in force.",
         "0.5"},
        {"draft emptied", draft, "",
         "Transducer draft (A): the field is empty; it takes a number from 0 to 25 m. 0.5 m stays in force.", "0.5"},
        {"negative draft", draft, "-0.25",
         "Transducer draft (A): -0.25 m is out of range; it takes a number from 0 to 25 m. 0.5 m stays in force.",
         "0.5"},
        {"draft no boat has", draft, "1e6",
         "Transducer draft (A): 1e6 m is out of range; it takes a number from 0 to 25 m. 0.5 m stays in force.",
         "0.5"},
        // Accepted, and waiting for the antenna height to agree with it (A + C = B).
        {"deepest draft", draft, "25", nullptr, "25"},
        {"draft within the range", draft, "0.75", nullptr, "0.75"},
        {"pole with a comma", pole, "2,1",
         "Transducer - antenna offset (B): '2,1' is not a number; it takes a number from 0 to 50 m, with '.' as the "
         "decimal point. 2 m stays in force.",
         "2"},
        {"pole no boat has", pole, "1200",
         "Transducer - antenna offset (B): 1200 m is out of range; it takes a number from 0 to 50 m. 2 m stays in "
         "force.",
         "2"},
        {"antenna height half typed", antenna, "1.",  nullptr, "1."},
        // 1. waited with the draft: the antenna height in force is still 1.5 m.
        {"antenna height a sign", antenna, "-",
         "Antenna height above water (C): '-' is not a number; it takes a number from 0 to 50 m, with '.' as the "
         "decimal point. 1.5 m stays in force.",
         "1.5"},
        {"antenna height no pole has", antenna, "50.5",
         "Antenna height above water (C): 50.5 m is out of range; it takes a number from 0 to 50 m. 1.5 m stays in "
         "force.",
         "1.5"},
        {"sound velocity below the range", velocity, "1200",
         "Sound velocity (SV): 1200 m/s is out of range; it takes a number from 1300 to 1700 m/s. 1450 m/s stays in "
         "force.",
         "1450"},
        {"sound velocity above the range", velocity, "1700.5",
         "Sound velocity (SV): 1700.5 m/s is out of range; it takes a number from 1300 to 1700 m/s. 1450 m/s stays "
         "in force.",
         "1450"},
        {"sound velocity lowest", velocity, "1300", nullptr, "1300"},
        {"sound velocity highest", velocity, "1700", nullptr, "1700"},
        {"sound velocity not a number", velocity, "15x0",
         "Sound velocity (SV): '15x0' is not a number; it takes a number from 1300 to 1700 m/s, with '.' as the "
         "decimal point. 1700 m/s stays in force.",
         "1700"},
        {"tide with a unit", tide, "0.35m",
         "Tide height: '0.35m' is not a number; it takes a number from -20 to 20 m, with '.' as the decimal point. "
         "0.3 m stays in force.",
         "0.3"},
        {"tide beyond any sea", tide, "-21",
         "Tide height: -21 m is out of range; it takes a number from -20 to 20 m. 0.3 m stays in force.", "0.3"},
        {"tide below the datum", tide, "-0.4", nullptr, "-0.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        QLineEdit* edit = window_->*c.field;
        // Focus is given first, so that the check on focusWidget below has this edit to look for.
        edit->setFocus(Qt::OtherFocusReason);
        edit->setText(QString::fromLatin1(c.typed));  // pasted whole
        // The event is built by hand and sent straight to the edit, so its handler runs within
        // this call and with a chosen reason. Sending it does not itself move the focus.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &leave);
        if (c.message == nullptr) {
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
        } else {
            ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
            EXPECT_EQ(nvs::MessageSink::RecordedTexts()[0].toStdString(), c.message);
            EXPECT_EQ(window_->focusWidget(), edit) << "the focus stays for a new value";
        }
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        // This holds after a refusal too: putting the value in force back on screen also has to
        // clear the bad mark.
        EXPECT_TRUE(window_->FieldIsGood(edit));
    }
    // Closed with the draft still waiting: the pole is judged as the Realtime button judges it,
    // said, and the lengths in force stay and are shown.
    nvs::MessageSink::ClearRecorded();
    window_->close();
    // The draft still waiting gives 0.75 + 1.5 = 2.25, which is 0.25 away from B 2. The waiting
    // length is dropped and the stored pole 0.5 + 1.5 = 2 stays as a whole.
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
              QStringList{"Measurements contains error: A + C must be close enough to B. A 0.75 m + C 1.5 m is not B "
                          "2 m. A 0.5 m, B 2 m and C 1.5 m stay in force."});
    EXPECT_EQ(window_->OffsetA->text(), "0.5");
    EXPECT_EQ(window_->lPole->text(), "");
    const TOffsets::OffsetValues v = window_->Values();
    EXPECT_DOUBLE_EQ(v.draft, 0.5);
    EXPECT_DOUBLE_EQ(v.antennaHeight, 1.5);
    // The single values accepted in the rows above survive the close. Only the lengths of the pole
    // are tied to each other.
    EXPECT_DOUBLE_EQ(v.soundVelocity, 1700.0);
    EXPECT_DOUBLE_EQ(v.tideHeight, -0.4);
}

// Closing the window finishes its fields, so a value typed and not left is refused then too,
// and every field shows the value in force: one left empty because nothing was stored shows it
// without a word, one the surveyor emptied is said.
TEST_F(OffsetsWindow, AValueThatWillNotBeUsedIsRefusedWhenTheWindowCloses) {
    window_->FormCreate();
    window_->show();
    window_->close();
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << "nothing stored, nothing typed";

    StoreSettings("[ECHOSOUNDER_OFFSETS]\nOffset A=0.5\nSV=1450\n");
    // Loads the newly stored values into the window that already exists, without running
    // FormCreate a second time.
    window_->LoadFromSettings();
    window_->show();
    window_->SV->setFocus(Qt::OtherFocusReason);
    window_->SV->clear();
    QTest::keyClicks(window_->SV, "1200");
    // Set without giving this field the focus, so two fields are unfinished at the close. Both
    // must be refused, not just the one that holds the focus.
    window_->OffsetA->setText("abc");
    EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1450.0);
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    QStringList said = nvs::MessageSink::RecordedTexts();
    // Sorted so that the test does not depend on the order in which the close finishes the fields.
    said.sort();
    EXPECT_EQ(said,
              QStringList({"Sound velocity (SV): 1200 m/s is out of range; it takes a number from 1300 to 1700 m/s. "
                           "1450 m/s stays in force.",
                           "Transducer draft (A): 'abc' is not a number; it takes a number from 0 to 25 m, with '.' as "
                           "the decimal point. 0.5 m stays in force."}));
    EXPECT_EQ(window_->SV->text(), "1450");
    EXPECT_EQ(window_->OffsetA->text(), "0.5");
    EXPECT_EQ(window_->TideHt->text(), "0") << "nothing stored: the value in force is shown";
    EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1450.0);
    EXPECT_DOUBLE_EQ(window_->Values().draft, 0.5);

    // Emptied by the surveyor and closed: said, and the field shows the value in force.
    nvs::MessageSink::ClearRecorded();
    window_->show();
    window_->OffsetA->clear();
    window_->close();
    // Exactly one message is expected, for the field that was emptied just now.
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
              QStringList{"Transducer draft (A): the field is empty; it takes a number from 0 to 25 m. 0.5 m stays in "
                          "force."});
    EXPECT_EQ(window_->OffsetA->text(), "0.5");
    EXPECT_DOUBLE_EQ(window_->Values().draft, 0.5);
}

// Checks the wiring from the widgets to their handlers. A click on a number field asks for the
// numeric keypad and a click on a name field for the keyboard, each with the clicked widget passed
// along.
TEST_F(OffsetsWindow, FocusLeavingAndClicksReachTheirHandlers) {
    window_->FormCreate();
    window_->show();
    QWidget* keypadFor = nullptr;
    QWidget* keyboardFor = nullptr;
    // The hooks write to locals of this test through references, so they are valid only while its
    // body runs.
    nvs::RealtimeHooks::ShowNumericKeypad = [&](QWidget* w) { keypadFor = w; };
    nvs::RealtimeHooks::ShowSimpleKeyboard = [&](QWidget* w) { keyboardFor = w; };
    QTest::mouseClick(window_->OffsetC, Qt::LeftButton);
    EXPECT_EQ(keypadFor, window_->OffsetC);
    QTest::mouseClick(window_->Surveyor, Qt::LeftButton);
    EXPECT_EQ(keyboardFor, window_->Surveyor);

    struct Case { const char* name; Qt::FocusReason reason; int messages; };
    // Tab and mouse leave the field and finish it, giving one message each. When another window
    // becomes active the field is not finished: the half-typed text must not be refused, because
    // the surveyor may come back to it.
    const Case cases[] = {
        {"tab to the next field", Qt::TabFocusReason, 1},
        {"click elsewhere", Qt::MouseFocusReason, 1},
        {"another window became active", Qt::ActiveWindowFocusReason, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        // Set again in each round, because a refusal has replaced the text with the value in
        // force.
        window_->SV->setText("15x0");
        QFocusEvent leave(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(window_->SV, &leave);
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), c.messages);
    }
}

TEST_F(OffsetsWindow, RealtimeButtonChecksLogsStoresAndStartsOnlyAStoppedSurvey) {
    struct Case {
        const char* name;
        bool running;
        void (*change)(OffsetsTexts&);
        bool passes;
        int starts;
        const char* message;
    };
    const Case cases[] = {
        {"stopped: checked start", false, [](OffsetsTexts&) {}, true, 1, nullptr},
        {"running (UDP input): stays running", true, [](OffsetsTexts&) {}, true, 0, nullptr},
        {"pole does not add up", false, [](OffsetsTexts& t) { t.offsetB = "2.1"; }, false, 0,
         "Measurements contains error: A + C must be close enough to B."},
        {"surveyor missing", false, [](OffsetsTexts& t) { t.surveyor = ""; }, false, 0,
         "Failed! Name of surveyor cannot be missing"},
        {"a draft no boat has", false,
         [](OffsetsTexts& t) {
             // B is raised along with A so that the pole still agrees, 30 + 0.8 = 30.8. That
             // leaves the 25 m limit as the reason for the refusal. The 1.2 m in its message was
             // put in force by the passing rows before it.
             t.offsetA = "30";
             t.offsetB = "30.8";
         },
         false, 0, "Transducer draft (A): 30 m is out of range; it takes a number from 0 to 25 m. 1.2 m stays in force."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        int saves = 0, starts = 0, locks = 0;
        bool running = c.running;
        nvs::RealtimeHooks::SaveProject = [&] { ++saves; };
        nvs::RealtimeHooks::RealtimeRunning = [&] { return running; };
        // This acts as a toggle, so pressing it during a running survey would stop it. Such a
        // mistake would show up both in the start count and in the running flag.
        nvs::RealtimeHooks::PressStart = [&] { ++starts; running = !running; };
        nvs::RealtimeHooks::LockTrackDeletion = [&] { ++locks; };
        // The log grows from row to row, so its length before the press is noted and only what
        // comes after it is compared.
        const std::string logBefore = OffsetsLog();
        // Shown before it is filled, because showing puts the values in force back into the number
        // fields and would overwrite what Fill typed.
        window_->show();
        OffsetsTexts t = Good();
        c.change(t);
        Fill(t);
        // Calls the clock handler directly, so the time field has a text without waiting a second
        // for the timer.
        window_->Timer1Timer();
        QTest::mouseClick(window_->BitBtn1, Qt::LeftButton);

        EXPECT_EQ(saves, 1);  // every press saves the project, also a failing one
        EXPECT_EQ(starts, c.starts);
        // After a passing press the survey must be running, whether it was started now or was
        // running before.
        EXPECT_TRUE(running || !c.passes);
        const std::string added = OffsetsLog().substr(logBefore.size());
        if (c.passes) {
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
            EXPECT_FALSE(window_->isVisible());
            EXPECT_EQ(locks, 1);
            // Read back from the window, since the moment of the press is not known beforehand.
            // The log block and the stored Time key must both carry this same text.
            const std::string time = window_->time->text().toStdString();
            EXPECT_EQ(added, "\r\n\r\nNorvik Vesta Sounder - offsets essential for post processing\r\n"
                             "Time..............................\t=" + time +
                                 "\r\nSurvey Location...................\t=Harbour\r\n"
                                 "Survey Boat.......................\t=Tern\r\n"
                                 "Transducer Draft (A)..............\t=1.2\r\n"
                                 "Transducer - Antenna Offset (B)...\t=2.02\r\n"
                                 "Antenna Height Above Water (C)....\t=0.8\r\n"
                                 "Sound Velocity....................\t=1500\r\n"
                                 "Tide Height.......................\t=0.35\r\n"
                                 "Surveyor..........................\t=Ayse");
            // Keys are written padded and read without blanks: the lookup ignores them.
            const nvs::IniFile ini = WrittenSettings();
            EXPECT_EQ(ini.ReadString("ECHOSOUNDER_OFFSETS", "Offset A", ""), "1.2");
            EXPECT_EQ(ini.ReadString("ECHOSOUNDER_OFFSETS", "SurveyLocation", ""), "Harbour");
            EXPECT_EQ(ini.ReadString("ECHOSOUNDER_OFFSETS", "Offset B", ""), "2.02");
            EXPECT_EQ(ini.ReadString("ECHOSOUNDER_OFFSETS", "SV", ""), "1500");
            EXPECT_EQ(ini.ReadString("ECHOSOUNDER_OFFSETS", "Tide Height", ""), "0.35");
            EXPECT_EQ(ini.ReadString("ECHOSOUNDER_OFFSETS", "Time", ""), time);
            EXPECT_EQ(ini.ReadString("ECHOSOUNDER_OFFSETS", "Surveyor", ""), "Ayse");
            EXPECT_EQ(ini.ReadString("ECHOSOUNDER_OFFSETS", "SurveyBoat", ""), "Tern");
        } else {
            ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
            EXPECT_EQ(nvs::MessageSink::RecordedTexts()[0], c.message);
            EXPECT_TRUE(window_->isVisible());
            EXPECT_EQ(added, "");
            EXPECT_EQ(locks, 0);
        }
        // A failing row leaves the window open. Hiding it makes the show in the next row a real
        // one, which refreshes the fields.
        window_->hide();
    }
}

// Showing the window again shows what is in force, not what was stored: a value accepted since
// stays in force and on screen; a value typed and never finished gives way to it.
TEST_F(OffsetsWindow, ShowingAgainShowsWhatIsInForceNotWhatIsStored) {
    StoreSettings("[ECHOSOUNDER_OFFSETS]\nSV=1490\nTide Height=0.2\n");
    window_->FormCreate();
    // The settings were written with 1490 and 1510 is accepted only in the window, so the two
    // sources can be told apart after the show.
    window_->SV->setText("1510");
    QTest::keyClick(window_->SV, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1510.0);
    window_->TideHt->setText("0.2x");  // typed, never finished
    window_->show();
    EXPECT_EQ(window_->SV->text(), "1510");
    EXPECT_EQ(window_->TideHt->text(), "0.2");
    EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1510.0);
    EXPECT_DOUBLE_EQ(window_->Values().tideHeight, 0.2);
    // A second round through close and show, since closing finishes the fields and must not bring
    // the stored value back either.
    window_->close();
    window_->show();
    EXPECT_EQ(window_->SV->text(), "1510");
    EXPECT_DOUBLE_EQ(window_->Values().soundVelocity, 1510.0);
}

// The same checks with Turkish selected: 1750 is above the 1700 limit, so the press is refused in
// Turkish and the focus goes to the velocity field. Once that is corrected, a second press writes
// the block with Turkish labels.
TEST_F(OffsetsWindow, TurkishMessagesAndBlock) {
    UseTurkish();
    window_->FormCreate();
    window_->show();
    OffsetsTexts t = Good();
    t.soundVelocity = "1750";
    Fill(t);
    window_->BitBtn1Click();
    ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts()[0], "SV/SE değerinde hata var");
    EXPECT_EQ(window_->focusWidget(), window_->SV);
    window_->SV->setText("1500");
    window_->BitBtn1Click();
    EXPECT_NE(OffsetsLog().find("Ölçen.......................................\t=Ayse"), std::string::npos);
}

TEST_F(OffsetsWindow, ClockShowsTheProgramDateTimeText) {
    window_->Timer1Timer();
    const QString text = window_->time->text();
    // The nine digits of the time are optional in the pattern, so a text with the date alone
    // matches as well.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d( \\d{9})?$").match(text).hasMatch()) << text.toStdString();
    // The clock ticks once a second and is already active here, without FormCreate or a show.
    EXPECT_EQ(window_->Timer1.interval(), 1000);
    EXPECT_TRUE(window_->Timer1.isActive());
}

}  // namespace
