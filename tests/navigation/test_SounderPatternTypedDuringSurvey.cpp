// The sounder pattern typed key by key into the settings window while a survey runs, with a
// sounder on a pseudo-terminal sending a line after every key: the pattern in force reads every
// line until the typed one is finished (Enter) and fits its format, so no half-typed pattern
// ("%*8s,%", "%*8s,%l") costs a row. Every survey row is read back and its depth checked against
// the line that made it.
#include <gtest/gtest.h>

#include <QApplication>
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
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::Fields;

class SounderPatternTypedDuringSurvey : public nvs::test::ProgramFixture {
protected:
    SounderPatternTypedDuringSurvey() : ProgramFixture("pattern-typed") {}
};

TEST_F(SounderPatternTypedDuringSurvey, EveryLineGivesItsDepthWhileThePatternIsTyped) {
    struct Case {
        const char* name;
        const char* formatKeys;  // the sounder format (and pattern) stored
        const char* typed;       // typed key by key over the whole field, then Enter
        const char* inForceAfter;
        const char* said;        // the start of what is said at Enter, nullptr: nothing
        const char* linePrefix;  // a line is linePrefix + the raw depth + lineSuffix
        const char* lineSuffix;
    };
    const Case cases[] = {
        {"SMT, another pattern that reads depth and battery", "cSBESMessage=Norvik SMT\n", "%*[^,],%lf,%lf",
         "%*[^,],%lf,%lf", nullptr, "$SMT0001,", ",87.5"},
        {"SMT, a pattern of one number", "cSBESMessage=Norvik SMT\n", "%*8s,%lf", "%*8s,%lf,%lf",
         "The sounder pattern \"%*8s,%lf\" cannot read the values of the format Norvik SMT", "$SMT0001,", ",87.5"},
        {"DPT, its own pattern typed again", "cSBESMessage=NMEA DPT\n", "%*6s,%lf", "%*6s,%lf", nullptr, "$SDDPT,",
         ",0.5"},
        {"OTHER, a pattern that cannot be read", "cSBESMessage=OTHER\neSBESFormat=DEPTH=%lf\n", "DEPTH=%",
         "DEPTH=%lf", "The sounder pattern \"DEPTH=%\" cannot read the lines of the format OTHER", "DEPTH=", ""},
    };
    const double draft = 0.5;  // and 1500 m/s: the true depth is the raw depth plus the draft
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::test::PtyPort gps(7), sounder(8);
        ASSERT_TRUE(gps.ok() && sounder.ok());
        const std::string settings = std::string(NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(1, 9600)) + c.formatKeys +
                                     NVS_GEODESY_TM27 "[NAVIGATION_SETTINGS]\nedDepthAlert=0\n"
                                     "BackgroundColor=16777215\n[ECHOGRAM]\nDataWidth=500\nInterval=0\n";
        WriteSettings(settings.c_str());
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        nvs::test::TypeOffsetsAndPressRealtime();
        ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        nvs::MessageSink::ClearRecorded();

        std::vector<double> sent;
        const auto sendLine = [&] {
            const double raw = 10.0 + 0.25 * double(sent.size() + 1);
            const long long before = FNav->SounderLines;
            ASSERT_TRUE(sounder.Write(c.linePrefix + nvs::FixedText(raw, 2) + c.lineSuffix + "\r\n"));
            ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
            sent.push_back(raw);
        };
        ASSERT_NO_FATAL_FAILURE(sendLine());

        FGPS->show();
        QApplication::setActiveWindow(FGPS);
        FGPS->SettingTabs->setCurrentWidget(FGPS->SensorTabSheet);
        QLineEdit* field = FGPS->eSBESFormat;
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_EQ(field->text(), "");
        ASSERT_NO_FATAL_FAILURE(sendLine());
        for (const char* k = c.typed; *k != '\0'; ++k) {
            QTest::keyClicks(field, QString(QChar::fromLatin1(*k)));
            ASSERT_NO_FATAL_FAILURE(sendLine());
        }
        EXPECT_EQ(field->text().toStdString(), c.typed);
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << "nothing is said while the pattern is typed";
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(FGPS->SounderPatternInForce(), c.inForceAfter);
        EXPECT_EQ(field->text().toStdString(), c.inForceAfter) << "the field shows the pattern in force";
        const QStringList said = nvs::MessageSink::RecordedTexts();
        if (c.said == nullptr) {
            EXPECT_TRUE(said.isEmpty()) << said.join("|").toStdString();
        } else {
            ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
            EXPECT_TRUE(said[0].startsWith(QString::fromLatin1(c.said))) << said[0].toStdString();
        }
        for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(sendLine());
        FNav->bRealtime->click();
        ASSERT_FALSE(FNav->RealtimeRunning());

        // One row per line, each with the depth of its own line.
        const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
        ASSERT_EQ(size_t(csv.size()), sent.size() + 2) << "header, one row per line, the end";
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            const std::vector<std::string> f = Fields(csv[qsizetype(i) + 1].trimmed().toStdString());
            ASSERT_EQ(f.size(), 18u);
            EXPECT_EQ(f[7], nvs::FixedText(sent[i] + draft, 2));
            EXPECT_EQ(std::stod(f[9]), sent[i]);
        }
        CloseProgram();
        std::remove(nvs::SurveyCsvPath.c_str());
    }
}

}  // namespace
