// The depth road end to end: the program offscreen in a temporary home, the position receiver
// on COM7 and the sounder on COM8 (both pseudo-terminals), offsets typed into the offsets
// window, Realtime pressed, position sentences and sounder lines of each format written with a
// corrupt line, a depth beyond the alert and a silence in between. Read back: one survey CSV
// row and one XYZ line per depth, in order, with the position, corrections and corrected
// depth computed here from the formulas' inputs; the echogram drawn; the silence message; the
// alert colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include "app/WindowTable.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/DecimalText.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TOffsets.h"
#include "tools/TfWaterfal.h"
#include "tools/TFMsg.h"
#include <QPlainTextEdit>
#include "tools/TfRealtime.h"
#include <QGroupBox>
#include <QLabel>

namespace {

#define kPortFields                                                                                   \
    "Data Width     =8\nStop Bits      =1\nParity         =None\nPriority       =Normal\n"          \
    "Delay          =5\nNMEA LOG       =False\nLog Time       =False\nEnable DTR     =True\n" \
    "Enable RTS     =True\n"

const char* kSettings =
    "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" kPortFields
    "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =1\nPort No         =COM8\nBaud Rate      =9600\n" kPortFields
    "cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n"
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474\nScale_PPM=0\n"
    "X_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\nCentral_Meridian=27\n"
    "Reference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\nFalse_Northing=0\n"
    "[NAVIGATION_SETTINGS]\nedDepthAlert=3\nBackgroundColor=16777215\n"
    "[ECHOGRAM]\nDataWidth=500\nInterval=0\n";

std::string Gga(int second, double lat, double lon) {
    char body[160];
    const double la = std::fabs(lat), lo = std::fabs(lon);
    std::snprintf(body, sizeof body, "GPGGA,1100%02d.00,%02d%09.6f,N,%03d%09.6f,E,4,12,0.8,10.0,M,30.0,M,,", second,
                  static_cast<int>(la), (la - static_cast<int>(la)) * 60, static_cast<int>(lo),
                  (lo - static_cast<int>(lo)) * 60);
    return nvs::test::WithChecksum(body);
}

std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        const size_t c = row.find(',', start);
        f.push_back(row.substr(start, c - start));
        if (c == std::string::npos) break;
        start = c + 1;
    }
    return f;
}

class TFNavDepthRoad : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("depth");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
        nvs::InitSharedDefaults();
    }
    void TearDown() override {
        if (FNav) {
            FNav->close();
            nvs::DestroyWindows(table_);
        }
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }
    QString root_;
    std::vector<nvs::WindowCreator> table_;
};

