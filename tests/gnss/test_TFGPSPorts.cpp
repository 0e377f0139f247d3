// The receiver and sounder port pages: read from the settings file at creation, applied to both
// receivers before they open (exactly, or refused with a message), the sounder formats, the
// probed port list.
#include <QFile>
#include <termios.h>

#include "SettingsWindowFixture.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/SounderFormat.h"
#include "support/PtyPort.h"
#include "support/TypeInto.h"

namespace nvs::test {
long TerminalOutputRate(int fd);  // PtyLineSpeed.cpp
}

namespace {

using nvs::test::SettingsWindowTest;
using PortPages = SettingsWindowTest;

// A receiver and a sounder where the window finds them.
struct Receivers {
    TNorvikSerialGPS gps, sounder;
    TNorvikSerialGPS* gpsSlot = &gps;
    TNorvikSerialGPS* sounderSlot = &sounder;
    Receivers() {
        nvs::MainWindowLinks().PositionReceiver = &gpsSlot;
        nvs::MainWindowLinks().SounderReceiver = &sounderSlot;
    }
    Receivers(const Receivers&) = delete;
    Receivers& operator=(const Receivers&) = delete;
};

QByteArray Section(const char* name, const QStringList& values, bool sounder) {
    static const char* keys[11] = {"Port No", "Baud Rate", "Data Width", "Stop Bits", "Parity", "Priority",
                                   "Delay", "NMEA LOG", "Log Time", "Enable DTR", "Enable RTS"};
    QByteArray out = QByteArray("[") + name + "]\n";
    for (int i = 0; i < 11; ++i) {
        QByteArray key = keys[i];
        // Stored files carry the names padded with blanks; the reader must not mind.
        key = key.leftJustified(i == 0 && sounder ? 16 : 15, ' ');
        out += key + "=" + values[i].toUtf8() + "\n";
    }
    return out;
}

TEST_F(PortPages, WithoutSettingsEveryPortFieldIsEmptyAndNothingIsApplied) {
    TNorvikSerialGPS gps;
    TNorvikSerialGPS* slot = &gps;
    nvs::MainWindowLinks().PositionReceiver = &slot;
    TFGPS& w = Create();
    for (QComboBox* c : {w.Port, w.BaudRate, w.DataWidth, w.StopBits, w.Parity, w.Priority, w.Delay, w.NMEALog,
                         w.LogTime, w.EnableDTR, w.EnableRTS, w.SPort, w.SBaudRate, w.SDataWidth, w.SStopBits,
                         w.SParity, w.SPriority, w.SDelay, w.SNMEALog, w.SLogTime, w.SEnableDTR, w.SEnableRTS})
        EXPECT_EQ(c->currentText(), "") << c->objectName().toStdString();
    EXPECT_TRUE(w.SensorEnabled->isChecked());
    EXPECT_TRUE(w.GyroEnabled->isChecked());
    EXPECT_EQ(w.cSBESMessage->currentText(), "Norvik SMT");
    EXPECT_EQ(w.eSBESFormat->text(), "%*8s,%lf,%lf");  // the format's own: depth and battery
    gps.BaudRate = 4800;
    EXPECT_FALSE(w.GPSSetClick());
    EXPECT_EQ(gps.BaudRate, 4800);  // nothing reached the receiver
    ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].startsWith("GPS port settings: Port"));
}

