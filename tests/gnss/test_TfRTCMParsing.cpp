// The RTCM report window behind the NTRIP client window's "RTCM Parsing" button: the report
// of the frames the test encoded and streamed through a caster on 127.0.0.1, the
// base-station note, Clear, and "Save & Close" writing the day's report file.
#include "NtripWindowFixture.h"
#include "gnss/RtcmReport.h"
#include "platform/AppPaths.h"
#include "platform/SharedPort.h"
#include "support/PtyPort.h"

#include <QFile>
#include <QRegularExpression>

using namespace nvs;
using namespace nvs::test;

namespace {

std::vector<std::string> ReportLines() { return fRTCMParsing ? fRTCMParsing->Lines() : std::vector<std::string>{}; }

bool HasLine(const std::string& line) {
    const auto lines = ReportLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class RtcmReportWindowTest : public NtripWindowTest {
protected:
    // A window that has received the whole test stream from a caster that stays connected.
    TfrmNTRIPSettings* Receive(const std::string& stream) {
        caster_ = std::make_unique<TestCaster>(CasterScript(stream, StreamEnd::HoldOpen));
        TfrmNTRIPSettings* w = Create();
        PointAt(w, caster_->Port());
        w->btnConnect->click();
        EXPECT_TRUE(WaitFor([&] { return w->NtripClient->BytesReceived() >= int64_t(stream.size()); }, 60000));
        return w;
    }
    void TearDown() override {
        if (frmNTRIPSettings && frmNTRIPSettings->NtripClient) frmNTRIPSettings->NtripClient->Disconnect();
        NtripWindowTest::TearDown();
        caster_.reset();
    }
    std::unique_ptr<TestCaster> caster_;
};

}  // namespace

TEST_F(RtcmReportWindowTest, NoDataNoReport) {
    TfrmNTRIPSettings* w = Create();
    w->Button1->click();
    EXPECT_TRUE(HasLog(w, "No RTCM data to parse"));
    EXPECT_EQ(fRTCMParsing, nullptr) << "no report window is made or shown";
}

TEST_F(RtcmReportWindowTest, ReportOfTheStreamedFrames) {
    // Descriptors and a GPS-only MSM stream besides the station frames.
    std::string stream = TestStream() + Descriptor1033(2001, "TRM59800.00", 1, "AS123", "TRIMBLE NETR9", "5.45", "RX77");
    TfrmNTRIPSettings* w = Receive(stream);
    w->SetVesselPosition(41.0, 29.0, 20.0);
    ASSERT_NE(w->NtripClient->ReceivedData(), "");

    fRTCMParsing = new TfRTCMParsing(nullptr);  // made at start-up, hidden
    fRTCMParsing->FormCreate();
    TfRTCMParsing* report = fRTCMParsing;
    report->AddLine("stale line");
    w->Button1->click();
    ASSERT_EQ(fRTCMParsing, report) << "the existing window is reused";
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->windowTitle(), "RTCM Message Parser");
    const std::vector<std::string> lines = report->Lines();
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Norvik Vesta Sounder - RTCM Message Parser v1.0");
    EXPECT_EQ(lines[2], "Buffer size: " + std::to_string(stream.size()) + " bytes");
    EXPECT_EQ(lines[3], std::string(48, '='));
    EXPECT_FALSE(HasLine("stale line")) << "cleared before the new report";
    EXPECT_TRUE(HasLine("Station ID: 2001"));
    EXPECT_TRUE(HasLine("ITRF Realization: 2014"));
    EXPECT_TRUE(HasLine("Station Systems: GPS GLONASS"));
    EXPECT_TRUE(HasLine("  X: 4212154.7790 m"));
    EXPECT_TRUE(HasLine("  Y: 3663164.0289 m"));
    EXPECT_TRUE(HasLine("  Z: 3075115.0148 m"));
    EXPECT_TRUE(HasLine("Antenna Height (ARP to marker): 1.5000 m"));
    EXPECT_TRUE(HasLine("Antenna Type: TRM59800.00"));
    EXPECT_TRUE(HasLine("Antenna Serial: AS123"));
    EXPECT_TRUE(HasLine("Receiver Type: TRIMBLE NETR9"));
    EXPECT_TRUE(HasLine("Receiver Firmware: 5.45"));
    EXPECT_TRUE(HasLine("Receiver Serial: RX77"));
    EXPECT_TRUE(HasLine("GPS: L1 L2 L5"));
    EXPECT_TRUE(HasLine("GLONASS: G1 G2"));
    EXPECT_TRUE(HasLine("  GGA Lat: 4100.0000 N"));
    EXPECT_TRUE(HasLine("  GGA Lon: 02900.0000 E"));
    EXPECT_TRUE(HasLine("  Manual Position: No"));
    EXPECT_TRUE(HasLine("  1006 - Station ARP with Height (x6)"));
    EXPECT_TRUE(HasLine("  1033 - Receiver & Antenna Descriptors (x1)"));
    EXPECT_TRUE(HasLine("  1074 - GPS MSM4 (x6)"));
    EXPECT_TRUE(HasLine("  1084 - GLONASS MSM4 (x6)"));
    EXPECT_EQ(lines.back(), "Total: 19 RTCM messages parsed");

