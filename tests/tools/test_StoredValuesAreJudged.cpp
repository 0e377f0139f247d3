// Stored values are judged as typed ones, and said. The program started as a user starts it on
// a settings file that holds values its fields refuse: each is said once at start, naming the
// key, the text and the range, and never used; the offsets window's Realtime names a refused
// stored offset when it refuses to start; the settings file keeps what it holds until the
// surveyor finishes a value of their own.
#include <gtest/gtest.h>

#include <QApplication>

#include <QLineEdit>
#include <QPushButton>

#include "foundation/SettingsFile.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "support/TypeInto.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"

namespace {

using nvs::test::TypeAndEnter;

class StoredValuesAreJudged : public nvs::test::ProgramFixture {
protected:
    StoredValuesAreJudged() : ProgramFixture("stored-values") {}

    // What was said of the settings file's values.
    static QStringList SaidOfStored() {
        QStringList out;
        for (const QString& m : nvs::MessageSink::RecordedTexts())
            if (m.startsWith(QStringLiteral("The settings file holds"))) out << m;
        return out;
    }
    nvs::IniFile Written() const {
        nvs::IniFile ini;
        nvs::test::LoadSaved(ini, SettingsPath().toStdString());
        return ini;
    }

    // The program on stored offsets with the draft and the sound velocity given.
    void OffsetsStored(const char* draft, const char* velocity) {
        WriteSettings(QByteArray("[ECHOSOUNDER_OFFSETS]\nOffset A     =") + draft +
                      "\nOffset B     =2.5\nOffset C     =2.0\nSV           =" + velocity +
                      "\nTide Height  =0\nSurveyor     =A. Surveyor\nSurveyBoat   =Launch 2\nSurveyLocation=Harbour\n");
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        const QStringList said = SaidOfStored();
        ASSERT_EQ(said.size(), 2) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("The settings file holds %1 under \"Offset A\"").arg(draft)))
            << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("from 0 to 25 m"))) << said[0].toStdString();
        EXPECT_TRUE(said[1].startsWith(QStringLiteral("The settings file holds %1 under \"SV\"").arg(velocity)))
            << said[1].toStdString();
        EXPECT_TRUE(said[1].contains(QStringLiteral("from 1300 to 1700 m/s"))) << said[1].toStdString();

        // Never used: the values in force are the window's own, and it shows them.
        EXPECT_DOUBLE_EQ(Offsets->Values().draft, 0.0);
        EXPECT_DOUBLE_EQ(Offsets->Values().soundVelocity, 1500.0);
        Offsets->show();
        EXPECT_EQ(Offsets->OffsetA->text(), "0");
        EXPECT_EQ(Offsets->SV->text(), "1500");

        // Realtime refuses the pole that does not add up, and names why: the draft stored was
        // never taken.
        nvs::MessageSink::ClearRecorded();
        Offsets->BitBtn1->click();
        EXPECT_FALSE(FNav->RealtimeRunning());
        const QStringList refused = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(refused.size(), 1) << refused.join('\n').toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("A + C must be close enough to B"))) << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("\"Offset A\""))) << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains(QString::fromLatin1(draft))) << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("from 0 to 25 m"))) << refused[0].toStdString();

        // A draft typed takes the stored one's place: no longer named.
        Offsets->show();
        TypeAndEnter(Offsets->OffsetA, QStringLiteral("0.5"));
        nvs::MessageSink::ClearRecorded();
        Offsets->BitBtn1->click();
        for (const QString& m : nvs::MessageSink::RecordedTexts()) {
            EXPECT_FALSE(m.contains(QStringLiteral("A + C"))) << m.toStdString();
            EXPECT_FALSE(m.contains(QStringLiteral("Offset A"))) << m.toStdString();
        }
        EXPECT_EQ(Written().ReadString("ECHOSOUNDER_OFFSETS", "Offset A", ""), "0.5");
    }
};

TEST_F(StoredValuesAreJudged, AStoredOffsetWithADecimalCommaIsSaidAndNeverUsed) { OffsetsStored("1,5", "nan"); }

TEST_F(StoredValuesAreJudged, AStoredOffsetOutOfRangeIsSaidAndNeverUsed) { OffsetsStored("1e6", "2500"); }

// A depth alert stored as "1,5" (a comma-decimal system wrote it) is said once at start; the
// window shown and closed leaves it in the file, without a word, until the surveyor finishes a
// value of their own.
TEST_F(StoredValuesAreJudged, ARefusedDepthAlertIsSaidOnceAndKeptInTheFileUntilAValueIsSaved) {
    WriteSettings("[NAVIGATION_SETTINGS]\nedDepthAlert=1,5\nTrackDistance=35\n");
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    QStringList said = SaidOfStored();
    ASSERT_EQ(said.size(), 1) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("1,5 for Shallow water alert"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("from 0 to"))) << said[0].toStdString();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        nvs::MessageSink::ClearRecorded();
        Navset->show();
        Navset->close();
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty())
            << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
        EXPECT_EQ(Written().ReadString("NAVIGATION_SETTINGS", "edDepthAlert", ""), "1,5");
        EXPECT_EQ(Written().ReadString("NAVIGATION_SETTINGS", "TrackDistance", ""), "35");
    }
    Navset->show();
    TypeAndEnter(Navset->edDepthAlert1, QStringLiteral("2"));
    Navset->close();
    EXPECT_EQ(Written().ReadString("NAVIGATION_SETTINGS", "edDepthAlert", ""), "2");
    EXPECT_DOUBLE_EQ(Navset->DepthAlertValue(), 2.0);
}

}  // namespace