TEST_F(PortPages, FieldsReachTheReceiversExactlyOrAreRefused) {
    struct Case {
        const char* name;
        QStringList values;
        bool applied;
        int port, baud, dataBits, stopBits, parity, poll;
        bool log, dtr;
        const char* refusal;
    };
    const Case cases[] = {
        {"56000 baud, odd parity, 1.5 stop bits, COM25",
         {"COM25", "56000", "7", "1.5", "Odd", "Normal", "100", "True", "False", "False", "True"},
         true, 25, 56000, 3, 2, 1, 100, true, false, ""},
        {"256000 baud, space parity, COM256",
         {"COM256", "256000", "8", "2", "Space", "Idle", "5", "False", "True", "True", "True"},
         true, 256, 256000, 4, 3, 4, 5, false, true, ""},
        {"COM257 refused", {"COM257", "9600", "8", "1", "None", "Normal", "5", "False", "False", "True", "True"},
         false, 0, 0, 0, 0, 0, 0, false, false, "Port"},
        {"COM0 refused", {"COM0", "9600", "8", "1", "None", "Normal", "5", "False", "False", "True", "True"},
         false, 0, 0, 0, 0, 0, 0, false, false, "Port"},
        {"baud not a number", {"COM2", "fast", "8", "1", "None", "Normal", "5", "False", "False", "True", "True"},
         false, 0, 0, 0, 0, 0, 0, false, false, "Baud Rate"},
        {"parity unknown", {"COM2", "9600", "8", "1", "Sometimes", "Normal", "5", "False", "False", "True", "True"},
         false, 0, 0, 0, 0, 0, 0, false, false, "Parity"},
        {"empty log field", {"COM2", "9600", "8", "1", "None", "Normal", "5", "", "False", "True", "True"},
         false, 0, 0, 0, 0, 0, 0, false, false, "NMEA Log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        WriteSettings(Section("GPS1 COMUNICATION SETTINGS", c.values, false) +
                      Section("SENSOR COMUNICATION SETTINGS", c.values, true));
        Receivers linked;
        TFGPS& w = Create();
        EXPECT_EQ(w.GPSSetClick(), c.applied);
        EXPECT_EQ(w.SensorSetClick(), c.applied);
        if (c.applied) {
            for (TNorvikSerialGPS* r : {&linked.gps, &linked.sounder}) {
                EXPECT_EQ(r->Port, c.port);
                EXPECT_EQ(r->BaudRate, c.baud);
                EXPECT_EQ(r->DataBits, c.dataBits);
                EXPECT_EQ(r->StopBits, c.stopBits);
                EXPECT_EQ(r->Parity, c.parity);
                EXPECT_EQ(r->PollInterval, c.poll);
                EXPECT_EQ(r->LogEnabled, c.log);
                EXPECT_EQ(r->EnableDTR, c.dtr);
            }
            EXPECT_EQ(linked.gps.LogFileName, nvs::LogFolder + nvs::DateFolderName() + " NVS_GNSS_V3.log");
            EXPECT_EQ(linked.sounder.LogFileName, nvs::LogFolder + nvs::DateFolderName() + " NVS_SBES_V3.log");
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
        } else {
            EXPECT_EQ(linked.gps.BaudRate, 9600);  // untouched
            // A stored number that the list refuses was said when it was read, once a list.
            const QStringList m = nvs::MessageSink::RecordedTexts();
            const qsizetype said = c.values[1] == "fast" ? 2 : 0;
            ASSERT_EQ(m.size(), said + 2) << m.join('\n').toStdString();
            for (qsizetype i = 0; i < said; ++i)
                EXPECT_TRUE(m[i].startsWith("The settings file holds fast under \"Baud Rate\"")) << m[i].toStdString();
            EXPECT_TRUE(m[said].startsWith(QString("GPS port settings: ") + c.refusal)) << m[said].toStdString();
            EXPECT_TRUE(m[said + 1].startsWith(QString("Sounder port settings: ") + c.refusal))
                << m[said + 1].toStdString();
        }
        DropWindow();
    }
}

