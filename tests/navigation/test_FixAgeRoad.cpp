// A fix that gets old, through the program: the main window offscreen in a temporary home,
// the position receiver on COM7 (or NMEA by UDP), the sounder on COM8, extra boats on COM9,
// every one a pseudo-terminal or a real socket.
//
// A fix is current for max(1 s, 2.5 GGA intervals), never longer than the idle interval. Each
// survey row is checked against the sentences sent: a depth handled within that bound of the
// last GGA carries exactly that GGA (latitude and longitude as sent, easting and northing as
// PROJ's cct computes them, to 1 cm); one that came later than the bound says there is no fix
// (fix 0, empty positions, no XYZ line); one whose times straddle the bound may be either, but
// then is one of the two whole. No depth is lost or doubled. The banner, the caster's position
// and the extra boats' symbols follow the same rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "app/WindowTable.h"
#include "canvas/NCircle.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/DecimalText.h"
#include "foundation/GeodesyPeer.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ChildProcess.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::FreeUdpPort;
using nvs::test::Fields;

const char* kCommon =
    NVS_SOUNDER_ON_COM8(1, 115200)
    "cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n"
    NVS_GEODESY_TM27
    "[NAVIGATION_SETTINGS]\nedDepthAlert=0.1\nBackgroundColor=16777215\n"
    "[ECHOSOUNDER_OFFSETS]\nOffset A=0.45\nOffset B=2.45\nOffset C=2.0\nSV=1500\nTide Height=0\n"
    "Surveyor=A. Surveyor\nSurveyBoat=Launch 2\nSurveyLocation=Harbour\n";

const char* kSerialGps = NVS_GPS_ON_COM7;

const char* kTm = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                  "+step +proj=tmerc +lat_0=0 +lon_0=27 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84";

// A position in whole micro-minutes, so the sentence text and the expected degrees agree.
struct Spot {
    long long latMicro = 0, lonMicro = 0;
    double Lat() const { return static_cast<double>(latMicro) / 60e6; }
    double Lon() const { return static_cast<double>(lonMicro) / 60e6; }
};

std::string GgaAt(const char* talker, int tenths, const Spot& s, int quality) {
    const int secs = tenths / 10;
    char body[200];
    std::snprintf(body, sizeof body,
                  "%sGGA,10%02d%02d.%d0,%02lld%02lld.%06lld,N,%03lld%02lld.%06lld,E,%d,12,0.8,10.0,M,30.0,M,,", talker,
                  secs / 60 % 60, secs % 60, tenths % 10, s.latMicro / 60000000, s.latMicro / 1000000 % 60,
                  s.latMicro % 1000000, s.lonMicro / 60000000, s.lonMicro / 1000000 % 60, s.lonMicro % 1000000,
                  quality);
    return nvs::test::WithChecksum(body);
}

// When a sentence was written and when the program was seen to have taken it (the test's
// monotonic clock, the one the program's own tick count runs on).
struct Times {
    qint64 wrote = 0, handled = 0;
    qint64 bound = 0;  // for a GGA: how long the program keeps it current, read when it was taken
};

enum class Expect { Fix, NoFix, Either };

// The row a depth must have, given the last GGA before it and its bound: certainly within,
// certainly beyond (2 ms for the two clocks' whole milliseconds), or straddling it.
Expect Classify(const Times& gga, const Times& depth) {
    if (depth.handled - gga.wrote < gga.bound - 2) return Expect::Fix;
    if (depth.wrote - gga.handled >= gga.bound + 2) return Expect::NoFix;
    return Expect::Either;
}

struct SentDepth {
    int n;                      // raw depth 5 + n / 100: the row's own number
    std::optional<size_t> gga;  // index of the last GGA with a fix sent before it
    Times at;
};

