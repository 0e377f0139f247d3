// A sensor point's offsets typed in Vessel Geometry as a surveyor types them, the point's
// sentence forwarded on a real UDP socket while realtime runs on a pseudo-terminal: a text
// the offset field refuses ("1,5" on a comma-decimal desktop, "1e6", letters, a lone sign)
// is said and never moves the point's forwarded or logged position; a good one does.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include "support/TypeInto.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "support/TestSupport.h"
#include "support/UdpSinks.h"
#include "tools/TFShape.h"

namespace {

std::string Gga(int second) {
    char time[16];
    std::snprintf(time, sizeof time, "1000%02d.00", second);
    return nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + nvs::test::NmeaMinutes(41.0, false) + ",N," +
                                   nvs::test::NmeaMinutes(29.0, true) + ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001");
}

// The latitude and longitude fields of a GGA sentence (both hemispheres included).
std::string Place(const std::string& sentence) {
    size_t at = 0;
    for (int comma = 0; comma < 2; ++comma) at = sentence.find(',', at) + 1;
    size_t end = at;
    for (int comma = 0; comma < 4; ++comma) end = sentence.find(',', end) + 1;
    return sentence.substr(at, end - at);
}

class SensorOffsetTyped : public nvs::test::ProgramFixture {
protected:
    SensorOffsetTyped() : ProgramFixture("offsettyped") {}
    void TearDown() override {
        ProgramFixture::TearDown();
        nvs::VesselSensors.clear();
    }
};

using nvs::test::TypeAndEnter;

TEST_F(SensorOffsetTyped, ARefusedOffsetNeverMovesTheForwardedPoint) {
    nvs::test::UdpSinks<2> sinks;  // the receiver's own GGA, then the sensor point's
    ASSERT_NE(sinks.base, 0);
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    const QByteArray settings =
        QByteArray("[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
                   "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\n"
                   "Baud Rate      =9600\n" NVS_SERIAL_PORT_LINES "[GYRO]\nGyro Enabled     =1\n" NVS_TM29_GEODESY
                   "[SENSOR_FORWARD]\nEnabled=1\nUseUDP=1\nUDPIP=127.0.0.1\nSensorSelect=ALL\nUDPPort=") +
        QByteArray::number(sinks.base) + "\n";
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowSettingsOnce(settings));

    // The point typed in and added: 2 m to starboard, 12 m towards the bow.
    FShape->show();
    TypeAndEnter(FShape->edSensorName, QStringLiteral("Bow"));
    TypeAndEnter(FShape->edSensorX, QStringLiteral("2"));
    TypeAndEnter(FShape->edSensorY, QStringLiteral("12"));
    FShape->btnAddSensor->click();
    ASSERT_EQ(nvs::VesselSensors.size(), 1u);
    EXPECT_EQ(nvs::VesselSensors[0].OffsetX, 2.0);
    EXPECT_EQ(nvs::VesselSensors[0].OffsetY, 12.0);

    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("\n").toStdString();
    int second = 0;
    // One epoch at the same place; the point's sentence forwarded for it.
    auto pointSentence = [&]() -> std::string {
        ++second;
        const long long before = FNav->Position.State().validFixes;
        EXPECT_TRUE(pty.Write(nvs::test::WithChecksum("HEHDT,45.0,T") + "\r\n" + Gga(second) + "\r\n"));
        EXPECT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == before + 1; }));
        std::vector<std::string> got;
        EXPECT_TRUE(nvs::test::WaitFor([&] {
            for (std::string& d : sinks.Read(1)) got.push_back(d);
            return !got.empty();
        }));
        return got.empty() ? std::string() : got.back();
    };
    const std::string first = pointSentence();
    ASSERT_FALSE(first.empty());

    // Each refused text, typed into X and followed by Update: said, and the point stays.
    for (const char* typed : {"1,5", "1e6", "abc", "-", "600"}) {
        SCOPED_TRACE(typed);
        FShape->lbSensors->setCurrentRow(0);
        FShape->lbSensorsClick();
        nvs::MessageSink::ClearRecorded();
        TypeAndEnter(FShape->edSensorX, QString::fromLatin1(typed));
        const QStringList said = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said.first().startsWith("X Offset (Stbd +): ")) << said.first().toStdString();
        EXPECT_TRUE(said.first().contains("from -500 to 500 m")) << said.first().toStdString();
        EXPECT_EQ(FShape->edSensorX->text(), "2");
        FShape->btnUpdateSensor->click();
        ASSERT_EQ(nvs::VesselSensors.size(), 1u);
        EXPECT_EQ(nvs::VesselSensors[0].OffsetX, 2.0);
        EXPECT_EQ(Place(pointSentence()), Place(first));
    }

    // A good value typed the same way moves the point: the sentence above would have seen it.
    FShape->lbSensors->setCurrentRow(0);
    FShape->lbSensorsClick();
    TypeAndEnter(FShape->edSensorX, QStringLiteral("1.5"));
    FShape->btnUpdateSensor->click();
    EXPECT_EQ(nvs::VesselSensors[0].OffsetX, 1.5);
    EXPECT_NE(Place(pointSentence()), Place(first));
    FNav->bRealtime->click();
}

}  // namespace
