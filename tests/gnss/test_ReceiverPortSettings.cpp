/*
 * Checks how a page of receiver settings held as text becomes the properties of a
 * TNorvikSerialGPS. A table of cases edits a default page, applies it to a fresh receiver and
 * looks either at the refusal text or at the resulting values. A separate test applies two pages
 * to two receivers first, then opens them on pseudo-terminals, sends each a line and compares what
 * reached its handler and its log. ApplyTo reports through its return value: an empty text means
 * applied, any other text is the reason for refusing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "gnss/NorvikSerialGPS.h"
#include "gnss/ReceiverPortSettings.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::ReceiverPortSettings;

// One row of the table. Exactly one of refusal and check is used: rows that are refused pass
// nullptr for check, and a row that is applied must supply one, because calling an empty
// std::function throws.
struct ApplyCase {
    const char* name;
    std::function<void(ReceiverPortSettings&)> edit;
    // Only a fragment that must occur in the reason, not the whole message.
    const char* refusal;  // nullptr: applied
    std::function<void(const TNorvikSerialGPS&)> check;
};

class ReceiverPortSettingsApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ReceiverPortSettingsApply, Case) {
    const ApplyCase& c = GetParam();
    ReceiverPortSettings s;
    c.edit(s);
    TNorvikSerialGPS gps;
    // No row expects 99, so the same mark also shows that an applied page really wrote the port:
    // form_defaults must turn it into 1.
    gps.Port = 99;  // marks "unchanged"
    const QString reason = s.ApplyTo(gps, "/tmp/x.log");
    if (c.refusal != nullptr) {
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.refusal))) << reason.toStdString();
        // This holds for bad fields other than the port too. In empty_baud_refused the port text
        // is still valid, yet 99 must survive, so ApplyTo has to judge the whole page before it
        // writes the first property.
        EXPECT_EQ(gps.Port, 99) << "a refused page changes nothing";
        EXPECT_EQ(gps.LogFileName, "");
        return;
    }
    EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    // The path is stored even when logging is off: form_defaults passes here and then expects
    // LogEnabled to be false.
    EXPECT_EQ(gps.LogFileName, "/tmp/x.log");
    c.check(gps);
}

// The last argument names each case after its row, so row names must be unique and hold only
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiverPortSettingsApply,
    ::testing::Values(
        ApplyCase{"form_defaults", [](auto&) {}, nullptr,
                  [](const auto& g) {
                      EXPECT_EQ(g.Port, 1);
                      EXPECT_EQ(g.BaudRate, 9600);
                      // DataBits holds a code, not the width: the width_seven row turns "7" into
                      // 3.
                      EXPECT_EQ(g.DataBits, 4);
                      // A code as well: "1.5" is stored as 2 in the stop_one_and_half row.
                      EXPECT_EQ(g.StopBits, 1);
                      EXPECT_EQ(g.Parity, 0);
                      EXPECT_EQ(g.Priority, 6);
                      EXPECT_EQ(g.PollInterval, 5);
                      EXPECT_FALSE(g.LogEnabled);
                      EXPECT_TRUE(g.EnableDTR);
                      EXPECT_TRUE(g.EnableRTS);
                  }},
        ApplyCase{"com25_stays_25", [](auto& s) { s.port = "COM25"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.Port, 25); }},
        ApplyCase{"com256", [](auto& s) { s.port = "COM256"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.Port, 256); }},
        ApplyCase{"com257_refused", [](auto& s) { s.port = "COM257"; }, "COM1 to COM256", nullptr},
        ApplyCase{"empty_port_refused", [](auto& s) { s.port = ""; }, "Port", nullptr},
        ApplyCase{"baud_56000_exact", [](auto& s) { s.baudRate = "56000"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.BaudRate, 56000); }},
        ApplyCase{"baud_128000_exact", [](auto& s) { s.baudRate = "128000"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.BaudRate, 128000); }},
        ApplyCase{"baud_256000_exact", [](auto& s) { s.baudRate = "256000"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.BaudRate, 256000); }},
        ApplyCase{"empty_baud_refused", [](auto& s) { s.baudRate = ""; }, "Baud Rate", nullptr},
        ApplyCase{"parity_odd_applied", [](auto& s) { s.parity = "Odd"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.Parity, 1); }},
        ApplyCase{"parity_space_applied", [](auto& s) { s.parity = "Space"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.Parity, 4); }},
        ApplyCase{"parity_unknown_refused", [](auto& s) { s.parity = "Weird"; }, "Parity", nullptr},
        ApplyCase{"stop_one_and_half", [](auto& s) { s.stopBits = "1.5"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.StopBits, 2); }},
        ApplyCase{"width_seven", [](auto& s) { s.dataWidth = "7"; }, nullptr, [](const auto& g) { EXPECT_EQ(g.DataBits, 3); }},
        ApplyCase{"width_nine_refused", [](auto& s) { s.dataWidth = "9"; }, "Data Width", nullptr},
        ApplyCase{"delay_not_number_refused", [](auto& s) { s.delay = "fast"; }, "Delay", nullptr},
        ApplyCase{"empty_log_refused", [](auto& s) { s.nmeaLog = ""; }, "NMEA Log", nullptr},
        ApplyCase{"dtr_false", [](auto& s) { s.enableDTR = "False"; }, nullptr, [](const auto& g) { EXPECT_FALSE(g.EnableDTR); }},
        ApplyCase{"dtr_empty_off", [](auto& s) { s.enableDTR = ""; }, nullptr, [](const auto& g) { EXPECT_FALSE(g.EnableDTR); }},
        ApplyCase{"log_on_with_stamp", [](auto& s) { s.nmeaLog = "True"; s.logTime = "True"; }, nullptr,
                  [](const auto& g) {
                      EXPECT_TRUE(g.LogEnabled);
                      EXPECT_TRUE(g.LogTimeStamp);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Both receivers get their pages applied before they open, then run on their own ports with
// their own logs.
TEST(ReceiverPortSettings, AppliedToBothReceiversBeforeTheyOpen) {
    // The numbers given here must match the COM names in the pages below, since each receiver
    // finds its port by that number.
    nvs::test::PtyPort gpsPty(31), sensorPty(32);
    ASSERT_TRUE(gpsPty.ok() && sensorPty.ok());
    const QString dir = nvs::test::MakeTempDir("logs");
    TNorvikSerialGPS gps, sensor;
    ReceiverPortSettings gpsPage, sensorPage;
    gpsPage.port = "COM31";
    gpsPage.baudRate = "128000";
    gpsPage.delay = "5";
    gpsPage.nmeaLog = "True";
    sensorPage.port = "COM32";
    sensorPage.baudRate = "4800";
    sensorPage.delay = "10";
    sensorPage.nmeaLog = "True";
    ASSERT_TRUE(gpsPage.ApplyTo(gps, (dir + "/gnss.log").toStdString()).isEmpty());
    ASSERT_TRUE(sensorPage.ApplyTo(sensor, (dir + "/sbes.log").toStdString()).isEmpty());
    gps.Open();
    sensor.Open();
    ASSERT_TRUE(gps.Active()) << gps.LastError().toStdString();
    ASSERT_TRUE(sensor.Active()) << sensor.LastError().toStdString();
    std::vector<std::string> gpsLines, sensorLines;
    // Both handlers are in place before anything is written to the ports, so no line can arrive
    // unheard.
    gps.OnNewCommand = [&](QObject*, const std::string& l) { gpsLines.push_back(l); };
    sensor.OnNewCommand = [&](QObject*, const std::string& l) { sensorLines.push_back(l); };
    // The characters between $ and * XOR to 31 hex, not 00, and the sensor's line has no checksum
    // at all. Both must still reach the handler and the log unchanged.
    ASSERT_TRUE(gpsPty.Write("$GPHDT,123.4,T*00\r\n"));
    ASSERT_TRUE(sensorPty.Write("DPT,12.34\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return gpsLines.size() == 1 && sensorLines.size() == 1; }));
    gps.Close();
    sensor.Close();
    // The log holds the received bytes with their CR LF and nothing from the other port.
    EXPECT_EQ(nvs::test::ReadAll(dir + "/gnss.log"), QByteArray("$GPHDT,123.4,T*00\r\n"));
    EXPECT_EQ(nvs::test::ReadAll(dir + "/sbes.log"), QByteArray("DPT,12.34\r\n"));
}

}  // namespace