// What the survey CSV and XYZ file must hold for the depths and GGAs sent. Returns the
// number of rows with a fix and without.
std::pair<int, int> CheckRows(const std::vector<SentDepth>& depths, const std::vector<Spot>& ggas,
                              const std::vector<Times>& ggaTimes) {
    std::string in;
    for (const Spot& s : ggas) {
        char line[96];
        std::snprintf(line, sizeof line, "%.12f %.12f 0 0\n", s.Lon(), s.Lat());
        in += line;
    }
    const auto peer = nvs::test::RunCct(QString::fromLatin1(kTm), in, 4);
    EXPECT_TRUE(peer.ok) << peer.error.toStdString();
    EXPECT_EQ(peer.rows.size(), ggas.size());
    if (!peer.ok || peer.rows.size() != ggas.size()) return {0, 0};

    const QByteArray bytes = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> csv = bytes.split('\n');
    csv.pop_back();
    EXPECT_EQ(csv.size(), static_cast<qsizetype>(depths.size()) + 1) << "one row per depth, and the header";
    QList<QByteArray> xyz =
        nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv")).split('\n');
    xyz.pop_back();
    int withFix = 0, without = 0;
    qsizetype xyzLine = 1;
    for (size_t i = 0; i < depths.size() && static_cast<qsizetype>(i) + 1 < csv.size(); ++i) {
        const SentDepth& d = depths[i];
        SCOPED_TRACE(d.n);
        std::string row = csv[static_cast<qsizetype>(i) + 1].toStdString();
        if (!row.empty() && row.back() == '\r') row.pop_back();
        const std::vector<std::string> f = Fields(row);
        EXPECT_EQ(f.size(), 18u) << row;
        if (f.size() != 18u) continue;
        EXPECT_EQ(static_cast<int>(std::lround((std::stod(f[9]) - 5.0) * 100)), d.n) << "rows in the order of the depths";
        Expect e = d.gga ? Classify(ggaTimes[*d.gga], d.at) : Expect::NoFix;
        if (e == Expect::Either) e = f[14] == "0" ? Expect::NoFix : Expect::Fix;
        if (e == Expect::Fix) {
            ++withFix;
            const Spot& s = ggas[*d.gga];
            EXPECT_EQ(f[14], "4") << row;
            EXPECT_NEAR(std::stod(f[1]), s.Lat(), 1e-10) << row;
            EXPECT_NEAR(std::stod(f[2]), s.Lon(), 1e-10) << row;
            EXPECT_NEAR(std::stod(f[3]), peer.rows[*d.gga][0], 0.01) << row;
            EXPECT_NEAR(std::stod(f[4]), peer.rows[*d.gga][1], 0.01) << row;
            // Its XYZ line: the same grid position and elevation.
            EXPECT_LT(xyzLine, xyz.size());
            if (xyzLine < xyz.size())
                EXPECT_EQ(xyz[xyzLine].toStdString(), f[3] + "," + f[4] + "," + f[5] + "\r");
            ++xyzLine;
        } else {
            ++without;
            for (int c = 1; c <= 4; ++c) EXPECT_EQ(f[static_cast<size_t>(c)], "") << row;
            EXPECT_EQ(f[14], "0") << row;
        }
    }
    EXPECT_EQ(xyzLine, xyz.size()) << "one XYZ line per row with a fix, no more";
    return {withFix, without};
}

class FixAgeRoad : public nvs::test::ProgramFixture {
protected:
    FixAgeRoad() : ProgramFixture("fixage") {}
};

// ---- A gap in the position sentences, the sounder going on ----------------------------------

enum class Input { Serial, Udp };
enum class Gap { GgaOnly, Silence };

struct GapCase {
    const char* name;
    Input input;
    Gap gap;
};

class FixAgeGap : public FixAgeRoad, public ::testing::WithParamInterface<GapCase> {};

