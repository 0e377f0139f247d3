// A fix counts as current from when its GGA arrived, not from when the program got round to
// it, and is handled in the one order of arrival with the sounder's lines: the main window
// offscreen, the position receiver on COM7 or NMEA by UDP on a real socket on 127.0.0.1, the
// sounder on COM8, a pseudo-terminal.
//
// While the GUI thread is held up, a GGA arrives, a depth 0.2 s after it and another 1.5 s
// after it; once the GUI thread is free all three are handled at once. The first depth's row
// carries the GGA (within the fix's 1 s bound of its arrival), the second's says there is no
// fix: handled together, they keep what their arrival times make of them.
//
// Under way, each depth that comes 2 ms after a fix by UDP takes that fix, not the one before:
// a datagram is handed on as it arrives, not when the map timer next comes round.
#include <gtest/gtest.h>

#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "RealtimeSurveyFixture.h"
#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::Fields;

const char* kSettings =
    NVS_GPS_ON_COM7
    NVS_SOUNDER_ON_COM8(1, 115200)
    "cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n"
    NVS_GEODESY_TM27
    "[NAVIGATION_SETTINGS]\nedDepthAlert=0.1\nBackgroundColor=16777215\n";

std::string Gga(int tenths, double latMinutes) {
    const int secs = tenths / 10;
    char body[160];
    std::snprintf(body, sizeof body, "GNGGA,10%02d%02d.%d0,41%09.6f,N,02859.400000,E,4,12,0.8,10.0,M,30.0,M,,",
                  secs / 60 % 60, secs % 60, tenths % 10, latMinutes);
    return nvs::test::WithChecksum(body) + "\r\n";
}

std::string Depth(double metres) {
    char body[64];
    std::snprintf(body, sizeof body, "SDDPT,%.2f,0.5", metres);
    return nvs::test::WithChecksum(body) + "\r\n";
}

enum class Input { Serial, Udp };

class ArrivalSurvey : public nvs::test::RealtimeSurveyFixture {
protected:
    explicit ArrivalSurvey(Input input) : RealtimeSurveyFixture("arrival"), input_(input) {}
    ~ArrivalSurvey() override {
        if (out_ >= 0) ::close(out_);
    }

    // The survey started with the position from the receiver's port or by UDP.
    void Start() {
        QByteArray settings(kSettings);
        if (input_ == Input::Udp) {
            udpPort_ = nvs::test::FreeUdpPort();
            settings = "[GPS_UDP]\nEnabled=1\nAutoConnect=1\nPort=" + QByteArray::number(udpPort_) + "\n" + settings;
            out_ = ::socket(AF_INET, SOCK_DGRAM, 0);
            ASSERT_GE(out_, 0);
        }
        ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(settings.constData()));
        if (input_ == Input::Udp) ASSERT_TRUE(nvs::GpsUdpListening && !FNav->ZGPS1->Active());
    }
    // A sentence on its way: by the time this returns, a datagram is in the socket's queue.
    bool SendPosition(nvs::test::PtyPort& gps, const std::string& text) {
        if (input_ == Input::Serial) return gps.Write(text);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(udpPort_));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::sendto(out_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(text.size());
    }
    static std::vector<std::vector<std::string>> Rows() {
        const QByteArray bytes = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath));
        std::vector<std::vector<std::string>> rows;
        for (const QByteArray& line : bytes.split('\n'))
            if (!line.trimmed().isEmpty()) rows.push_back(Fields(line.trimmed().toStdString()));
        return rows;
    }

    Input input_;
    int udpPort_ = 0;
    int out_ = -1;
};

class AgesFromArrival : public ArrivalSurvey, public ::testing::WithParamInterface<Input> {
protected:
    AgesFromArrival() : ArrivalSurvey(GetParam()) {}
};

class UdpFixThenDepth : public ArrivalSurvey {
protected:
    UdpFixThenDepth() : ArrivalSurvey(Input::Udp) {}
};