    // The stream scan noted the station already: the report adds no second note.
    const QStringList log = w->LogLines();
    EXPECT_EQ(log.filter(QRegularExpression("^.{9}Base #2001: ")).size(), 1);

    // Save & Close writes the day's report file, CR LF lines, and hides the window.
    report->btnClose->click();
    EXPECT_TRUE(report->isHidden());
    const QString path = QString::fromStdString(RtcmReportPath(DataRoot().toStdString()));
    EXPECT_TRUE(path.startsWith(root_ + "/data/"));
    QByteArray expected;
    for (const std::string& l : lines) expected += QByteArray::fromStdString(l) + "\r\n";
    EXPECT_EQ(ReadAll(path), expected);

    // Clear, then Save & Close: nothing written.
    QFile::remove(path);
    report->show();
    report->btnClear->click();
    EXPECT_TRUE(report->Lines().empty());
    report->btnClose->click();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(report->isHidden());
}

TEST_F(RtcmReportWindowTest, MadeAgainOnDemandAndNotesAForgottenStation) {
    TfrmNTRIPSettings* w = Receive(TestStream());
    ASSERT_EQ(fRTCMParsing, nullptr);
    w->LastBase() = BaseStationMemory{};  // as if the scan had not seen the station
    w->Button1->click();
    ASSERT_NE(fRTCMParsing, nullptr) << "made on demand";
    EXPECT_TRUE(fRTCMParsing->isVisible());
    EXPECT_EQ(w->LogLines().filter(QRegularExpression("^.{9}Base #2001: ")).size(), 2) << "scan, then report";
    EXPECT_EQ(w->LastBase().stationId, 2001);
    w->Button1->click();
    EXPECT_EQ(w->LogLines().filter(QRegularExpression("^.{9}Base #2001: ")).size(), 2) << "same place: no new note";
    // A report window that was destroyed is made again.
    delete fRTCMParsing;
    EXPECT_EQ(fRTCMParsing, nullptr);
    w->Button1->click();
    ASSERT_NE(fRTCMParsing, nullptr);
    EXPECT_TRUE(HasLine("Station ID: 2001"));
}

TEST_F(RtcmReportWindowTest, FailedSaveKeepsTheWindowOpen) {
    fRTCMParsing = new TfRTCMParsing(nullptr);
    fRTCMParsing->FormCreate();
    fRTCMParsing->AddLine("Norvik Vesta Sounder - RTCM Message Parser v1.0");
    fRTCMParsing->show();
    WriteAll(root_ + "/blocked", "a file where the data folder should be");
    qputenv("NVS_DATA_ROOT", (root_ + "/blocked").toUtf8());
    fRTCMParsing->btnClose->click();
    EXPECT_TRUE(fRTCMParsing->isVisible());
    ASSERT_EQ(MessageSink::RecordedTexts().size(), 1);
    const QString shown = MessageSink::RecordedTexts()[0];
    EXPECT_TRUE(shown.startsWith("Cannot write " + root_ + "/blocked/"));
    // One sentence: the file, then why.
    EXPECT_EQ(shown.count("Cannot write"), 1) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(": Not a directory.")) << shown.toStdString();
}