// Under way at 5 Hz (GGA, RMC, VTG, GSV) with depths at 10 Hz for 3 s; then 6 s in which the
// GGA stops while the rest goes on, or everything stops (less than the 10 s idle interval, so
// the silence is never reported); then under way again for 3 s.
TEST_P(FixAgeGap, RowsInsideTheGapSayThereIsNoFix) {
    const GapCase& c = GetParam();
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    const int udpPort = FreeUdpPort();
    QByteArray settings = QByteArray(kCommon) + kSerialGps;
    if (c.input == Input::Udp)
        settings = "[GPS_UDP]\nEnabled=1\nAutoConnect=1\nPort=" + QByteArray::number(udpPort) + "\n" + settings;
    WriteSettings(settings);
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    // The settings window reads its UDP section when it is shown.
    FGPS->show();
    FGPS->hide();
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    if (c.input == Input::Udp) ASSERT_TRUE(nvs::GpsUdpListening && !FNav->ZGPS1->Active());
    ASSERT_NE(frmNTRIPSettings, nullptr);
    ASSERT_NE(frmNTRIPSettings->NtripClient, nullptr);
    TNorvikNTRIPClient* caster = frmNTRIPSettings->NtripClient;

    const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(udpPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto sendPosition = [&](const std::string& text) {
        if (c.input == Input::Serial) return gps.Write(text);
        return ::sendto(out, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(text.size());
    };

    QElapsedTimer clock;
    clock.start();
    std::vector<Spot> ggas;
    std::vector<Times> ggaTimes;
    std::vector<SentDepth> depths;
    int tenths = 0, n = 0;
    qint64 due = 0;
    auto epoch = [&](bool withGga, bool withOthers) {
        ++tenths;
        const Spot s{41LL * 60000000 + tenths * 54LL, 28LL * 60000000 + 59400000 + tenths * 36LL};
        std::string burst;
        if (withGga) burst += GgaAt("GN", tenths * 2, s, 4) + "\r\n";
        if (withOthers) {
            burst += nvs::test::WithChecksum("GNRMC,1000" + std::to_string(10 + tenths % 50) +
                                             ".00,A,4100.000,N,02859.400,E,1.9,45.0,131226,,,R") + "\r\n";
            burst += nvs::test::WithChecksum("GNVTG,45.0,T,,M,1.9,N,3.5,K,R") + "\r\n";
            burst += nvs::test::WithChecksum("GPGSV,1,1,04,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45") + "\r\n";
        }
        if (!burst.empty()) {
            const long long before = FNav->Position.State().validFixes;
            const qint64 wrote = clock.elapsed();
            ASSERT_TRUE(sendPosition(burst));
            if (withGga) {
                ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == before + 1; }, 30000));
                ggas.push_back(s);
                ggaTimes.push_back({wrote, clock.elapsed(), FNav->OwnFixAge.CurrentForMs()});
            }
        }
        for (int k = 0; k < 2; ++k) {
            ++n;
            char body[64];
            std::snprintf(body, sizeof body, "SDDPT,%.2f,0.5", 5.0 + n / 100.0);
            const long long before = FNav->SounderLines;
            SentDepth d{n, ggas.empty() ? std::nullopt : std::optional<size_t>(ggas.size() - 1), {clock.elapsed(), 0}};
            ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum(body) + "\r\n"));
            ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }, 30000));
            d.at.handled = clock.elapsed();
            depths.push_back(d);
            due += 100;
            ASSERT_TRUE(nvs::test::WaitFor([&] { return clock.elapsed() >= due; }, 30000));
        }
    };

    // Under way until the fix shows and the caster has the last one (a map tick within the
    // bound of a GGA; on a slow machine that may take more epochs, and an epoch behind its
    // schedule may end before the tick after its GGA).
    const auto casterHasTheLast = [&] {
        return !ggas.empty() && std::fabs(caster->CurrentPosition().latitude - ggas.back().Lat()) <= 1e-9;
    };
    auto underWayUntilShown = [&](int epochs) {
        for (int i = 0;
             i < epochs || !(FNav->fcad->FixQuality == 4 && caster->PositionCurrent() && casterHasTheLast()); ++i) {
            ASSERT_LT(i, 300) << "the fix never showed";
            ASSERT_NO_FATAL_FAILURE(epoch(true, true));
        }
    };
    ASSERT_NO_FATAL_FAILURE(underWayUntilShown(15));
    // The caster has the fix while it is current.
    EXPECT_NEAR(caster->CurrentPosition().latitude, ggas.back().Lat(), 1e-9);
    const qint64 bound = ggaTimes.back().bound;
    EXPECT_GE(bound, 1000) << "never less than 1 s";
    EXPECT_LE(bound, 10000) << "never more than the idle interval";

    const size_t firstInGap = depths.size();
    bool bannerChecked = false;
    for (int i = 0; i < 30; ++i) {
        ASSERT_NO_FATAL_FAILURE(epoch(false, c.gap == Gap::GgaOnly));
        // Well past the bound (and past a map tick after it): no fix anywhere on screen, and
        // nothing for the caster.
        if (!bannerChecked && clock.elapsed() - ggaTimes.back().handled > bound + 1500) {
            bannerChecked = true;
            ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->fcad->FixQuality == 0; }, 30000));
            EXPECT_TRUE(FNav->fcad->FixInvalid);
            EXPECT_EQ(FNav->fcad->StatusBoxText(), "NO VALID POSITION RECEIVED");
            EXPECT_EQ(nvs::StatusLineText.rfind("No Fix | ", 0), 0u) << nvs::StatusLineText;
            EXPECT_EQ(FNav->Panel.fix, "0");
            EXPECT_EQ(FNav->Panel.gpsColor, QColor(255, 0, 0));
            EXPECT_EQ(FNav->StatusPanelText(0), "No Fix");
            EXPECT_FALSE(caster->PositionCurrent());
        }
    }
    EXPECT_TRUE(bannerChecked);
    EXPECT_FALSE(FNav->MessageLines.contains("GPS is idle!")) << "6 s is less than the idle interval";
    const size_t firstAfterGap = depths.size();
    // The fix is back on screen and for the caster.
    ASSERT_NO_FATAL_FAILURE(underWayUntilShown(15));
    EXPECT_FALSE(FNav->fcad->FixInvalid);
    EXPECT_EQ(nvs::StatusLineText.rfind("RTK Fix | ", 0), 0u) << nvs::StatusLineText;
    EXPECT_EQ(FNav->Panel.gpsColor, QColor(0, 255, 0));
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
    ::close(out);

    const auto [withFix, without] = CheckRows(depths, ggas, ggaTimes);
    // Most of the gap's 60 depths came long after the last GGA.
    int gapWithout = 0;
    for (size_t i = firstInGap; i < firstAfterGap; ++i)
        if (Classify(ggaTimes[*depths[i].gga], depths[i].at) == Expect::NoFix) ++gapWithout;
    EXPECT_GE(gapWithout, 30);
    EXPECT_GE(without, gapWithout);
    EXPECT_GE(withFix, 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixAgeGap,
                         ::testing::Values(GapCase{"GgaStopsWhileRmcVtgGsvGoOn", Input::Serial, Gap::GgaOnly},
                                           GapCase{"ReceiverSilentLessThanItsIdleInterval", Input::Serial, Gap::Silence},
                                           GapCase{"NmeaByUdpSilent", Input::Udp, Gap::Silence}),
                         [](const ::testing::TestParamInfo<GapCase>& i) { return std::string(i.param.name); });