TEST_P(AgesFromArrival, LinesHandledTogetherKeepTheAgesOfTheirArrival) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(Start());
    // Under way at 5 Hz for a while: the receiver's interval is known, a fix is current 1 s.
    int tenths = 0;
    for (int i = 0; i < 10; ++i) {
        const long long before = FNav->Position.State().validFixes;
        tenths += 2;
        ASSERT_TRUE(SendPosition(gps, Gga(tenths, 1.0 + tenths / 1000.0)));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == before + 1; }, 30000));
        QTest::qWait(200);
    }
    ASSERT_EQ(FNav->OwnFixAge.CurrentForMs(), 1000);

    // The GUI thread is held up (no event runs) while the three lines arrive.
    const long long depthsBefore = FNav->SounderLines;
    tenths += 2;
    const double lastLat = 1.0 + tenths / 1000.0;
    ASSERT_TRUE(SendPosition(gps, Gga(tenths, lastLat)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(sounder.Write(Depth(6.01)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    ASSERT_TRUE(sounder.Write(Depth(6.02)));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == depthsBefore + 2; }, 30000));

    const std::vector<std::vector<std::string>> rows = Rows();
    ASSERT_GE(rows.size(), 2u);
    const std::vector<std::string>& first = rows[rows.size() - 2];
    const std::vector<std::string>& second = rows[rows.size() - 1];
    ASSERT_EQ(first.size(), 18u);
    ASSERT_EQ(second.size(), 18u);
    EXPECT_NEAR(std::stod(first[9]), 6.01, 1e-9);
    EXPECT_EQ(first[14], "4") << "arrived 0.2 s after the GGA: the fix was current";
    EXPECT_NEAR(std::stod(first[1]), 41.0 + lastLat / 60.0, 1e-9);
    EXPECT_NEAR(std::stod(second[9]), 6.02, 1e-9);
    EXPECT_EQ(second[14], "0") << "arrived 1.5 s after the GGA: the fix had aged";
    EXPECT_EQ(second[1], "");
}

// Under way: a fix by UDP, and 2 ms later a depth on the sounder's terminal, forty times. Every
// depth's row carries the fix sent just before it.
TEST_F(UdpFixThenDepth, ADepthJustAfterAFixTakesThatFix) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(Start());
    std::map<long, double> fixOfDepth;  // depth in cm: the latitude minutes sent before it
    int tenths = 0;
    constexpr int kPairs = 40;
    for (int i = 0; i < kPairs; ++i) {
        const long long fixesBefore = FNav->Position.State().validFixes;
        const long long depthsBefore = FNav->SounderLines;
        tenths += 2;
        const double lat = 1.0 + tenths / 1000.0;
        const long cm = 500 + i;
        ASSERT_TRUE(SendPosition(gps, Gga(tenths, lat)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(sounder.Write(Depth(cm / 100.0)));
        fixOfDepth[cm] = lat;
        ASSERT_TRUE(nvs::test::WaitFor(
            [&] { return FNav->Position.State().validFixes == fixesBefore + 1 && FNav->SounderLines == depthsBefore + 1; },
            30000));
        QTest::qWait(50);
    }
    const std::vector<std::vector<std::string>> rows = Rows();
    int checked = 0, wrong = 0;
    std::string firstWrong;
    for (const std::vector<std::string>& row : rows) {
        if (row.size() != 18u || row[9].empty() || row[9][0] < '0' || row[9][0] > '9') continue;
        const long cm = std::lround(std::stod(row[9]) * 100);
        const auto sent = fixOfDepth.find(cm);
        if (sent == fixOfDepth.end()) continue;
        ++checked;
        const bool right = row[14] == "4" && row[1] != "NaN" && std::fabs(std::stod(row[1]) - (41.0 + sent->second / 60.0)) < 1e-9;
        if (!right && wrong++ < 3) {
            firstWrong += "\n  depth " + row[9] + ": sent after latitude " + nvs::FixedText(41.0 + sent->second / 60.0, 9) + ", row:";
            for (const std::string& f : row) firstWrong += " " + f;
        }
    }
    EXPECT_EQ(checked, kPairs);
    EXPECT_EQ(wrong, 0) << "rows without the fix sent just before their depth, the first:" << firstWrong;
}

INSTANTIATE_TEST_SUITE_P(Inputs, AgesFromArrival, ::testing::Values(Input::Serial, Input::Udp),
                         [](const ::testing::TestParamInfo<Input>& i) {
                             return std::string(i.param == Input::Serial ? "SerialReceiver" : "NmeaByUdp");
                         });

}  // namespace