TEST_F(PortPages, BothReceiversOpenRealPortsWithTheAppliedSettings) {
    nvs::test::PtyPort gpsPty(211), sounderPty(212);
    ASSERT_TRUE(gpsPty.ok() && sounderPty.ok());
    WriteSettings(
        Section("GPS1 COMUNICATION SETTINGS",
                {"COM211", "57600", "8", "1", "Even", "Normal", "10", "False", "False", "True", "True"}, false) +
        Section("SENSOR COMUNICATION SETTINGS",
                {"COM212", "128000", "8", "1", "None", "Normal", "10", "False", "False", "True", "True"}, true));
    Receivers linked;
    TFGPS& w = Create();
    ASSERT_TRUE(w.GPSSetClick());
    ASSERT_TRUE(w.SensorSetClick());
    // A pseudo-terminal runs 8 bits without parity only: the even parity chosen is refused
    // with a reason, never run as something else.
    linked.gps.Open();
    EXPECT_FALSE(linked.gps.Active());
    EXPECT_TRUE(linked.gps.LastError().contains("parity")) << linked.gps.LastError().toStdString();
    w.Parity->setCurrentText("None");  // a name chosen from its list
    ASSERT_TRUE(w.GPSSetClick());
    linked.gps.Open();
    linked.sounder.Open();
    ASSERT_TRUE(linked.gps.Active()) << linked.gps.LastError().toStdString();
    ASSERT_TRUE(linked.sounder.Active()) << linked.sounder.LastError().toStdString();
    termios t{};
    ASSERT_EQ(tcgetattr(gpsPty.slave(), &t), 0);
    EXPECT_EQ(nvs::test::TerminalOutputRate(gpsPty.slave()), 57600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(nvs::test::TerminalOutputRate(sounderPty.slave()), 128000);
    // A port that is open is missing from the probed list; the sounder field keeps its name.
    w.show();
    EXPECT_FALSE(w.ListComPorts().contains("COM212"));
    EXPECT_EQ(w.SPort->currentText(), "COM212");
    EXPECT_EQ(w.SPort->findText("COM212"), -1);
    linked.gps.Close();
    linked.sounder.Close();
    w.hide();
    w.show();
    EXPECT_GE(w.SPort->findText("COM212"), 0);
    EXPECT_GE(w.cbSerialPort->findText("COM211"), 0);
    EXPECT_EQ(w.Port->count(), 256);  // the receiver's own list is never probed
}

TEST_F(PortPages, SounderFormats) {
    std::vector<bool> rows;
    nvs::MainWindowLinks().SetLowFrequencyDepthRow = [&](bool shown) { rows.push_back(shown); };
    TFGPS& w = Create();
    struct Case {
        const char* item;
        const char* pattern;
        int row;  // -1: the realtime panel is not touched
    };
    // The list is the format table, in its order.
    ASSERT_EQ(size_t(w.cSBESMessage->count()), nvs::SounderFormat::All().size());
    for (int i = 0; i < w.cSBESMessage->count(); ++i)
        EXPECT_EQ(w.cSBESMessage->itemText(i).toStdString(), nvs::SounderFormat::All()[size_t(i)].name);
    const Case cases[] = {
        {"Norvik XDR H/L", "%*8s,%lf,%*8s,%lf", 1}, {"ODC HI", "%*42s,%lf", 0},
        {"Norvik XDR LO", "%*8s,%*lf,%*8s,%lf", 1}, {"NMEA DBT", "%*6s,%*lf,%*1s,%lf", 0},
        {"Norvik SMT", "%*8s,%lf,%lf", 0},          {"NMEA DPT", "%*6s,%lf", 0},
        {"Norvik XDR HI", "%*8s,%lf", 0},           {"OTHER", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        rows.clear();
        const int index = w.cSBESMessage->findText(c.item);
        ASSERT_GE(index, 0);
        w.cSBESMessage->setCurrentIndex(index);
        emit w.cSBESMessage->activated(index);
        EXPECT_EQ(w.eSBESFormat->text(), c.pattern);
        if (c.row < 0)
            EXPECT_TRUE(rows.empty());
        else
            EXPECT_EQ(rows, std::vector<bool>{c.row == 1});
    }
    // A typed text that is no item changes nothing.
    w.eSBESFormat->setText("%lf");
    w.cSBESMessage->setEditText("Echo 9000");
    w.cSBESMessageChange();
    EXPECT_EQ(w.eSBESFormat->text(), "%lf");
    // Reading the stored format at creation keeps a stored pattern that reads the format.
    WriteSettings("[SENSOR COMUNICATION SETTINGS]\ncSBESMessage=Norvik XDR LO\neSBESFormat=%*8s,%*f,%*8s,%lf\n");
    rows.clear();
    TFGPS& again = Create();
    EXPECT_EQ(again.cSBESMessage->currentText(), "Norvik XDR LO");
    EXPECT_EQ(again.eSBESFormat->text(), "%*8s,%*f,%*8s,%lf");
    EXPECT_TRUE(rows.empty());
}

// The stored pattern is kept when it reads its format's values from a line of the format,
// whatever else it holds; one that cannot (too few or too many numbers, other fields than the
// depth, a conversion the reader refuses) is replaced by the format's own, and that is said once. Without a stored pattern the format's own is
// shown, without a word.
TEST_F(PortPages, StoredPatternThatCannotReadItsFormatGivesWayToTheFormatsOwn) {
    struct Case {
        const char* keys;
        const char* shown;
        bool said;
    };
    const Case cases[] = {
        {"cSBESMessage=Norvik SMT\neSBESFormat=%*8s,%lf\n", "%*8s,%lf,%lf", true},
        {"cSBESMessage=Norvik SMT\neSBESFormat=%*[^,],%lf,%lf\n", "%*[^,],%lf,%lf", false},
        {"cSBESMessage=Norvik SMT\neSBESFormat=%*7s,%lf,%lf\n", "%*8s,%lf,%lf", true},
        {"cSBESMessage=Norvik SMT\n", "%*8s,%lf,%lf", false},
        {"cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf,%lf\n", "%*6s,%lf", true},
        {"cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n", "%*6s,%lf", false},
        {"cSBESMessage=NMEA DPT\neSBESFormat=%s,%lf\n", "%*6s,%lf", true},
        {"cSBESMessage=NMEA DPT\neSBESFormat=\n", "%*6s,%lf", true},
        {"cSBESMessage=Norvik XDR H/L\neSBESFormat=%*8s,%lf\n", "%*8s,%lf,%*8s,%lf", true},
        {"cSBESMessage=OTHER\neSBESFormat=DEPTH=%lf\n", "DEPTH=%lf", false},
        // As many numbers as the format has, but not its depth: DBT's pattern finds nothing in
        // a DPT line, LO's finds the low depth of an XDR line, "%d" nothing in an ODC line.
        {"cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%*lf,%*1s,%lf\n", "%*6s,%lf", true},
        {"cSBESMessage=Norvik XDR HI\neSBESFormat=%*8s,%*lf,%*8s,%lf\n", "%*8s,%lf", true},
        {"cSBESMessage=Norvik XDR LO\neSBESFormat=%*8s,%lf\n", "%*8s,%*lf,%*8s,%lf", true},
        {"cSBESMessage=ODC HI\neSBESFormat=%d\n", "%*42s,%lf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        nvs::MessageSink::ClearRecorded();
        WriteSettings(QByteArray("[SENSOR COMUNICATION SETTINGS]\n") + c.keys);
        TFGPS& w = Create();
        EXPECT_EQ(w.eSBESFormat->text(), c.shown);
        const QStringList said = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), c.said ? 1 : 0) << said.join("|").toStdString();
        if (c.said) EXPECT_TRUE(said[0].contains(QStringLiteral("is used instead"))) << said[0].toStdString();
    }
}

}  // namespace

