// The extra boats' files under names as surveyors type them: "Launch A/B", "../Escape", two
// boats whose names clean to the same text, and a boat whose coordinates file cannot be
// opened. The program runs offscreen with every receiver on a pseudo-terminal; Start, one
// GGA per boat, and the files in the day's LOG folder and the Events log read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>

#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

const char* kSettings =
    NVS_GPS_ON_COM7
    NVS_SOUNDER_ON_COM8(0, 9600)
    "[SENSOR_FORWARD]\nEnabled=0\n"
    NVS_GEODESY_TM27
    "[MULTI_VESSEL]\nCount=4\n"
    "[GPS2]\nEnabled=1\nName=Launch A/B\nPort=COM11\nBaudRate=9600\n"
    "[GPS3]\nEnabled=1\nName=../Escape\nPort=COM12\nBaudRate=9600\n"
    "[GPS4]\nEnabled=1\nName=Blocked\nPort=COM13\nBaudRate=9600\n"
    "[GPS5]\nEnabled=1\nName= Launch A_B \nPort=COM14\nBaudRate=9600\n";

class ExtraBoatFiles : public nvs::test::ProgramFixture {
protected:
    ExtraBoatFiles() : ProgramFixture("extrafiles") {}
};

TEST_F(ExtraBoatFiles, EveryBoatLogsUnderACleanNameOrSaysWhyNot) {
    nvs::test::PtyPort own(7), launch(11), escape(12), blocked(13), twin(14);
    ASSERT_TRUE(own.ok() && launch.ok() && escape.ok() && blocked.ok() && twin.ok());
    WriteSettings(kSettings);
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    FGPS->show();
    FGPS->hide();
    ASSERT_EQ(nvs::ExtraVessels.size(), 4u);
    const QString day = QString::fromStdString(nvs::LogFolder + nvs::DateFolderName() + " ");
    // Something else already holds the blocked boat's coordinates file name.
    ASSERT_TRUE(QDir().mkpath(day + "Blocked Coordinates.csv"));

    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << FNav->MessageLines.join("\n").toStdString();
    for (TNorvikSerialGPS* r : FNav->ExtraGPS) ASSERT_TRUE(r->Active());

    // The blocked file is reported with its name and reason, on screen and in the Events log.
    const QString why = QStringLiteral("ExtraGPS Blocked: the coordinates file %1Blocked Coordinates.csv cannot be opened: ")
                            .arg(day);
    bool shown = false;
    for (const auto& m : nvs::MessageSink::Recorded()) shown = shown || m.text.startsWith(why);
    EXPECT_TRUE(shown) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    const QByteArray events = EventsLog();
    EXPECT_TRUE(events.contains(why.toUtf8())) << events.toStdString();
    EXPECT_EQ(events.count("cannot be opened"), 1) << "only the blocked file failed";
    EXPECT_TRUE(events.contains("ExtraGPS Launch A/B opened on COM11"));
    EXPECT_TRUE(events.contains("ExtraGPS ../Escape opened on COM12"));

    // One GGA for every boat: each lands in its own log and coordinates file.
    const std::string gga = nvs::test::WithChecksum("GPGGA,100001.00,4100.060,N,02859.400,E,4,14,0.7,31.250,M,36.800,M,,");
    for (nvs::test::PtyPort* p : {&launch, &escape, &blocked, &twin}) ASSERT_TRUE(p->Write(gga + "\r\n"));
    const QStringList stems = {QStringLiteral("Launch A_B"), QStringLiteral(".._Escape"), QStringLiteral("Launch A_B-5")};
    for (const QString& stem : stems) {
        SCOPED_TRACE(stem.toStdString());
        const QString csv = day + stem + " Coordinates.csv", log = day + stem + "_GNSS.log";
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return nvs::test::ReadAll(csv).count('\n') == 2 && nvs::test::ReadAll(log).count('\n') == 1;
        })) << nvs::test::ReadAll(csv).toStdString();
        const QList<QByteArray> rows = nvs::test::ReadAll(csv).split('\n');
        EXPECT_EQ(rows[0], "DateTime,Latitude,Longitude,Easting,Northing,FixStatus\r");
        EXPECT_TRUE(rows[1].contains(",41.0010000000,28.9900000000,")) << rows[1].toStdString();
        EXPECT_TRUE(nvs::test::ReadAll(log).endsWith(QByteArray::fromStdString(gga) + "\r\n"));
    }
    // The blocked boat keeps its GNSS log; nothing was written above the LOG folder.
    ASSERT_TRUE(nvs::test::WaitFor([&] { return nvs::test::ReadAll(day + "Blocked_GNSS.log").count('\n') == 1; }));
    EXPECT_TRUE(QFileInfo(day + "Blocked Coordinates.csv").isDir());
    QDir parent(QString::fromStdString(nvs::LogFolder));
    parent.cdUp();
    EXPECT_TRUE(parent.entryList({QStringLiteral("*Escape*")}, QDir::Files | QDir::Dirs).isEmpty());
    EXPECT_EQ(QDir(QString::fromStdString(nvs::LogFolder)).entryList({QStringLiteral("*Escape*")}, QDir::Files).size(), 2);

    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
}

}  // namespace
