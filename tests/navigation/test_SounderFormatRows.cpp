// Every sounder format the settings window lists, through the whole program: the settings file
// names the format and stores no pattern, its own pattern, or the pattern of each other format,
// or the surveyor types a pattern that cannot read the format before Start. A sounder on a
// pseudo-terminal then sends lines of the format; every line that gives the format's depth is
// one survey row with that depth, whatever pattern stood in the field. A stored or typed pattern
// that does not read the format's depth from its lines gives way to the format's own, and that
// is said. The formats and their sample lines come from the one format table.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "gnss/SounderFormat.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TOffsets.h"

namespace {

using nvs::SounderFormat;
using nvs::SounderValue;
using nvs::test::Fields;

class SounderFormatRows : public nvs::test::ProgramFixture {
protected:
    SounderFormatRows() : ProgramFixture("formats") {}

    // The surveyor types the offsets and presses Realtime.
    static void PressRealtime(double draft, double velocity) {
        Offsets->OffsetA->setText(QString::number(draft));
        Offsets->OffsetB->setText("2.5");
        Offsets->OffsetC->setText("2.0");
        Offsets->SV->setText(QString::number(velocity));
        Offsets->TideHt->setText("0");
        Offsets->Location->setText("Harbour");
        Offsets->SurveyBoat->setText("Launch 2");
        Offsets->Surveyor->setText("A. Surveyor");
        Offsets->BitBtn1->click();
    }
};

std::string Text(std::string_view v) { return std::string(v); }

// A pattern no listed format's lines can be read with: after the first token it skips a
// number and reads the next field, which in every format is not the depth.
constexpr const char* kTypedMisfit = "%*8s,%*lf,%lf";

TEST_F(SounderFormatRows, EveryListedFormatLogsItsDepthsWhateverPatternWasStoredOrTyped) {
    enum class Pattern { NoneStored, OwnStored, OtherStored, TypedMisfit };
    struct Case {
        std::string name;
        Pattern kind;
        std::string pattern;  // stored or typed
    };
    const double draft = 0.5, velocity = 1480.0;
    int formatsWalked = 0;
    for (const SounderFormat& format : SounderFormat::All()) {
        // OTHER has no lines of its own to send: its pattern is the user's.
        if (format.sampleLine.empty()) continue;
        ++formatsWalked;
        std::vector<Case> cases = {{"no pattern stored", Pattern::NoneStored, ""},
                                   {"its own pattern stored", Pattern::OwnStored, Text(format.defaultPattern)},
                                   {"a misfit typed before Start", Pattern::TypedMisfit, kTypedMisfit}};
        for (const SounderFormat& other : SounderFormat::All())
            if (other.name != format.name && !other.defaultPattern.empty())
                cases.push_back({"the pattern of " + Text(other.name) + " stored", Pattern::OtherStored,
                                 Text(other.defaultPattern)});
        for (const Case& c : cases) {
            SCOPED_TRACE(Text(format.name) + " with " + c.name);
            nvs::MessageSink::ClearRecorded();
            nvs::test::PtyPort gps(7), sounder(8);
            ASSERT_TRUE(gps.ok() && sounder.ok());
            std::string keys = "cSBESMessage=" + Text(format.name) + "\n";
            if (c.kind == Pattern::OwnStored || c.kind == Pattern::OtherStored) keys += "eSBESFormat=" + c.pattern + "\n";
            const std::string settings = std::string(NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(1, 9600)) + keys +
                                         NVS_GEODESY_TM27 "[NAVIGATION_SETTINGS]\nedDepthAlert=0\n"
                                         "BackgroundColor=16777215\n[ECHOGRAM]\nDataWidth=500\nInterval=0\n";
            WriteSettings(settings.c_str());
            ASSERT_NO_FATAL_FAILURE(LaunchProgram());
            // A stored pattern that cannot read the format's lines is replaced when it is read.
            EXPECT_EQ(FGPS->cSBESMessage->currentText().toStdString(), format.name);
            EXPECT_EQ(FGPS->eSBESFormat->text().toStdString(), format.defaultPattern);
            EXPECT_EQ(nvs::MessageSink::RecordedTexts().filter("cannot read").size(),
                      c.kind == Pattern::OtherStored ? 1 : 0)
                << nvs::MessageSink::RecordedTexts().join("|").toStdString();
            if (c.kind == Pattern::TypedMisfit) {
                FGPS->eSBESFormat->clear();
                QTest::keyClicks(FGPS->eSBESFormat, QString::fromStdString(c.pattern));
                ASSERT_EQ(FGPS->eSBESFormat->text().toStdString(), c.pattern);
            }
            PressRealtime(draft, velocity);
            ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
            // A typed misfit gives way at Start, said.
            EXPECT_EQ(FGPS->eSBESFormat->text().toStdString(), format.defaultPattern);
            EXPECT_EQ(nvs::MessageSink::RecordedTexts()
                          .filter(QString::fromStdString("cannot read the values of the format " + Text(format.name)))
                          .size(),
                      c.kind == Pattern::TypedMisfit ? 1 : 0);

            const int lines = 3;
            for (int i = 0; i < lines; ++i) {
                const long long before = FNav->SounderLines;
                ASSERT_TRUE(sounder.Write(Text(format.sampleLine) + "\r\n"));
                ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
            }
            FNav->bRealtime->click();
            ASSERT_FALSE(FNav->RealtimeRunning());

            // The depths the sample line holds, by what the format reads.
            double rawHigh = 0.0, rawLow = 0.0;
            for (size_t v = 0; v < format.values.size(); ++v) {
                if (format.values[v] == SounderValue::HighDepth) rawHigh = format.sampleValues[v];
                if (format.values[v] == SounderValue::LowDepth) rawLow = format.sampleValues[v];
            }
            const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
            ASSERT_EQ(csv.size(), lines + 2);  // header, one row per line, the end
            for (int i = 0; i < lines; ++i) {
                const std::vector<std::string> f = Fields(csv[i + 1].trimmed().toStdString());
                ASSERT_EQ(f.size(), 18u);
                EXPECT_EQ(f[7], nvs::FixedText(rawHigh > 0 ? rawHigh * velocity / 1500 + draft : 0.0, 2));
                EXPECT_EQ(f[8], nvs::FixedText(rawLow > 0 ? rawLow * velocity / 1500 + draft : 0.0, 2));
                EXPECT_EQ(std::stod(f[9]), rawHigh);
                EXPECT_EQ(std::stod(f[10]), rawLow);
                EXPECT_EQ(f[11], format.name);
            }
            CloseProgram();
            std::remove(nvs::SurveyCsvPath.c_str());
        }
    }
    EXPECT_GT(formatsWalked, 0);
}

// A line is logged by its format's depth: a two-frequency line whose high-frequency depth is 0
// gives no row (its low-frequency depth alone is no sounding of that format), while the format
// that reads only the low-frequency depth logs every line that gives it.
TEST_F(SounderFormatRows, ALineIsLoggedByTheDepthItsFormatReads) {
    struct Case {
        const char* format;
        const char* line;
        bool row;
    };
    const Case cases[] = {
        {"Norvik XDR H/L", "$PNXDHI_,0.0,$PNXDLO_,6.25", false},
        {"Norvik XDR H/L", "$PNXDHI_,5.5,$PNXDLO_,0.0", true},
        {"Norvik XDR LO", "$PNXDHI_,0.0,$PNXDLO_,6.25", true},
        {"Norvik XDR LO", "$PNXDHI_,5.5,$PNXDLO_,0.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.line);
        nvs::test::PtyPort gps(7), sounder(8);
        ASSERT_TRUE(gps.ok() && sounder.ok());
        const std::string settings = std::string(NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(1, 9600)) + "cSBESMessage=" +
                                     c.format + "\n" NVS_GEODESY_TM27 "[NAVIGATION_SETTINGS]\nedDepthAlert=0\n";
        WriteSettings(settings.c_str());
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        PressRealtime(0.5, 1500.0);
        ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(std::string(c.line) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
        FNav->bRealtime->click();
        ASSERT_FALSE(FNav->RealtimeRunning());
        const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
        EXPECT_EQ(csv.size(), c.row ? 3 : 2) << "header, the row when there is one, the end";
        CloseProgram();
        std::remove(nvs::SurveyCsvPath.c_str());
    }
}

}  // namespace