// ---- The map while the own boat has no fix; Stop ---------------------------------------------

// The circle centre of the boat's symbol on its layer; none when the layer is empty.
std::optional<std::pair<double, double>> SymbolCentre(TNorvikCanvas& map, const char* layer) {
    const int id = map.FindLayer(layer);
    if (id < 0) return std::nullopt;
    for (int n : map.GetLayerShapeNumbers(id))
        if (const auto* c = dynamic_cast<const nvs::TNCircle*>(map.ShapeById(n))) return std::make_pair(c->CX, c->CY);
    return std::nullopt;
}

// An extra boat is drawn, and follows its record, while the own receiver sends nothing or only
// GGA without a fix; the large depth box shows each new depth. The boat's symbol goes once its
// fix has aged, and comes back with the next fix. After Stop the banner says so, the depth and
// speed box is empty and no boat stands at an old position, also after a new Start.
TEST_F(FixAgeRoad, TheMapGoesOnWithoutTheOwnFixAndStopLeavesNothingLive) {
    nvs::test::PtyPort own(7), sounder(8), alpha(9);
    ASSERT_TRUE(own.ok() && sounder.ok() && alpha.ok());
    WriteSettings(QByteArray(kCommon) + kSerialGps +
                  "[MULTI_VESSEL]\nCount=1\n[GPS2]\nEnabled=1\nName=Alpha\nPort=COM9\nBaudRate=115200\n");
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    ASSERT_EQ(FNav->ExtraGPS.size(), 1u);
    ASSERT_TRUE(FNav->ExtraGPS[0]->Active());
    TNorvikCanvas& map = *FNav->fcad;

    std::vector<Spot> sent;
    std::vector<Times> sentAt;
    QElapsedTimer clock;
    clock.start();
    int tenths = 0;
    auto alphaFix = [&](const Spot& s) {
        const qint64 wrote = clock.elapsed();
        const std::string csv = nvs::LogFolder + nvs::DateFolderName() + " Alpha Coordinates.csv";
        const qsizetype before = nvs::test::ReadAll(QString::fromStdString(csv)).count('\n');
        ASSERT_TRUE(alpha.Write(GgaAt("GP", ++tenths, s, 4) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor(
            [&] { return nvs::test::ReadAll(QString::fromStdString(csv)).count('\n') == before + 1; }, 30000));
        sent.push_back(s);
        sentAt.push_back({wrote, clock.elapsed()});
    };
    // Where PROJ puts a spot.
    auto grid = [](const Spot& s) {
        char in[96];
        std::snprintf(in, sizeof in, "%.12f %.12f 0 0\n", s.Lon(), s.Lat());
        const auto peer = nvs::test::RunCct(QString::fromLatin1(kTm), in, 4);
        EXPECT_TRUE(peer.ok && peer.rows.size() == 1u) << peer.error.toStdString();
        return peer.ok && peer.rows.size() == 1u ? std::make_pair(peer.rows[0][0], peer.rows[0][1])
                                                 : std::make_pair(0.0, 0.0);
    };
    // Where the symbol must stand, worked out before any fix is sent: a fix is current only
    // for a second, and PROJ run between the fix and the look could outlast it on a busy machine.
    const Spot a{41LL * 60000000 + 60000, 28LL * 60000000 + 59400000};
    const Spot b{a.latMicro + 600000, a.lonMicro};
    const auto atA = grid(a), atB = grid(b);
    // Alpha goes on sending the spot's fix five times a second, as a receiver does, until its
    // symbol stands there: a single fix may age before a slow machine's map draws it.
    auto drawnAt = [&](const Spot& spot, const std::pair<double, double>& want) {
        QElapsedTimer sinceSent;
        sinceSent.start();
        return nvs::test::WaitFor(
            [&] {
                const auto c = SymbolCentre(map, "~~Vessel2");
                if (c && std::fabs(c->first - want.first) < 0.01 && std::fabs(c->second - want.second) < 0.01)
                    return true;
                if (sinceSent.elapsed() >= 200) {
                    alphaFix(spot);
                    sinceSent.restart();
                }
                return false;
            },
            30000);
    };

    // The own receiver silent since Start: the boat is drawn all the same, where it is.
    ASSERT_NO_FATAL_FAILURE(alphaFix(a));
    EXPECT_TRUE(drawnAt(a, atA)) << "drawn without the own boat's fix";
    EXPECT_FALSE(FNav->tMap.isActive());
    // The own receiver sends GGA without a fix; the boat moves 1.1 km and its symbol with it.
    ASSERT_TRUE(own.Write(GgaAt("GN", 1, a, 0) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->tMap.isActive(); }, 30000));
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(alphaFix(i < 4 ? a : b));
    EXPECT_TRUE(drawnAt(b, atB)) << "the symbol follows its record";
    // The depth box shows each new depth without the own fix.
    for (double raw : {10.0, 3.0}) {
        const long long before = FNav->SounderLines;
        char body[48];
        std::snprintf(body, sizeof body, "SDDPT,%.2f,0.5", raw);
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum(body) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }, 30000));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return map.ShowDepths && std::fabs(map.Depth1 - (raw + 0.45)) < 1e-9; }, 30000))
            << raw << " shown as " << map.Depth1;
    }
    EXPECT_EQ(map.StatusBoxText(), "NO VALID POSITION RECEIVED");

    // Alpha falls silent: its symbol goes once its fix has aged (1 s at its rate), not before.
    for (int i = 0; i < 5; ++i) {
        ASSERT_NO_FATAL_FAILURE(alphaFix(b));
        const qint64 due = clock.elapsed() + 200;
        ASSERT_TRUE(nvs::test::WaitFor([&] { return clock.elapsed() >= due; }, 30000));
    }
    const qint64 bound = FNav->ExtraRoad.Age(0).CurrentForMs();
    EXPECT_GE(bound, 1000);
    ASSERT_TRUE(nvs::test::WaitFor([&] { return !SymbolCentre(map, "~~Vessel2"); }, 30000)) << "an aged boat is not drawn";
    const qint64 gone = clock.elapsed();
    EXPECT_GE(gone - sentAt.back().wrote, bound - 2);
    // Gone by its age, before its port's silence was long enough to be told (a machine too
    // busy to draw in time may come to that first).
    if (gone - sentAt.back().wrote < FNav->ExtraRoad.Age(0).IdleMs())
        EXPECT_FALSE(FNav->MessageLines.contains("ExtraGPS Alpha is idle!"));
    // Its next fix brings it back.
    ASSERT_NO_FATAL_FAILURE(alphaFix(a));
    EXPECT_TRUE(drawnAt(a, atA));

    // Stop: nothing on the map looks live.
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
    EXPECT_EQ(map.StatusBoxText(), "Realtime stopped");
    EXPECT_FALSE(map.ShowDepths);
    EXPECT_FALSE(map.ShowSpeed);
    EXPECT_FALSE(SymbolCentre(map, "~~Vessel2")) << "no boat left at its last position";
    // A new Start with Alpha silent: still no boat, while the map goes on.
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    const qint64 due = clock.elapsed() + 1500;  // three slow map ticks
    ASSERT_TRUE(nvs::test::WaitFor([&] { return clock.elapsed() >= due; }, 30000));
    EXPECT_FALSE(SymbolCentre(map, "~~Vessel2")) << "no ghost after a restart";
    FNav->bRealtime->click();

    // Alpha's coordinate rows: one per fix sent, each with that very fix.
    QList<QByteArray> rows =
        nvs::test::ReadAll(QString::fromStdString(nvs::LogFolder + nvs::DateFolderName() + " Alpha Coordinates.csv"))
            .split('\n');
    rows.pop_back();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(sent.size()) + 1);
    for (size_t i = 0; i < sent.size(); ++i) {
        const std::vector<std::string> f = Fields(rows[static_cast<qsizetype>(i) + 1].chopped(1).toStdString());
        ASSERT_EQ(f.size(), 6u);
        EXPECT_NEAR(std::stod(f[1]), sent[i].Lat(), 1e-10);
        EXPECT_NEAR(std::stod(f[2]), sent[i].Lon(), 1e-10);
        const auto g = grid(sent[i]);
        EXPECT_NEAR(std::stod(f[3]), g.first, 0.01);
        EXPECT_NEAR(std::stod(f[4]), g.second, 0.01);
        EXPECT_EQ(f[5], "4");
    }
}

