// Sounder lines the chosen format refuses, through the whole program with a sounder on a
// pseudo-terminal. The surveyor is told, in a message and in the day's Events log, 5 s after the
// first refused line whatever comes next: a sounder of another format that falls silent after a
// burst of lines, or one whose lines are read and damaged by turns (every damaged line a sounding
// missing from the survey). One spell is told once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QToolButton>

#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TFMsg.h"

namespace {

using nvs::test::Fields;

constexpr const char* kRefusedLine = "$SMT0001,12.34,87.5";  // not a DPT line
constexpr const char* kDamagedLine = "$SDDPT,abc,0.0";  // a DPT line whose depth cannot be read

class RefusedSounderLinesReported : public nvs::test::RealtimeSurveyFixture {
protected:
    RefusedSounderLinesReported() : RealtimeSurveyFixture("refused-lines") {}

    // The one message about refused lines, once it is said (empty when none within the wait).
    static QString RefusalSaid(int waitMs) {
        QString said;
        nvs::test::WaitFor(
            [&] {
                for (const QString& t : nvs::MessageSink::RecordedTexts())
                    if (t.contains(kSaid)) said = t;
                return !said.isEmpty();
            },
            waitMs);
        return said;
    }
    static int RefusalsSaid() { return int(nvs::MessageSink::RecordedTexts().filter(kSaid).size()); }
    int RefusalsInEventsLog() const { return int(EventsLog().count(kSaid)); }
    static constexpr const char* kSaid = "since the first refused one";
};

// 40 refused lines over 2 s, then nothing: said 5 s after the first of them, not before and not
// only when another line comes.
TEST_F(RefusedSounderLinesReported, BurstThenSilenceIsToldFiveSecondsAfterTheFirstRefusedLine) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(NVS_DPT_SURVEY_SETTINGS(0)));
    nvs::MessageSink::ClearRecorded();
    const int eventsBefore = RefusalsInEventsLog();

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 40; ++i) {
        // A sounder at 20 lines a second.
        ASSERT_TRUE(nvs::test::WaitFor([&] { return clock.elapsed() >= 50 * i; }));
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(std::string(kRefusedLine) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
    }
    EXPECT_EQ(RefusalsSaid(), 0) << "not before 5 s";
    const QString said = RefusalSaid(20000);
    const qint64 after = clock.elapsed();
    ASSERT_FALSE(said.isEmpty()) << "never said after the sounder fell silent";
    EXPECT_GE(after, 5000) << "said before 5 s had passed";
    EXPECT_LE(after, 9000) << "said long after 5 s";
    EXPECT_TRUE(said.startsWith("No sounder line has been read in the 5 s since the first refused one: 40 lines did "
                                "not fit the format NMEA DPT with the pattern \"%*6s,%lf\""))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Example line: \"%1\"").arg(kRefusedLine))) << said.toStdString();
    EXPECT_TRUE(FMsg->Msg->toPlainText().contains(said));
    EXPECT_EQ(RefusalsInEventsLog(), eventsBefore + 1) << EventsLog().toStdString();
    FNav->bRealtime->click();
}

// Lines read and damaged by turns for 6 s: every read line is a row with its depth; the damaged
// ones are told once, 5 s after the first, with how many of how many lines were lost.
TEST_F(RefusedSounderLinesReported, LinesReadAndRefusedByTurnsAreToldOnce) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(NVS_DPT_SURVEY_SETTINGS(0)));
    nvs::MessageSink::ClearRecorded();
    const int eventsBefore = RefusalsInEventsLog();

    QElapsedTimer clock;
    clock.start();
    std::vector<double> read;
    int refused = 0;
    qint64 saidAt = -1;
    QString said;
    for (int i = 0; clock.elapsed() < 6500; ++i) {
        ASSERT_TRUE(nvs::test::WaitFor([&] { return clock.elapsed() >= 50 * i; }));
        std::string line = kDamagedLine;
        if (i % 2 == 1) {
            read.push_back(10.0 + 0.01 * double(read.size() + 1));
            line = nvs::test::WithChecksum("SDDPT," + nvs::FixedText(read.back(), 2) + ",0.0");
        } else {
            ++refused;
        }
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(line + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
        if (saidAt < 0 && RefusalsSaid() > 0) {
            saidAt = clock.elapsed();
            said = nvs::MessageSink::RecordedTexts().filter(kSaid).front();
        }
    }
    ASSERT_GE(saidAt, 0) << "damaged lines between read ones were never told";
    EXPECT_GE(saidAt, 5000);
    EXPECT_LE(saidAt, 9000);
    const QRegularExpressionMatch m =
        QRegularExpression("^(\\d+) of (\\d+) NMEA DPT lines in the 5 s since the first refused one could not be "
                           "read with the pattern \"%\\*6s,%lf\" and gave no depth\\. Example line: \"\\$SDDPT,abc,0\\.0\"")
            .match(said);
    ASSERT_TRUE(m.hasMatch()) << said.toStdString();
    const int lost = m.captured(1).toInt(), of = m.captured(2).toInt();
    EXPECT_GE(lost, 10) << "5 s of lines, half of them refused";
    EXPECT_TRUE(of == 2 * lost || of == 2 * lost - 1) << said.toStdString();
    EXPECT_LE(lost, refused);
    EXPECT_EQ(RefusalsSaid(), 1) << "one spell, told once";
    EXPECT_EQ(RefusalsInEventsLog(), eventsBefore + 1);
    FNav->bRealtime->click();

    // Every read line is its row, with its depth (draft 0.5 m, 1500 m/s).
    const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
    ASSERT_EQ(size_t(csv.size()), read.size() + 2) << "header, one row per read line, the end";
    for (size_t i = 0; i < read.size(); ++i) {
        const std::vector<std::string> f = Fields(csv[qsizetype(i) + 1].trimmed().toStdString());
        ASSERT_EQ(f.size(), 18u);
        EXPECT_EQ(f[7], nvs::FixedText(read[i] + 0.5, 2)) << i;
    }
}

}  // namespace
