// The offsets window typed key by key while a survey runs, with a sounder on a pseudo-terminal
// and every survey row read back: a value is judged only when its field is finished (Enter,
// Tab, the window closed), a refusal says what was wrong and puts back the value that was in
// force before the edit, each field has the range a boat can have, and the field always shows
// the value the rows are corrected with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TOffsets.h"

namespace {

using nvs::test::Fields;

class OffsetsTypedDuringSurvey : public nvs::test::ProgramFixture {
protected:
    OffsetsTypedDuringSurvey() : ProgramFixture("offsets-typed") {}
};

// How the surveyor finishes a field.
enum class Finish { Enter, Tab, CloseWindow };

TEST_F(OffsetsTypedDuringSurvey, EveryFieldIsJudgedWhenFinishedAndTheRowsUseTheValueShown) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    WriteSettings(NVS_DPT_SURVEY_SETTINGS(0) "[ECHOSOUNDER_OFFSETS]\nOffset A=1.2\nOffset B=3.2\nOffset C=2\n"
                                             "SV=1500\nTide Height=0\n");
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    Offsets->Location->setText("Harbour");
    Offsets->SurveyBoat->setText("Launch 2");
    Offsets->Surveyor->setText("A. Surveyor");
    Offsets->BitBtn1->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    ASSERT_FALSE(Offsets->isVisible());

    // What the rows are expected to carry: draft, sound velocity and tide in force. A value is
    // in force once its field is finished and accepted, and stays so when the window is closed
    // and shown again; a new draft alone breaks A + C = B, so closing the window leaves the
    // pole in force as it was, and says so.
    struct Values {
        double draft, velocity, tide;
    };
    Values inForce{1.2, 1500.0, 0.0};
    struct Row {
        double raw, draft, velocity, tide;
    };
    std::vector<Row> expected;
    double raw = 10.0;
    const auto sendDepth = [&] {
        raw += 0.25;
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum("SDDPT," + nvs::FixedText(raw, 2) + ",0.0") + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
        expected.push_back({raw, inForce.draft, inForce.velocity, inForce.tide});
    };
    sendDepth();