// ---- The display after the receiver is lost ---------------------------------------------------

// The position receiver unplugged mid-survey: at once no fix on the banner, no position in
// the status bar and no speed; the depth box shows depths while they come and nothing once
// the sounder is unplugged too.
TEST_F(FixAgeRoad, AfterTheReceiverIsLostTheDisplayShowsNoFixAndThenNoDepth) {
    auto own = std::make_unique<nvs::test::PtyPort>(7);
    auto sounder = std::make_unique<nvs::test::PtyPort>(8);
    ASSERT_TRUE(own->ok() && sounder->ok());
    WriteSettings(QByteArray(kCommon) + kSerialGps);
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    TNorvikCanvas& map = *FNav->fcad;
    const Spot s{41LL * 60000000, 28LL * 60000000 + 59400000};
    auto depth = [&](double raw) {
        const long long before = FNav->SounderLines;
        char body[48];
        std::snprintf(body, sizeof body, "SDDPT,%.2f,0.5", raw);
        ASSERT_TRUE(sounder->Write(nvs::test::WithChecksum(body) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }, 30000));
    };
    ASSERT_TRUE(own->Write(GgaAt("GN", 1, s, 4) + "\r\n" +
                           nvs::test::WithChecksum("GNVTG,45.0,T,,M,4.0,N,7.4,K,R") + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(depth(8.0));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return map.FixQuality == 4 && map.ShowSpeed && map.ShowDepths; }, 30000));

    own->CloseMaster();
    ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->MessageLines.contains("Disconnected from GPS on COM7"); }, 30000));
    EXPECT_EQ(map.StatusBoxText(), "NO VALID POSITION RECEIVED");
    EXPECT_EQ(map.FixQuality, 0);
    EXPECT_FALSE(map.ShowSpeed);
    EXPECT_EQ(FNav->StatusPanelText(0), "No Fix");
    EXPECT_EQ(FNav->Panel.gpsColor, QColor(255, 0, 0));
    // Depths still come: shown as they come.
    ASSERT_NO_FATAL_FAILURE(depth(6.0));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return map.ShowDepths && std::fabs(map.Depth1 - 6.45) < 1e-9; }, 30000));
    // The sounder goes too: its silence takes the depth off the screen.
    sounder->CloseMaster();
    ASSERT_TRUE(nvs::test::WaitFor([&] { return !map.ShowDepths; }, 30000)) << "an old depth shown as current";
    EXPECT_EQ(map.StatusBoxText(), "NO VALID POSITION RECEIVED");
    FNav->bRealtime->click();
}