namespace {

// A pattern typed into the settings window is judged when it is finished: one that reads its
// format's lines is kept without a word, one that does not gives way to the format's own (for
// OTHER, to the pattern in force), said. Until it is finished the pattern in force stays.
TEST_F(PortPages, TypedPatternIsJudgedWhenFinished) {
    TFGPS& w = Create();
    w.show();
    struct Case {
        const char* format;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"NMEA DPT", "%*6s,%*lf,%*1s,%lf", "%*6s,%lf"},
        {"Norvik XDR HI", "%*8s,%*lf,%*8s,%lf", "%*8s,%lf"},
        {"ODC HI", "%d", "%*42s,%lf"},
        {"NMEA DBT", "%*6s,%*f,%*1s,%lf", "%*6s,%*f,%*1s,%lf"},
        {"OTHER", "DEPTH=%lf", "DEPTH=%lf"},
        {"OTHER", "DEPTH=%", "DEPTH=%lf"},
        {"OTHER", "DEPTH=%lf,%lf", "DEPTH=%lf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.typed);
        nvs::MessageSink::ClearRecorded();
        const int index = w.cSBESMessage->findText(c.format);
        ASSERT_GE(index, 0);
        const bool other = std::string(c.format) == "OTHER";
        w.cSBESMessage->setCurrentIndex(index);
        emit w.cSBESMessage->activated(index);
        // A format chosen puts itself and its own pattern in force at once.
        EXPECT_EQ(w.SounderFormatInForce(), c.format);
        EXPECT_EQ(w.SounderPatternInForce(), w.eSBESFormat->text().toStdString());
        if (other) {
            // OTHER's own pattern is the user's: one is finished first.
            w.eSBESFormat->setText("DEPTH=%lf");
            QTest::keyClick(w.eSBESFormat, Qt::Key_Return);
        }
        const std::string before = w.SounderPatternInForce();
        w.eSBESFormat->setFocus();
        w.eSBESFormat->selectAll();
        for (const char* k = c.typed; *k != '\0'; ++k) {
            QTest::keyClicks(w.eSBESFormat, QString(QChar::fromLatin1(*k)));
            EXPECT_EQ(w.SounderPatternInForce(), before) << "in force while typed: " << c.typed;
        }
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << "nothing while typing";
        QTest::keyClick(w.eSBESFormat, Qt::Key_Return);
        EXPECT_EQ(w.eSBESFormat->text().toStdString(), c.shown);
        EXPECT_EQ(w.SounderPatternInForce(), c.shown);
        const bool replaced = std::string(c.typed) != c.shown;
        ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), replaced ? 1 : 0)
            << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        if (replaced && !other)
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].contains("cannot read the values of the format " +
                                                                     QString::fromLatin1(c.format)));
        if (replaced && other)
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].startsWith(
                QStringLiteral("The sounder pattern \"%1\" cannot read the lines of the format OTHER (")
                    .arg(QString::fromLatin1(c.typed))))
                << nvs::MessageSink::RecordedTexts()[0].toStdString();
    }
}

