// Values that outlive what they describe: the whole program with its position receiver on a
// pseudo-terminal, an RTK fix ten times a second at 4.9 kn; then the receiver falls silent, then
// speaks again, then the surveyor presses Stop. Every place that shows the speed, the satellite
// count, the antenna height and the tide shows them only while the fix they come from is
// current, and "-" otherwise.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <string>

#include "RealtimeSurveyFixture.h"
#include "canvas/NText.h"
#include "foundation/ExtraVessel.h"
#include "gnss/NorvikSerialGPS.h"
#include "platform/MessageSink.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "navigation/TFNav.h"
#include "support/PtyPort.h"
#include "tools/TfRealtime.h"

namespace {

std::string Epoch(int step, const char* talker = "GN") {
    const int hundredths = step * 10;
    char time[24];
    std::snprintf(time, sizeof time, "10%02d%02d.%02d", hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    const double lat = 41.03 + step * 2.52 / 10 / 111320.0;
    return nvs::test::WithChecksum(std::string(talker) + "GGA," + time + "," + nvs::test::NmeaMinutes(lat, false, 8) + ",N," +
                                   nvs::test::NmeaMinutes(29.01, true, 8) + ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001") +
           "\r\n" + nvs::test::WithChecksum("GNVTG,0.0,T,,M,4.9,N,9.1,K,A") + "\r\n";
}

class OldValues : public nvs::test::RealtimeSurveyFixture {
protected:
    OldValues() : RealtimeSurveyFixture("oldvalues") {}
};

// Pixels of the own boat's symbol around its last drawn position: in its colour (red) and grey.
struct SymbolPixels {
    int red = 0, grey = 0;
};
SymbolPixels AroundTheBoat() {
    TNorvikCanvas* map = FNav->fcad;
    const QImage picture = map->grab().toImage();
    int bx = 0, by = 0;
    map->WorldToScreen(nvs::FixEasting, nvs::FixNorthing, bx, by);
    SymbolPixels n;
    for (int y = by - 40; y <= by + 40; ++y)
        for (int x = bx - 40; x <= bx + 40; ++x) {
            if (!picture.rect().contains(x, y)) continue;
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++n.red;
            if (std::abs(c.red() - 128) < 24 && std::abs(c.green() - c.red()) < 8 && std::abs(c.blue() - c.red()) < 8) ++n.grey;
        }
    return n;
}

bool AgeNoteOnTheBoat() {
    TNorvikCanvas* map = FNav->fcad;
    for (int n : map->GetLayerShapeNumbers(FNav->MainVesselLayerId))
        if (const auto* t = dynamic_cast<const nvs::TNText*>(map->ShapeById(n)); t && t->Text().view().substr(0, 11) == "No fix for ")
            return true;
    return false;
}

struct Shown {
    QString fix, speed, satellites, antenna, tide;
};

Shown Panel() {
    return {fRealtime->Fixed->text(), fRealtime->Speed->text(), fRealtime->SatelliteLabel->text(),
            fRealtime->LAntennaH->text(), fRealtime->LTideHt->text()};
}

TEST_F(OldValues, ThePanelShowsNoValueOfAnAgedFixNorAnyAfterStop) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(
        NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(0, 9600) NVS_GEODESY_TM27 "[NAVIGATION_SETTINGS]\nBackgroundColor=16777215\nVesselColor=255\n"));
    ASSERT_NE(fRealtime, nullptr);
    fRealtime->show();
    int step = 0;
    auto speak = [&](int epochs) {
        for (int i = 0; i < epochs; ++i) {
            ASSERT_TRUE(pty.Write(Epoch(++step)));
            QTest::qWait(100);
        }
    };
    auto live = [](const Shown& s) {
        return s.fix == "4" && s.speed == "4.9" && s.satellites == "14" && s.antenna == "68.05";
    };
    auto absent = [](const Shown& s) {
        return s.fix == "0" && s.speed == "-" && s.satellites == "-" && s.antenna == "-" && s.tide == "-";
    };

    // Under way: the panel shows the receiver's values.
    for (int i = 0; i < 300 && !live(Panel()); ++i) ASSERT_NO_FATAL_FAILURE(speak(1));
    ASSERT_TRUE(live(Panel())) << Panel().speed.toStdString() << " " << Panel().satellites.toStdString();
    EXPECT_NE(nvs::StatusLineText.find("Spd: 4.9 kn | SV: 14"), std::string::npos) << nvs::StatusLineText;
    // The map 200 m across about the boat: its symbol in its own colour.
    TNorvikCanvas* map = FNav->fcad;
    const double h = 100.0 * map->height() / map->width();
    map->SetWorldWindow(nvs::FixEasting - 100, nvs::FixNorthing + h, nvs::FixEasting + 100, nvs::FixNorthing - h);
    ASSERT_NO_FATAL_FAILURE(speak(6));
    const SymbolPixels underWay = AroundTheBoat();
    EXPECT_GT(underWay.red, 20);
    EXPECT_FALSE(AgeNoteOnTheBoat());

    // The receiver falls silent: once the fix has aged, nothing of it is shown as present.
    EXPECT_TRUE(nvs::test::WaitFor([&] { return Panel().fix == "0"; }, 30000));
    const Shown silent = Panel();
    EXPECT_TRUE(absent(silent)) << silent.fix.toStdString() << " " << silent.speed.toStdString() << " "
                                << silent.satellites.toStdString() << " " << silent.antenna.toStdString() << " "
                                << silent.tide.toStdString();
    EXPECT_EQ(nvs::StatusLineText.find("Spd: 4.9"), std::string::npos) << nvs::StatusLineText;
    EXPECT_EQ(nvs::StatusLineText.find("SV: 14"), std::string::npos) << nvs::StatusLineText;
    // The boat's last fix is still drawn, but grey and with its age: nothing of it in the
    // colour of a boat that is there.
    ASSERT_TRUE(nvs::test::WaitFor([] { return AgeNoteOnTheBoat(); }, 30000));
    const SymbolPixels aged = AroundTheBoat();
    EXPECT_EQ(aged.red, 0);
    EXPECT_GT(aged.grey, 20);

    // It speaks again: the values come back.
    for (int i = 0; i < 300 && !live(Panel()); ++i) ASSERT_NO_FATAL_FAILURE(speak(1));
    EXPECT_TRUE(live(Panel()));
    ASSERT_NO_FATAL_FAILURE(speak(6));
    EXPECT_FALSE(AgeNoteOnTheBoat());
    EXPECT_GT(AroundTheBoat().red, 20);

    // Stop: nothing is live any more.
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_FALSE(FNav->RealtimeRunning());
    const Shown stopped = Panel();
    EXPECT_TRUE(absent(stopped)) << stopped.fix.toStdString() << " " << stopped.speed.toStdString() << " "
                                 << stopped.satellites.toStdString() << " " << stopped.antenna.toStdString() << " "
                                 << stopped.tide.toStdString();
    EXPECT_FALSE(FNav->fcad->ShowSpeed);
}

// An extra boat that falls silent again and again: one notice for it at a time, gone when its
// data comes back.
TEST_F(OldValues, OneNoticePerSilentBoatGoneWhenItsDataReturns) {
    nvs::test::PtyPort own(7), boat(9);
    ASSERT_TRUE(own.ok() && boat.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(0, 9600) NVS_GEODESY_TM27
                                                 "[MULTI_VESSEL]\nCount=1\n[GPS2]\nEnabled=1\nName=Boat 2\nPort=COM9\n"
                                                 "BaudRate=115200\n"));
    ASSERT_EQ(FNav->ExtraGPS.size(), 1u);
    ASSERT_TRUE(FNav->ExtraGPS[0]->Active());
    FNav->ExtraGPS[0]->IdleInterval = 400;
    const QString idle = QStringLiteral("ExtraGPS Boat 2 is idle!");
    // The boxes about the boat the user would see (recorded, they are made but not shown).
    auto boxes = [] { return nvs::MessageSink::NoticeBoxes().filter(QStringLiteral("ExtraGPS Boat 2")); };
    int step = 0;
    auto speak = [&] {
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(boat.Write(Epoch(++step, "GP")));
            QTest::qWait(100);
        }
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(speak());
        ASSERT_TRUE(nvs::test::WaitFor([] { return nvs::ExtraVessels[0].FixValid; }, 30000));
        EXPECT_TRUE(nvs::test::WaitFor([&] { return boxes().isEmpty(); }, 30000)) << boxes().join("|").toStdString();
        EXPECT_TRUE(nvs::MessageSink::OpenNotices().isEmpty()) << nvs::MessageSink::OpenNotices().join("|").toStdString();
        // Silent: the notice, one box, while the silence lasts several idle intervals.
        ASSERT_TRUE(nvs::test::WaitFor([&] { return nvs::MessageSink::OpenNotices().contains(idle); }, 30000));
        QTest::qWait(1500);
        EXPECT_EQ(nvs::MessageSink::OpenNotices(), QStringList{idle});
        EXPECT_EQ(boxes(), QStringList{idle});
    }
    // Back: the notice and its box go.
    ASSERT_NO_FATAL_FAILURE(speak());
    EXPECT_TRUE(nvs::test::WaitFor([] { return nvs::MessageSink::OpenNotices().isEmpty(); }, 30000));
    EXPECT_TRUE(nvs::test::WaitFor([&] { return boxes().isEmpty(); }, 30000)) << boxes().join("|").toStdString();
}

}  // namespace