    struct Step {
        const char* name;
        QLineEdit* TOffsets::*field;
        const char* typed;    // key by key, over the whole text
        Finish finish;
        const char* said;     // the start of the message, nullptr when accepted without a word
        const char* shown;    // the field afterwards
        double Values::*inForce;  // the value the rows take once the window is closed
        double value;
        const char* saidOnClose = nullptr;  // said when the window is closed after the field was finished
        const char* shownAfterClose = nullptr;  // the field once closed, when not `shown`
    };
    const Step steps[] = {
        {"a comma decimal", &TOffsets::OffsetA, "1,5", Finish::Tab,
         "Transducer draft (A): '1,5' is not a number; it takes a number from 0 to 25 m, with '.' as the decimal "
         "point. 1.2 m stays in force.",
         "1.2", &Values::draft, 1.2},
        {"a draft no boat has", &TOffsets::OffsetA, "1200", Finish::Enter,
         "Transducer draft (A): 1200 m is out of range; it takes a number from 0 to 25 m. 1.2 m stays in force.",
         "1.2", &Values::draft, 1.2},
        {"an exponent beyond any boat", &TOffsets::OffsetA, "1e300", Finish::CloseWindow,
         "Transducer draft (A): 1e300 m is out of range; it takes a number from 0 to 25 m. 1.2 m stays in force.",
         "1.2", &Values::draft, 1.2},
        {"a negative draft", &TOffsets::OffsetA, "-5", Finish::Tab,
         "Transducer draft (A): -5 m is out of range; it takes a number from 0 to 25 m. 1.2 m stays in force.",
         "1.2", &Values::draft, 1.2},
        {"the draft emptied", &TOffsets::OffsetA, "", Finish::CloseWindow,
         "Transducer draft (A): the field is empty; it takes a number from 0 to 25 m. 1.2 m stays in force.", "1.2",
         &Values::draft, 1.2},
        {"a good draft that breaks A + C = B", &TOffsets::OffsetA, "1.5", Finish::Enter, nullptr, "1.5",
         &Values::draft, 1.2,
         "Measurements contains error: A + C must be close enough to B. A 1.5 m + C 2 m is not B 3.2 m. A 1.2 m, "
         "B 3.2 m and C 2 m stay in force.",
         "1.2"},
        {"a tide beyond any sea", &TOffsets::TideHt, "1e6", Finish::Enter,
         "Tide height: 1e6 m is out of range; it takes a number from -20 to 20 m. 0 m stays in force.", "0", &Values::tide,
         0.0},
        {"a good tide", &TOffsets::TideHt, "-0.35", Finish::Tab, nullptr, "-0.35", &Values::tide, -0.35},
        {"an antenna height no pole has", &TOffsets::OffsetC, "1200", Finish::Tab,
         "Antenna height above water (C): 1200 m is out of range; it takes a number from 0 to 50 m. 2 m stays in "
         "force.",
         "2", nullptr, 0},
        {"a transducer-antenna offset no pole has", &TOffsets::OffsetB, "-5", Finish::CloseWindow,
         "Transducer - antenna offset (B): -5 m is out of range; it takes a number from 0 to 50 m. 3.2 m stays in "
         "force.",
         "3.2", nullptr, 0},
        {"a velocity typed on its way", &TOffsets::SV, "1450", Finish::Enter, nullptr, "1450", &Values::velocity, 1450.0},
        {"a letter in the velocity", &TOffsets::SV, "14x0", Finish::CloseWindow,
         "Sound velocity (SV): '14x0' is not a number; it takes a number from 1300 to 1700 m/s, with '.' as the "
         "decimal point. 1450 m/s stays in force.",
         "1450", &Values::velocity, 1450.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        nvs::MessageSink::ClearRecorded();
        Offsets->show();
        QApplication::setActiveWindow(Offsets);
        QLineEdit* edit = Offsets->*s.field;
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Every key typed while the survey runs: no prefix ("1" of "1,5", "12" of "1200")
        // reaches a row, whatever the field shows meanwhile.
        for (const char* k = s.typed; *k != '\0'; ++k) {
            QTest::keyClicks(edit, QString(QChar::fromLatin1(*k)));
            ASSERT_NO_FATAL_FAILURE(sendDepth());
        }
        switch (s.finish) {
            case Finish::Enter: QTest::keyClick(edit, Qt::Key_Return); break;
            case Finish::Tab: {
                // The focus moves on by the Tab key, as the surveyor's does.
                QTest::keyClick(edit, Qt::Key_Tab);
                if (Offsets->focusWidget() == edit && nvs::MessageSink::RecordedTexts().isEmpty()) {
                    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
                    QApplication::sendEvent(edit, &leave);
                }
                break;
            }
            case Finish::CloseWindow: break;
        }
        if (s.finish != Finish::CloseWindow) {
            const QStringList said = nvs::MessageSink::RecordedTexts();
            if (s.said == nullptr) {
                EXPECT_TRUE(said.isEmpty()) << said.join("|").toStdString();
            } else {
                ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
                EXPECT_EQ(said[0].toStdString(), s.said);
                EXPECT_EQ(Offsets->focusWidget(), edit) << "the focus stays for a new value";
            }
            EXPECT_EQ(edit->text().toStdString(), s.shown);
        }
        nvs::MessageSink::ClearRecorded();
        Offsets->close();
        ASSERT_FALSE(Offsets->isVisible());
        const char* saidOnClose = s.finish == Finish::CloseWindow ? s.said : s.saidOnClose;
        const QStringList said = nvs::MessageSink::RecordedTexts();
        if (saidOnClose != nullptr) {
            ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
            EXPECT_EQ(said[0].toStdString(), saidOnClose);
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.join("|").toStdString();
        }
        EXPECT_EQ(edit->text().toStdString(), s.shownAfterClose != nullptr ? s.shownAfterClose : s.shown)
            << "shown is in force";
        if (s.inForce != nullptr) inForce.*s.inForce = s.value;
        ASSERT_NO_FATAL_FAILURE(sendDepth());
    }

    FNav->bRealtime->click();
    const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
    ASSERT_EQ(size_t(csv.size()), expected.size() + 2);  // header, the rows, the end
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const Row& e = expected[i];
        const std::vector<std::string> f = Fields(csv[qsizetype(i) + 1].trimmed().toStdString());
        ASSERT_EQ(f.size(), 18u);
        const double trueDepth = e.raw * e.velocity / 1500.0 + e.draft;
        EXPECT_EQ(f[7], nvs::FixedText(trueDepth, 2));
        EXPECT_EQ(f[5], nvs::FixedText(e.tide - trueDepth, 2));
        EXPECT_EQ(f[12], nvs::FixedText(e.velocity, 2));
        EXPECT_EQ(f[13], nvs::FixedText(e.draft, 2));
        EXPECT_EQ(f[16], nvs::FixedText(e.tide, 2));
    }
}

}  // namespace
