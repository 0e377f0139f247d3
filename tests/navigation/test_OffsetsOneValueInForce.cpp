// The offsets window during a survey, through the whole program with a sounder on a
// pseudo-terminal: one value in force, and the window shows it. A value finished and accepted
// (Enter) counts from the next depth with the window still open; the pole's lengths count
// together once A + C agrees with B; a Start from the main window keeps the values in force;
// showing the window again shows them, not what was stored; closing it judges the pole as the
// Realtime button does and never puts in force what that button refuses. After every step the
// next survey row is read back and its depth checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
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

class OffsetsOneValueInForce : public nvs::test::ProgramFixture {
protected:
    OffsetsOneValueInForce() : ProgramFixture("offsets-in-force") {}

    // The surveyor types a value into a field of the open window, key by key, and presses Enter.
    static void TypeAndEnter(QLineEdit* edit, const char* text) {
        QApplication::setActiveWindow(Offsets);
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(OffsetsOneValueInForce, TheNextRowTakesTheValueInForceAndTheWindowShowsIt) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    WriteSettings(NVS_DPT_SURVEY_SETTINGS(0) "[ECHOSOUNDER_OFFSETS]\nOffset A=1.2\nOffset B=3.2\nOffset C=2\n"
                                             "SV=1500\nTide Height=0\nSurveyLocation=Harbour\nSurveyBoat=Launch 2\n"
                                             "Surveyor=A. Surveyor\n");
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    Offsets->show();
    Offsets->BitBtn1->click();  // the stored values checked, Start pressed
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    // A depth of 10 m as the sounder sends it; the row it gives, read back.
    const auto nextRow = [&](std::vector<std::string>& f) {
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum("SDDPT,10.00,0.0") + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
        const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).trimmed().split('\n');
        f = Fields(csv.back().trimmed().toStdString());
        ASSERT_EQ(f.size(), 18u);
    };

    struct Expected {
        double draft, velocity, tide;
        const char *a, *b, *c, *sv, *tideShown;  // what the window shows
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* said;  // what the step says, nullptr: nothing
        Expected in;
        const char* waiting = "";  // the window's line about pole lengths that wait
    };
    const Step steps[] = {
        {"the stored values", [] {}, nullptr, {1.2, 1500, 0, "1.2", "3.2", "2", "1500", "0"}},
        {"a tide finished with Enter, the window open",
         [] {
             Offsets->show();
             TypeAndEnter(Offsets->TideHt, "0.5");
         },
         nullptr, {1.2, 1500, 0.5, "1.2", "3.2", "2", "1500", "0.5"}},
        {"a velocity finished with Enter", [] { TypeAndEnter(Offsets->SV, "1450"); }, nullptr,
         {1.2, 1450, 0.5, "1.2", "3.2", "2", "1450", "0.5"}},
        {"a new draft waits for the antenna height", [] { TypeAndEnter(Offsets->OffsetA, "2"); }, nullptr,
         {1.2, 1450, 0.5, "2", "3.2", "2", "1450", "0.5"}, "Waiting for A + C = B; in force: A 1.2, B 3.2, C 2 m"},
        {"the antenna height that agrees: the pole in force",
         [] { TypeAndEnter(Offsets->OffsetC, "1.2"); }, nullptr, {2, 1450, 0.5, "2", "3.2", "1.2", "1450", "0.5"}},
        {"Stop, then Start from the main window with the window open",
         [] {
             FNav->bRealtime->click();
             ASSERT_FALSE(FNav->RealtimeRunning());
             FNav->bRealtime->click();
             ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
         },
         nullptr, {2, 1450, 0.5, "2", "3.2", "1.2", "1450", "0.5"}},
        {"the window closed and opened again",
         [] {
             Offsets->close();
             ASSERT_FALSE(Offsets->isVisible());
             Offsets->show();
         },
         nullptr, {2, 1450, 0.5, "2", "3.2", "1.2", "1450", "0.5"}},
        {"closed again after reopening", [] { Offsets->close(); }, nullptr,
         {2, 1450, 0.5, "2", "3.2", "1.2", "1450", "0.5"}},
        {"a draft the Realtime button refuses, then the window closed",
         [] {
             Offsets->show();
             TypeAndEnter(Offsets->OffsetA, "2.5");
             QTest::mouseClick(Offsets->BitBtn1, Qt::LeftButton);
             ASSERT_TRUE(Offsets->isVisible()) << "the Realtime button refused the pole";
             ASSERT_EQ(nvs::MessageSink::RecordedTexts(),
                       QStringList{"Measurements contains error: A + C must be close enough to B."});
             nvs::MessageSink::ClearRecorded();
             Offsets->close();
         },
         "Measurements contains error: A + C must be close enough to B. A 2.5 m + C 1.2 m is not B 3.2 m. A 2 m, "
         "B 3.2 m and C 1.2 m stay in force.",
         {2, 1450, 0.5, "2", "3.2", "1.2", "1450", "0.5"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        nvs::MessageSink::ClearRecorded();
        s.act();
        const QStringList said = nvs::MessageSink::RecordedTexts();
        if (s.said == nullptr)
            EXPECT_TRUE(said.isEmpty()) << said.join("|").toStdString();
        else
            EXPECT_EQ(said, QStringList{QString::fromLatin1(s.said)});
        std::vector<std::string> f;
        ASSERT_NO_FATAL_FAILURE(nextRow(f));
        const double trueDepth = 10.0 * s.in.velocity / 1500.0 + s.in.draft;
        EXPECT_EQ(f[7], nvs::FixedText(trueDepth, 2));
        EXPECT_EQ(f[12], nvs::FixedText(s.in.velocity, 2));
        EXPECT_EQ(f[13], nvs::FixedText(s.in.draft, 2));
        EXPECT_EQ(f[16], nvs::FixedText(s.in.tide, 2));
        EXPECT_EQ(f[5], nvs::FixedText(s.in.tide - trueDepth, 2));
        EXPECT_EQ(Offsets->OffsetA->text().toStdString(), s.in.a);
        EXPECT_EQ(Offsets->OffsetB->text().toStdString(), s.in.b);
        EXPECT_EQ(Offsets->OffsetC->text().toStdString(), s.in.c);
        EXPECT_EQ(Offsets->SV->text().toStdString(), s.in.sv);
        EXPECT_EQ(Offsets->TideHt->text().toStdString(), s.in.tideShown);
        EXPECT_EQ(Offsets->lPole->text().toStdString(), s.waiting);
    }
    FNav->bRealtime->click();
}

}  // namespace