// Typing a value into a port field leaves exactly what was typed: "50" in Delay is 50, never
// completed to a longer entry of the list.
TEST_F(PortPages, TypedValuesAreNotCompletedToOtherEntries) {
    TFGPS& w = Create();
    w.show();
    struct Case {
        QComboBox* box;
        const char* typed;
    };
    const Case cases[] = {{w.Delay, "50"}, {w.SDelay, "20"}, {w.BaudRate, "96"}, {w.Port, "COM2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        c.box->lineEdit()->clear();
        c.box->setFocus();
        QTest::keyClicks(c.box->lineEdit(), c.typed);
        EXPECT_EQ(c.box->currentText(), c.typed);
        EXPECT_EQ(c.box->lineEdit()->text(), c.typed);
    }
}

// The lists that take a number follow the one rule, like a field: a text finished in them
// (Enter, leaving the list) is judged at once, and one that is not a value of the list's kind
// ("19200x", "1,5", "0x10", a stop bit of 1.25) is refused then, naming the list, the fault and
// the range, long before Start; the receiver gets the value in force. A stored one that is
// refused is said when it is read, naming the key, and never applied.
TEST_F(PortPages, ListsThatTakeANumberJudgeWhatIsTypedWhenFinished) {
    WriteSettings(Section("GPS1 COMUNICATION SETTINGS",
                          {"COM2", "9600", "8", "1", "None", "Normal", "5", "False", "False", "True", "True"}, false) +
                  Section("SENSOR COMUNICATION SETTINGS",
                          {"COM3", "19200x", "8", "1", "None", "Normal", "5", "False", "False", "True", "True"}, true));
    Receivers linked;
    TFGPS& w = Create();
    {
        const QStringList m = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
        EXPECT_TRUE(m[0].startsWith("The settings file holds 19200x under \"Baud Rate\" for Sounder Baud Rate"))
            << m[0].toStdString();
        EXPECT_TRUE(m[0].contains("from 50 to 4000000")) << m[0].toStdString();
        EXPECT_EQ(w.SBaudRate->currentText(), "");  // never applied
        nvs::MessageSink::ClearRecorded();
        EXPECT_FALSE(w.SensorSetClick());
    }
    w.show();
    struct Case {
        QComboBox* box;
        const char* typed;
        const char* fault;  // empty: accepted
        const char* shown;  // what the list shows after
    };
    const Case cases[] = {
        {w.BaudRate, "19200x", "GPS Baud Rate: '19200x' is not a number", "9600"},
        {w.BaudRate, "1,5", "GPS Baud Rate: '1,5' is not a number", "9600"},
        {w.BaudRate, "0x10", "GPS Baud Rate: '0x10' is not a number", "9600"},
        {w.BaudRate, "abc", "GPS Baud Rate: 'abc' is not a number", "9600"},
        {w.BaudRate, "19200.5", "GPS Baud Rate: 19200.5 is not a whole number", "9600"},
        {w.BaudRate, "5000000", "GPS Baud Rate: 5000000 is out of range", "9600"},
        {w.DataWidth, "9", "GPS Data Width: 9 bits is out of range", "8"},
        {w.StopBits, "1.25", "GPS Stop Bits: 1.25 is not 1, 1.5 or 2", "1"},
        {w.Delay, "-5", "GPS Delay: -5 ms is out of range", "5"},
        {w.BaudRate, "19200", "", "19200"},
        {w.StopBits, "1.5", "", "1.5"},
        {w.SBaudRate, "38400", "", "38400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box->objectName().toStdString()) + " " + c.typed);
        nvs::MessageSink::ClearRecorded();
        nvs::test::TypeAndEnter(c.box->lineEdit(), QString::fromLatin1(c.typed));
        const QStringList m = nvs::MessageSink::RecordedTexts();
        if (*c.fault == 0) {
            EXPECT_TRUE(m.isEmpty()) << m.join('\n').toStdString();
        } else {
            ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
            EXPECT_TRUE(m[0].startsWith(QLatin1String(c.fault))) << m[0].toStdString();
            EXPECT_TRUE(m[0].contains(" from ")) << m[0].toStdString();
        }
        EXPECT_EQ(c.box->currentText(), c.shown);
    }
    // A choice from the list (the arrow key steps from 8 to 7) is finished as it is chosen.
    w.SDataWidth->setCurrentIndex(w.SDataWidth->findText("8"));
    nvs::MessageSink::ClearRecorded();
    QTest::keyClick(w.SDataWidth, Qt::Key_Up);
    EXPECT_EQ(w.SDataWidth->currentText(), "7");
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    // The receivers get the values in force, whatever a list shows while it is typed in.
    w.Delay->lineEdit()->setText("50x");
    nvs::MessageSink::ClearRecorded();
    ASSERT_TRUE(w.GPSSetClick()) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
    EXPECT_EQ(linked.gps.BaudRate, 19200);
    EXPECT_EQ(linked.gps.DataBits, 4);
    EXPECT_EQ(linked.gps.StopBits, 2);
    EXPECT_EQ(linked.gps.PollInterval, 5);
    ASSERT_TRUE(w.SensorSetClick()) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
    EXPECT_EQ(linked.sounder.BaudRate, 38400);
    EXPECT_EQ(linked.sounder.DataBits, 3);
}

}  // namespace