TEST_F(TFNavDepthRoad, EveryDepthIsOneRowWithItsCorrections) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    nvs::test::WriteAll(root_ + "/config/Norvik/NVS/NorvikVS.ini", kSettings);
    nvs::SettingsFile::Main().Reload();
    table_ = nvs::ProgramWindows();
    ASSERT_EQ(nvs::RunStartup(*qApp, table_, nvs::StartupMode::CreateOnly), 0);
    FNav->show();  // shows the offsets window too
    ASSERT_TRUE(Offsets->isVisible());
    // Offsets typed while the window is open: the sound velocity counts from Start on.
    Offsets->OffsetA->setText("0.45");
    Offsets->OffsetC->setText("2.0");
    Offsets->SV->setText("1462");
    Offsets->TideHt->setText("0.30");
    const double draft = 0.45, sv = 1462, tide = 0.30;

    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    ASSERT_TRUE(FNav->ZSENSOR->Active());
    ASSERT_TRUE(gps.Write(Gga(1, 41.0, 28.99) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->Position.State().validFixes == 1; }));
    FNav->tMapTimer();
    ASSERT_NE(nvs::FixEasting, 0.0);
    EXPECT_TRUE(FNav->bRealtime->isChecked());

    struct Line {
        const char* format;
        std::string text;
        double rawHigh;  // 0: no row expected
        double rawLow;
    };
    const Line lines[] = {
        {"NMEA DPT", nvs::test::WithChecksum("SDDPT,7.25,0.5"), 7.25, 0},
        {"NMEA DPT", nvs::test::WithChecksum("SDDPT,12.5,0.5"), 12.5, 0},
        {"NMEA DPT", "$SDDPT,abc*00", 0, 0},                     // corrupt: no row
        {"NMEA DPT", nvs::test::WithChecksum("GPGGA,x"), 0, 0},  // another sentence: ignored
        {"NMEA DBT", nvs::test::WithChecksum("SDDBT,27.4,f,8.35,M,4.5,F"), 8.35, 0},
        {"Norvik SMT", "$SMT0001,2.10,87.5", 2.10, 0},  // shallower than the alert
        {"Norvik XDR H/L", "$XDHI001,10.5,$XDLO001,11.25", 10.5, 11.25},
        {"NMEA DPT", nvs::test::WithChecksum("SDDPT,9.75,0.5"), 9.75, 0},
    };
    int rows = 0;
    std::vector<const Line*> expected;
    bool alertSeen = false;
    for (const Line& l : lines) {
        SCOPED_TRACE(l.text);
        FGPS->cSBESMessage->setCurrentText(QString::fromLatin1(l.format));
        FGPS->cSBESMessageChange();
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(l.text + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
        if (l.rawHigh > 0) {
            ++rows;
            expected.push_back(&l);
            const double expectHigh = l.rawHigh * sv / 1500 + draft;
            EXPECT_NEAR(FNav->TrueDepthHigh, expectHigh, 1e-9);
            EXPECT_EQ(fRealtime->lDepthHi->text().toStdString(), nvs::FixedText(expectHigh, 2));
            EXPECT_FALSE(fRealtime->DepthFrameHi->isHidden());
            FNav->tEchogramTimer();
            if (expectHigh <= 3.0) {
                EXPECT_EQ(FNav->fcad->BackgroundColor, 0x0000FFu);  // the alert colours the map
                alertSeen = true;
            } else {
                EXPECT_EQ(FNav->fcad->BackgroundColor, 0xFFFFFFu);
            }
        }
    }
    EXPECT_TRUE(alertSeen);
    bool drawn = false;
    for (double d : fWaterfal->Echogram.Depths()) drawn = drawn || d > 0;
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(fWaterfal->isVisible());
    EXPECT_EQ(FNav->StatusPanelText(5).left(10), "$SDDPT,9.7");

    // Silence of the sounder: reported once, depths cleared, the echogram window hidden.
    const auto timeouts = [] { return FMsg->Msg->toPlainText().count("Sensor TimeOut."); };
    const qsizetype earlier = timeouts();
    ASSERT_TRUE(nvs::test::WaitFor(
        [&] {
            FNav->tEchogramTimer();
            return timeouts() > earlier;
        },
        8000));
    EXPECT_EQ(FNav->TrueDepthHigh, 0.0);
    EXPECT_FALSE(fWaterfal->isVisible());
    EXPECT_EQ(fRealtime->lDepthHi->text(), "--.--");
    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());

    // The survey CSV: header, then one row per depth, in order.
    const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
    ASSERT_EQ(csv.size(), rows + 2);
    EXPECT_TRUE(csv[0].startsWith("Date,Lat,Lon,Easting,Northing,Elevation (Hi)"));
    const QList<QByteArray> xyz =
        nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv")).split('\n');
    ASSERT_EQ(xyz.size(), rows + 2);
    EXPECT_EQ(xyz[0], "Easting,Northing,Elevation\r");
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        const Line& l = *expected[static_cast<size_t>(i)];
        std::string row = csv[i + 1].toStdString();
        ASSERT_EQ(row.back(), '\r');
        row.pop_back();
        const std::vector<std::string> f = Fields(row);
        ASSERT_EQ(f.size(), 18u);
        const double high = l.rawHigh * sv / 1500 + draft;
        const double low = l.rawLow > 0 ? l.rawLow * sv / 1500 + draft : 0;
        EXPECT_EQ(f[3], nvs::FixedText(nvs::FixEasting, 2));
        EXPECT_EQ(f[4], nvs::FixedText(nvs::FixNorthing, 2));
        EXPECT_EQ(f[5], nvs::FixedText(tide - high, 2));
        EXPECT_EQ(f[7], nvs::FixedText(high, 2));
        EXPECT_EQ(f[8], nvs::FixedText(low, 2));
        EXPECT_EQ(std::stod(f[9]), l.rawHigh);
        EXPECT_EQ(f[11], l.format);
        EXPECT_EQ(f[12], nvs::FixedText(sv, 2));
        EXPECT_EQ(f[13], nvs::FixedText(draft, 2));
        EXPECT_EQ(f[14], "4");
        EXPECT_EQ(f[15], "40.00");  // RTK antenna elevation: 10.0 + 30.0
        EXPECT_EQ(f[16], nvs::FixedText(tide, 2));
        EXPECT_EQ(f[17], "38.00");  // RTK tide: 40.0 - 2.0
        EXPECT_EQ(xyz[i + 1].toStdString(), nvs::FixedText(nvs::FixEasting, 2) + "," + nvs::FixedText(nvs::FixNorthing, 2) +
                                                "," + nvs::FixedText(tide - high, 2) + "\r");
    }
}

}  // namespace
