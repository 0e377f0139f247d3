// GGA forwarding and UDP input from the settings window, on real sockets on 127.0.0.1 and a
// pseudo-terminal standing for the forwarding serial port.
#include <QTimer>
#include <poll.h>
#include <termios.h>
#include <vector>

#include "support/FinishedField.h"
#include "SettingsWindowFixture.h"
#include "support/PtyPort.h"
#include "support/TypeInto.h"
#include "gnss/SensorForwardSerial.h"
#include <QElapsedTimer>

namespace nvs::test {
// Runs the settings window against real endpoints and compares the bytes that arrive with those
// sent. Stored settings and sensors are prepared first, then the window is created and shown,
// which reads them and opens forwarding if it is enabled; ForwardSentence then sends for the
// antenna or a numbered point. UDP targets are listeners on consecutive ports, and the serial
// target is a pseudo-terminal whose speed is read back through the function declared here. UDP
// input goes the other way: the test sends datagrams and collects the sentences handed to a
// handler.
long TerminalOutputRate(int fd);  // PtyLineSpeed.cpp
}

namespace {

using nvs::test::SettingsWindowTest;
using Forwarding = SettingsWindowTest;
using UdpInput = SettingsWindowTest;

// Kept without a line end, so each test can add its own ending or a mark that tells copies apart.
const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// count consecutive UDP ports bound on 127.0.0.1, for the per-point targets.
struct Listeners {
    // Index i listens on base + i, so index 0 is the antenna's target and index n that of point n.
    // Stays empty if no free run of ports was found, which tests must check before using it.
    std::vector<std::unique_ptr<nvs::UdpSocket>> sockets;
    int base = 0;
    explicit Listeners(int count) {
        for (int attempt = 0; attempt < 50 && sockets.empty(); ++attempt) {
            // First ports run from 20000 to 49999, so adding a small count stays below 65535.
            const int first = 20000 + (std::rand() % 30000);
            // Holds the sockets of this attempt only; when one port of the run is taken, the whole
            // set is discarded and another start is tried.
            std::vector<std::unique_ptr<nvs::UdpSocket>> got;
            for (int i = 0; i < count; ++i) {
                auto s = std::make_unique<nvs::UdpSocket>();
                sockaddr_in a{};
                if (!s->Open()) break;
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(static_cast<uint16_t>(first + i));
                if (::bind(s->Descriptor(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) break;
                got.push_back(std::move(s));
            }
            // A break above leaves the set short, so only a complete run is taken over, and that
            // also ends the outer loop.
            if (static_cast<int>(got.size()) == count) {
                sockets = std::move(got);
                base = first;
            }
        }
    }
    // The datagram waiting on listener i (waits up to 500 ms), empty when none.
    std::string Take(int i, int waitMs = 500) {
        // Waiting in poll first puts a limit on the wait, so a test can also show that nothing
        // arrived.
        pollfd p{sockets[static_cast<size_t>(i)]->Descriptor(), POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return {};
        std::string out;
        sockets[static_cast<size_t>(i)]->Receive(out, 65536);
        return out;
    }
};

// Replaces the whole sensor list. The order of the names gives the point numbers: the first is
// point 1, the second point 2. The tests call it before creating the window, whose selection list
// is built from these sensors.
void SetSensors(std::initializer_list<const char*> names) {
    nvs::VesselSensors.clear();
    for (const char* n : names) {
        nvs::VesselSensor s;
        s.Name = n;
        nvs::VesselSensors.push_back(s);
    }
}

TEST_F(Forwarding, SensorSelectionSetsThePortField) {
    SetSensors({"alpha", "bravo", "Charlie"});
    TFGPS& w = Create();
    w.show();
    // ALL and GPS come before the three sensors, so point n is item n + 1, and Charlie, point 3,
    // is item 4 under its first three letters in capitals.
    ASSERT_EQ(w.cbSensorSelect->count(), 5);
    EXPECT_EQ(w.cbSensorSelect->itemText(4), "CHA");
    struct Step {
        const char* name;
        int item;            // -1: type the port text instead
        const char* typed;
        const char* field;
        int target;
        int base;
    };
    // The steps run on one window and each starts from the state the last one left. Typing 20000
    // under GPS changes the port in use but not the base, so ALL returns to 10110. Typing 30000
    // under ALL does move the base, and point 3 then gets 30003.
    const Step steps[] = {
        {"point 2 while the base is 10110", 3, nullptr, "10112", 2, 10110},
        {"ALL again puts the base back", 0, nullptr, "10110", -1, 10110},
        {"GPS", 1, nullptr, "10110", 0, 10110},
        {"typing 20000 while GPS is shown", -1, "20000", "20000", 0, 10110},
        {"ALL restores the base port's text", 0, nullptr, "10110", -1, 10110},
        {"typing while ALL is shown moves the base", -1, "30000", "30000", -1, 30000},
        {"point 3 is base plus 3", 4, nullptr, "30003", 3, 30000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.item >= 0) {
            w.cbSensorSelect->setCurrentIndex(s.item);
            // Setting the index from code does not emit activated, which Qt keeps for a choice by
            // the user, so the test emits it itself.
            emit w.cbSensorSelect->activated(s.item);
        } else {
            nvs::test::Finished(w.edUDPPort, s.typed);
        }
        EXPECT_EQ(w.edUDPPort->text(), s.field);
        EXPECT_EQ(nvs::SensorForwardUdpPort, QString(s.field).toInt());
        EXPECT_EQ(nvs::SensorForwardTarget, s.target);
        EXPECT_EQ(nvs::SensorForwardBasePort, s.base);
    }
}

TEST_F(Forwarding, StoredSelectionThatNoLongerMatchesShowsAll) {
    SetSensors({"alpha"});
    // No sensor is listed as ZED, so the selection falls back to ALL, and the stored port 10115
    // then counts as the base.
    WriteSettings("[SENSOR_FORWARD]\nSensorSelect=ZED\nUDPPort=10115\n");
    TFGPS& w = Create();
    w.show();
    EXPECT_EQ(w.cbSensorSelect->currentText(), "ALL");
    EXPECT_EQ(nvs::SensorForwardTarget, -1);
    EXPECT_EQ(nvs::SensorForwardBasePort, 10115);
}

TEST_F(Forwarding, ShowReadsEveryKeyThenOpensAndPointsGoToBasePlusN) {
    // Four listeners: one for the antenna and one for each of the three points.
    Listeners rx(4);
    ASSERT_FALSE(rx.sockets.empty());
    SetSensors({"alpha", "bravo", "charlie"});
    WriteSettings(QByteArray("[SENSOR_FORWARD]\nEnabled=1\nUseUDP=1\nUDPIP=localhost\nUDPPort=") +
                  QByteArray::number(rx.base) + "\nSensorSelect=ALL\n");
    TFGPS& w = Create();
    w.show();
    EXPECT_TRUE(w.cbEnableSensorForward->isChecked());
    // Enabled in the file, so showing the window is enough to open the socket; no click is needed.
    ASSERT_GE(nvs::SensorForwardSocket, 0);
    EXPECT_EQ(nvs::SensorForwardUdpIp, "localhost");
    EXPECT_EQ(nvs::SensorForwardUdpPort, rx.base);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    // "ALL": the antenna's sentence to the base port, point n's to base + n.
    for (int point = 0; point <= 3; ++point)
        EXPECT_TRUE(nvs::ForwardSentence(point, kGga + "," + std::to_string(point) + "\r\n"));
    // Each sentence carries its point number, so one that reached the wrong port would be noticed.
    for (int point = 0; point <= 3; ++point) EXPECT_EQ(rx.Take(point), kGga + "," + std::to_string(point) + "\r\n");

    // One point chosen: only its sentence, at base + n (never base + 2n).
    w.cbSensorSelect->setCurrentIndex(3);
    emit w.cbSensorSelect->activated(3);
    EXPECT_FALSE(nvs::ForwardSentence(0, kGga));
    EXPECT_FALSE(nvs::ForwardSentence(1, kGga));
    // A different sentence from the earlier round, so a leftover datagram could not be taken for
    // this one.
    EXPECT_TRUE(nvs::ForwardSentence(2, kRmc));
    EXPECT_EQ(rx.Take(2), kRmc);
    // The other ports get a short wait of 50 ms each, as silence is the expected result and a full
    // wait would only slow the test.
    EXPECT_EQ(rx.Take(0, 50), "");
    EXPECT_EQ(rx.Take(1, 50), "");
    EXPECT_EQ(rx.Take(3, 50), "");

    // Clearing the box closes the socket.
    w.cbEnableSensorForward->setChecked(false);
    EXPECT_EQ(nvs::SensorForwardSocket, -1);
    EXPECT_FALSE(nvs::ForwardSentence(0, kGga));
}

TEST_F(Forwarding, ToThePtyStandingForTheSerialPort) {
    // The number given here is the one the settings name, COM201, so opening that port reaches
    // this pseudo-terminal.
    nvs::test::PtyPort pty(201);
    ASSERT_TRUE(pty.ok());
    WriteSettings("[SENSOR_FORWARD]\nEnabled=1\nUseUDP=0\nSerialPort=COM201\nSerialBaud=38400\n");
    TFGPS& w = Create();
    w.show();
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    ASSERT_GE(nvs::SensorForwardPort, 0);
    // The line settings are read from the slave side, the end the forwarding code opened: 38400
    // baud, 8 data bits, no parity and one stop bit.
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
    EXPECT_EQ(nvs::test::TerminalOutputRate(pty.slave()), 38400);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    EXPECT_TRUE(nvs::ForwardSentence(0, kGga + "\r\n"));
    EXPECT_EQ(pty.Read(1000), kGga + "\r\n");
    w.cbEnableSensorForward->setChecked(false);
    EXPECT_EQ(nvs::SensorForwardPort, -1);
}

// The forwarding Baud list follows the one rule: a typed rate is judged when finished, and one
// that is no rate is refused then, naming the list, the text and the range, the rate in force
// shown; a stored one that is no rate opens no port (a device listening at the rate meant
// would read garbage at any other), and the opening says why, naming the stored text.
TEST_F(Forwarding, ABaudRateThatIsNoRateIsRefusedAndOpensNothing) {
    nvs::test::PtyPort pty(203);
    ASSERT_TRUE(pty.ok());
    WriteSettings("[SENSOR_FORWARD]\nEnabled=1\nUseUDP=0\nSerialPort=COM203\nSerialBaud=19200x\n");
    TFGPS& w = Create();
    w.show();
    EXPECT_EQ(nvs::SensorForwardPort, -1);
    {
        // Exactly one message: opening must explain itself once and not repeat the complaint.
        const QStringList m = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
        EXPECT_TRUE(m[0].contains("Forwarding baud rate \"19200x\" is not a rate")) << m[0].toStdString();
        EXPECT_TRUE(m[0].contains("from 50 to 4000000")) << m[0].toStdString();
    }
    QLineEdit* baud = w.cbSerialBaud->lineEdit();
    // Texts that begin with a usable number are included on purpose: 19200x must not pass as
    // 19200, nor 9600.5 as 9600. The last one is a whole number above the range.
    for (const char* typed : {"1,5", "abc", "19200x", "0x10", "9600.5", "5000000"}) {
        SCOPED_TRACE(typed);
        nvs::MessageSink::ClearRecorded();
        nvs::test::TypeAndEnter(baud, QString::fromLatin1(typed));
        const QStringList m = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
        EXPECT_TRUE(m[0].startsWith("Forwarding baud rate: ")) << m[0].toStdString();
        EXPECT_TRUE(m[0].contains(QString::fromLatin1(typed))) << m[0].toStdString();
        EXPECT_TRUE(m[0].contains("from 50 to 4000000")) << m[0].toStdString();
        // The list shows 4800 after each refusal, though the checks below prove that no port opens
        // at that rate.
        EXPECT_EQ(w.cbSerialBaud->currentText(), "4800");
    }
    // Still nothing sent at a rate nobody chose: the refused stored text holds until a rate is
    // finished.
    w.cbEnableSensorForward->setChecked(false);
    // Clearing and setting the box closes and reopens forwarding, so this asks again whether the
    // refused texts left a usable rate behind.
    w.cbEnableSensorForward->setChecked(true);
    EXPECT_EQ(nvs::SensorForwardPort, -1);
    nvs::MessageSink::ClearRecorded();
    nvs::test::TypeAndEnter(baud, QStringLiteral("19200"));
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    w.cbEnableSensorForward->setChecked(false);
    // The accepted rate is put to use by opening again, and the pseudo-terminal must then report
    // 19200.
    w.cbEnableSensorForward->setChecked(true);
    ASSERT_GE(nvs::SensorForwardPort, 0) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
    EXPECT_EQ(nvs::test::TerminalOutputRate(pty.slave()), 19200);
    EXPECT_TRUE(nvs::ForwardSentence(0, kGga + "\r\n"));
    EXPECT_EQ(pty.Read(1000), kGga + "\r\n");
    w.cbEnableSensorForward->setChecked(false);
}

TEST_F(Forwarding, BadTargetsGiveAClearMessageAndSendNothing) {
    struct Case {
        const char* name;
        const char* settings;
        const char* message;
    };
    // Each row fails at a different point: resolving the name, the port range at both ends, a
    // serial port in range but absent, and a serial number out of range. Names under .invalid are
    // reserved and do not resolve.
    const Case cases[] = {
        {"host name that does not resolve", "UseUDP=1\nUDPIP=no-such-host.invalid\nUDPPort=10110\n", "cannot be resolved"},
        {"port above 65535", "UseUDP=1\nUDPIP=127.0.0.1\nUDPPort=70000\n", "outside 1 to 65535"},
        {"port 0", "UseUDP=1\nUDPIP=127.0.0.1\nUDPPort=0\n", "outside 1 to 65535"},
        {"serial port that does not exist", "UseUDP=0\nSerialPort=COM250\nSerialBaud=4800\n", "COM250"},
        {"serial port number out of range", "UseUDP=0\nSerialPort=COM300\nSerialBaud=4800\n", "Forwarding port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        WriteSettings(QByteArray("[SENSOR_FORWARD]\nEnabled=1\n") + c.settings);
        TFGPS& w = Create();
        w.show();
        // A failed opening must not switch the user's choice off: the box and its global stay on
        // while nothing is open.
        EXPECT_TRUE(w.cbEnableSensorForward->isChecked());
        EXPECT_TRUE(nvs::SensorForwardEnabled);
        const QStringList messages = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
        EXPECT_FALSE(nvs::ForwardSentence(0, kGga));
        EXPECT_EQ(nvs::SensorForwardPort, -1);
        w.hide();
        // Each row needs a new window reading its own settings, so the old one is dropped,
        // forwarding closed and the globals reset; otherwise a row could inherit the state of the
        // one before.
        DropWindow();
        nvs::CloseSensorForward();
        ResetGlobals();
    }
}

TEST_F(UdpInput, ListeningReceivesSentencesAndDropsJunk) {
    QTimer map;
    const int port = ShowWithUdpInput(map);
    TFGPS& w = *window_;
    EXPECT_FALSE(nvs::GpsUdpListening);  // showing never starts listening
    EXPECT_FALSE(w.Port->isEnabled());   // the receiver's port fields are off with UDP input
    EXPECT_FALSE(w.Parity->isEnabled());
    EXPECT_TRUE(w.Priority->isEnabled());
    EXPECT_TRUE(w.SPort->isEnabled());
    // The same button starts and stops listening; its text changes to Stop while the socket is
    // open.
    w.btnTCPConnect->click();
    ASSERT_TRUE(nvs::GpsUdpListening);
    EXPECT_EQ(w.lblTCPStatus->text(), QString("Listening:%1").arg(port));
    EXPECT_TRUE(w.lblTCPStatus->styleSheet().contains("#008000"));
    EXPECT_EQ(w.btnTCPConnect->text(), "Stop");
    EXPECT_TRUE(map.isActive());

    std::vector<std::string> got;
    // The handler refers to the local vector, so it is removed below before the vector goes out of
    // scope.
    nvs::SetGpsUdpSentenceHandler([&](const std::string& s, std::uint64_t) { got.push_back(s); });
    // The counter may already hold earlier drops, so only its growth during this test is checked.
    const long long droppedBefore = nvs::DroppedGpsUdpDatagrams();
    nvs::UdpSocket sender;
    ASSERT_TRUE(sender.Open());
    sockaddr_in to{};
    ASSERT_TRUE(nvs::UdpSocket::Resolve("127.0.0.1", port, to));
    // The length is given because the first byte is NUL: five bytes and the seven letters make 12.
    const std::string binary("\x00\x01\xd3\x00\x13garbage", 12);
    ASSERT_TRUE(sender.SendTo(to, kGga + "\r\n" + kRmc + "\r\n"));
    ASSERT_TRUE(sender.SendTo(to, binary));
    ASSERT_TRUE(sender.SendTo(to, std::string(9000, '$')));
    // The noise line is left out without dropping its datagram, so the sentence after it arrives
    // and the drop count stays at 2, for the binary and the oversize one.
    ASSERT_TRUE(sender.SendTo(to, "noise line\n" + kGga));
    // The third sentence comes from the last datagram sent, so once it is here the two unwanted
    // ones before it have been dealt with and the counter can be read.
    ASSERT_TRUE(nvs::test::WaitFor([&] { return got.size() >= 3; }));
    nvs::SetGpsUdpSentenceHandler(nullptr);
    EXPECT_EQ(got, (std::vector<std::string>{kGga, kRmc, kGga}));
    EXPECT_EQ(nvs::DroppedGpsUdpDatagrams() - droppedBefore, 2);

    // Showing again neither starts nor stops listening.
    w.hide();
    w.show();
    EXPECT_TRUE(nvs::GpsUdpListening);
    w.btnTCPConnect->click();
    EXPECT_FALSE(nvs::GpsUdpListening);
    EXPECT_EQ(nvs::GpsUdpSocket, -1);
    EXPECT_EQ(w.lblTCPStatus->text(), "Stopped");
    EXPECT_EQ(w.btnTCPConnect->text(), "Start Listening");
    EXPECT_TRUE(map.isActive());  // stopping leaves the map timer running
}

TEST_F(UdpInput, PortInUseAndBadPortsAreRefusedWithAMessage) {
    nvs::UdpSocket holder;
    ASSERT_TRUE(holder.Open());
    const int taken = FreeUdpPort();
    // Holding the port for the whole test makes the window's own attempt to bind it fail.
    ASSERT_TRUE(holder.Bind(taken));
    struct Case {
        const char* name;
        QString text;
        const char* status;
        const char* message;
    };
    const Case cases[] = {
        {"port held by another socket", QString::number(taken), "Port in use", "already in use"},
        {"port above 65535", "70000", "Invalid port", "1 to 65535"},
        {"negative port", "-4", "Invalid port", "1 to 65535"},
    };
    TFGPS& w = Create();
    w.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, as exactly one message is expected from each click.
        nvs::MessageSink::ClearRecorded();
        w.edTCPPort->setText(c.text);
        w.btnTCPConnect->click();
        EXPECT_FALSE(nvs::GpsUdpListening);
        EXPECT_EQ(nvs::GpsUdpSocket, -1);
        EXPECT_EQ(w.lblTCPStatus->text(), c.status);
        EXPECT_TRUE(w.lblTCPStatus->styleSheet().contains("#ff0000"));
        EXPECT_EQ(w.btnTCPConnect->text(), "Start Listening");
        ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].contains(c.message));
    }
    // Not a number: the default port 5000, as the field's fallback.
    w.edTCPPort->setText("abc");
    w.btnTCPConnect->click();
    // Checked only if listening began, since another program on the machine may hold port 5000.
    if (nvs::GpsUdpListening) EXPECT_EQ(nvs::GpsUdpPort, 5000);
}

}  // namespace

namespace {

TEST_F(Forwarding, PointsSharingAPrefixForwardToTheirOwnTarget) {
    Listeners rx(4);
    ASSERT_FALSE(rx.sockets.empty());
    // Both names shorten to TRA, so the text shown cannot tell which point was chosen; only the
    // position in the list can.
    SetSensors({"Transducer", "Transom"});
    WriteSettings(QByteArray("[SENSOR_FORWARD]\nEnabled=1\nUseUDP=1\nUDPIP=127.0.0.1\nUDPPort=") +
                  QByteArray::number(rx.base) + "\nSensorSelect=ALL\n");
    TFGPS& w = Create();
    w.show();
    ASSERT_EQ(w.cbSensorSelect->itemText(2), "TRA");
    ASSERT_EQ(w.cbSensorSelect->itemText(3), "TRA");
    // The user picks the second point, then saves: the save takes the forwarding settings again.
    w.cbSensorSelect->setCurrentIndex(3);
    emit w.cbSensorSelect->activated(3);
    // Locking saves and applies the forwarding settings again. Finding the selection by its text
    // there would land on the first TRA, item 2, and forward point 1 instead of point 2.
    w.LockStateCheck1->click();
    ASSERT_TRUE(w.LockStateCheck1->isChecked());
    EXPECT_EQ(nvs::SensorForwardTarget, 2);
    EXPECT_EQ(w.cbSensorSelect->currentIndex(), 3);
    EXPECT_FALSE(nvs::ForwardSentence(1, kGga + ",first\r\n"));
    EXPECT_TRUE(nvs::ForwardSentence(2, kGga + ",second\r\n"));
    EXPECT_EQ(rx.Take(2), kGga + ",second\r\n");
    EXPECT_EQ(rx.Take(1, 50), "");
}

// A forwarding port whose reader has stopped: its output queue fills. Each sentence must
// return at once (bound: 250 ms each, against the 1 s a waiting write took), sentences that
// do not fit are counted and reported once, and every sentence that does leave is whole.
TEST_F(Forwarding, AFullForwardingPortNeverHoldsUpTheCaller) {
    nvs::test::PtyPort pty(202);
    ASSERT_TRUE(pty.ok());
    WriteSettings("[SENSOR_FORWARD]\nEnabled=1\nUseUDP=0\nSerialPort=COM202\nSerialBaud=115200\n");
    TFGPS& w = Create();
    w.show();
    ASSERT_GE(nvs::SensorForwardPort, 0);
    // Only messages about the full queue should be counted below, so any from opening are cleared.
    nvs::MessageSink::ClearRecorded();
    const std::string sentence = kGga + "\r\n";
    int slow = 0;
    // At 67 bytes a sentence this is 201,000 bytes, with nobody reading the other end.
    const int count = 3000;  // far more than a pseudo-terminal's queue holds
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        // Timed one by one, because a few long waits would vanish in a total over 3000 calls.
        t.start();
        nvs::ForwardSentence(0, sentence);
        if (t.elapsed() > 250) ++slow;
    }
    EXPECT_EQ(slow, 0);
    EXPECT_GT(nvs::ForwardSerialDropped(), 0);
    const QStringList messages = nvs::MessageSink::RecordedTexts();
    // Many sentences are lost but only one message may appear, or a stalled reader would flood the
    // user.
    ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[0].contains("COM202")) << messages[0].toStdString();
    // What arrived is whole sentences only: the reader takes up again, and the next
    // sentence first finishes the one the full queue had cut.
    std::string got;
    // Reads until 200 ms pass without data, so it returns only when the queue has run dry.
    const auto drain = [&] {
        for (;;) {
            const std::string part = pty.Read(200);
            if (part.empty()) break;
            got += part;
        }
    };
    // Room must be made first; with the queue still full the next sentence would be dropped as
    // well, and the cut one would stay unfinished.
    drain();
    EXPECT_TRUE(nvs::ForwardSentence(0, sentence));
    drain();
    // Nothing received would also pass the remainder check below, as 0 is a multiple of any
    // length.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.size() % sentence.size(), 0u);
    // Comparing at fixed steps of one sentence length finds a fragment anywhere, since a lost or
    // extra byte shifts all that follows.
    for (size_t at = 0; at + sentence.size() <= got.size(); at += sentence.size())
        ASSERT_EQ(got.substr(at, sentence.size()), sentence) << at;
    // Every sentence is either received whole or counted as dropped, never both: the two add up to
    // 3001, the 3000 of the loop and the one sent after draining.
    EXPECT_EQ(got.size() / sentence.size() + static_cast<size_t>(nvs::ForwardSerialDropped()), static_cast<size_t>(count + 1));
    w.cbEnableSensorForward->setChecked(false);
    EXPECT_EQ(nvs::SensorForwardPort, -1);
}

}  // namespace