// ---- The simulated survey ---------------------------------------------------------------------

double NmeaAngle(const std::string& value, const std::string& hemisphere) {
    const double raw = std::stod(value);
    const double degrees = std::floor(raw / 100.0);
    const double v = degrees + (raw - degrees * 100.0) / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -v : v;
}

// scripts/simulate-survey.py as the README runs it, with two 5 s outages of the own receiver
// (GGA, RMC, VTG, HDT at 10 Hz) while the sounder goes on at 20 Hz; it notes when it wrote each
// GGA and each depth. Every depth is one row, in order. A row with a fix carries a GGA that was
// sent no longer than the bound (plus a margin for the program taking the GGA later than the
// depth) before its depth, with its fix class, latitude and longitude as sent and the grid
// position PROJ computes; a depth sent more than the bound and that margin after the last GGA
// has no fix; a depth sent while the GGAs streamed has one.
TEST_F(FixAgeRoad, SimulatedSurveyOutagesGiveRowsWithoutAFix) {
    // Started with posix_spawn, not QProcess: see ChildProcess.
    nvs::test::ChildProcess replayer;
    const QString timing = root_ + "/timing.txt";
    const double dataSeconds = 28;
    ASSERT_TRUE(replayer.Start("/usr/bin/python3",
                               {QStringLiteral(NVS_SOURCE_DIR "/scripts/simulate-survey.py"), "--config",
                                root_ + "/config", "--write-settings", "--speed", "1", "--hours",
                                QString::number(dataSeconds / 3600.0, 'f', 9), "--extra", "0", "--outage-every", "10",
                                "--outage-after", "5", "--wait-go", "--lossless", "--timing-log", timing},
                               true, nvs::test::ChildProcess::Stream::Pipe, nvs::test::ChildProcess::Stream::Inherit));
    ASSERT_TRUE(replayer.ReadLine(60000).startsWith("READY"));
    nvs::SettingsFile::Main().Reload();
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    replayer.Write("go\n");
    // Read without waiting, so the program's events go on meanwhile.
    QByteArray said;
    ASSERT_TRUE(nvs::test::WaitFor(
        [&] {
            said += replayer.TakeOutput();
            return said.startsWith("DONE") || said.contains("\nDONE");
        },
        static_cast<int>(dataSeconds * 1000) + 120000));

    // What was sent, in sending order.
    struct Line {
        bool gga;
        double ms;
        std::string text;
    };
    std::vector<Line> log;
    {
        const QList<QByteArray> lines = nvs::test::ReadAll(timing).split('\n');
        for (const QByteArray& l : lines) {
            const QList<QByteArray> parts = l.trimmed().split(' ');
            if (parts.size() != 3) continue;
            log.push_back({parts[0] == "G", parts[1].toDouble(), parts[2].toStdString()});
        }
    }
    long long depthsSent = 0;
    for (const Line& l : log) depthsSent += l.gga ? 0 : 1;
    ASSERT_GT(depthsSent, 400);
    // Every depth handled before Stop.
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines >= depthsSent; }, 60000));
    const qint64 bound = FNav->OwnFixAge.CurrentForMs();
    EXPECT_GE(bound, 1000) << "never less than 1 s";
    EXPECT_LE(bound, 10000) << "never more than the idle interval";
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
    replayer.Write("end\n");
    replayer.WaitForExit(30000);

    // The GGAs: position, fix class, grid position by PROJ.
    struct Gga {
        double ms, lat, lon;
        int quality;
    };
    std::vector<Gga> ggas;
    std::string in;
    for (const Line& l : log) {
        if (!l.gga) continue;
        const std::vector<std::string> f = Fields(l.text);
        ASSERT_GE(f.size(), 7u) << l.text;
        const Gga g{l.ms, NmeaAngle(f[2], f[3]), NmeaAngle(f[4], f[5]), std::stoi(f[6])};
        ggas.push_back(g);
        char line[96];
        std::snprintf(line, sizeof line, "%.12f %.12f 0 0\n", g.lon, g.lat);
        in += line;
    }
    const auto peer = nvs::test::RunCct(QString::fromLatin1(kTm), in, 4);
    ASSERT_TRUE(peer.ok) << peer.error.toStdString();
    ASSERT_EQ(peer.rows.size(), ggas.size());

    const QByteArray bytes = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath));
    QList<QByteArray> csv = bytes.split('\n');
    ASSERT_TRUE(csv.back().isEmpty());
    csv.pop_back();
    ASSERT_EQ(csv.size(), depthsSent + 1) << "one row per depth, and the header";
    constexpr double kMargin = 1500;  // ms the program may take a GGA later than a depth
    qsizetype row = 1;
    double lastGgaMs = -1e18;
    int without = 0, outageWithout = 0, xyzExpected = 0;
    for (const Line& l : log) {
        if (l.gga) {
            lastGgaMs = l.ms;
            continue;
        }
        SCOPED_TRACE(l.text);
        std::string r = csv[row++].toStdString();
        r.pop_back();
        const std::vector<std::string> f = Fields(r);
        ASSERT_EQ(f.size(), 18u) << r;
        EXPECT_NEAR(std::stod(f[9]), std::stod(l.text), 1e-9) << "rows in the order of the depths";
        const double sinceGga = l.ms - lastGgaMs;
        if (f[14] == "0") {
            ++without;
            for (int c = 1; c <= 4; ++c) EXPECT_EQ(f[static_cast<size_t>(c)], "") << r;
            EXPECT_GT(sinceGga, 200) << "a depth sent while the GGAs streamed has the fix: " << r;
            if (sinceGga >= bound + kMargin) ++outageWithout;
            continue;
        }
        ++xyzExpected;
        EXPECT_LT(sinceGga, bound + kMargin) << "a row claims a fix long after the last GGA: " << r;
        // The GGA with this very position (the boat moves 25 cm between two).
        const double lat = std::stod(f[1]), lon = std::stod(f[2]);
        size_t k = 0;
        while (k < ggas.size() && !(std::fabs(ggas[k].lat - lat) < 1e-9 && std::fabs(ggas[k].lon - lon) < 1e-9)) ++k;
        ASSERT_LT(k, ggas.size()) << "a position no GGA carried: " << r;
        const Gga& g = ggas[k];
        EXPECT_LT(l.ms - g.ms, bound + kMargin) << "the row's GGA is older than the bound: " << r;
        EXPECT_LT(g.ms - l.ms, kMargin) << r;
        EXPECT_EQ(f[14], std::to_string(g.quality)) << r;
        EXPECT_NEAR(std::stod(f[3]), peer.rows[k][0], 0.01) << r;
        EXPECT_NEAR(std::stod(f[4]), peer.rows[k][1], 0.01) << r;
    }
    // Two outages of 5 s: at 20 Hz, some 50 depths each came beyond any doubt without a fix.
    int beyond = 0;
    lastGgaMs = -1e18;
    for (const Line& l : log) {
        if (l.gga)
            lastGgaMs = l.ms;
        else if (l.ms - lastGgaMs >= bound + kMargin)
            ++beyond;
    }
    EXPECT_GE(beyond, 80);
    EXPECT_EQ(outageWithout, beyond);
    EXPECT_GE(without, beyond);
    QList<QByteArray> xyz =
        nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv")).split('\n');
    xyz.pop_back();
    EXPECT_EQ(xyz.size(), xyzExpected + 1) << "one XYZ line per row with a fix";
}

}  // namespace
