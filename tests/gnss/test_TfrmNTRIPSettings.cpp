// The NTRIP client window against a scripted caster on 127.0.0.1: start-up defaults,
// settings and profiles on disk, states in the caption, the source table, corrections to
// a receiver pty and to a dedicated output pty, the base-station note, re-showing itself,
// and an event loop that keeps ticking throughout.
#include "NtripWindowFixture.h"
#include "gnss/CasterProfiles.h"
#include "platform/SharedPort.h"
#include "support/PtyPort.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <sys/stat.h>

namespace nvs::test {
// Must match the signature of the definition, since no header shares it. The stored-port test uses
// it to read the line rate that actually reached the terminal, which the window's own fields could
// not prove.
long TerminalOutputRate(int fd);  // PtyLineSpeed.cpp
}

using namespace nvs;
using namespace nvs::test;

// Nothing is stored before Create(), so the values checked here are the window's own defaults. A
// changed default has to be changed here too.
TEST_F(NtripWindowTest, FirstStartShowsDefaultsAndDoesNotConnect) {
    TfrmNTRIPSettings* w = Create();
    EXPECT_EQ(w->windowTitle(), "Norvik NTRIP Client");
    EXPECT_EQ(w->edtServer->text(), TfrmNTRIPSettings::kDefaultServer);
    EXPECT_EQ(w->edtPort->text(), "2101");
    EXPECT_TRUE(w->edtUsername->text().isEmpty());
    EXPECT_TRUE(w->edtPassword->text().isEmpty());
    EXPECT_EQ(w->edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->rbFromGPS->isChecked());
    // The position edits are locked while the position comes from the receiver; selecting rbManual
    // unlocks them, as the next test checks.
    EXPECT_FALSE(w->edtLatitude->isEnabled());
    EXPECT_EQ(w->edtLatitude->text(), "0.0");
    EXPECT_EQ(w->edtLongitude->text(), "0.0");
    EXPECT_FALSE(w->chkOutputPort->isChecked());
    EXPECT_EQ(w->boxOutputBaud->currentText(), "115200");
    EXPECT_EQ(w->boxOutputPort->itemText(0), "This port (GPS)");
    EXPECT_EQ(w->boxProfile->itemText(0), "<New Profile>");
    ASSERT_NE(w->NtripClient, nullptr);
    EXPECT_TRUE(w->tmrUpdate.isActive());
    EXPECT_EQ(w->tmrUpdate.interval(), 500);
    // The update timer has run (where an automatic connection would start) before the check.
    QSignalSpy updates(&w->tmrUpdate, &QTimer::timeout);
    // The spy starts counting after Create(), and at a 500 ms interval the 10 s limit leaves room
    // for about twenty ticks on a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count() >= 1; }, 10000));
    EXPECT_FALSE(w->NtripClient->HasWorker()) << "no mount point stored: no connection";
    // Exactly one line: an extra start-up message fails here, and also shifts the count in
    // LogKeepsTheLastHundredLines.
    EXPECT_EQ(w->LogLines().size(), 1);
    EXPECT_TRUE(HasLog(w, "Norvik NTRIP Client initialized"));
    EXPECT_TRUE(MessageSink::RecordedTexts().isEmpty());
}

// A round trip through the disk: fill the edits, save, check the file itself, then destroy the
// window and make it again from what was stored.
TEST_F(NtripWindowTest, SettingsSavedPrivateAndRestoredOnRecreation) {
    TfrmNTRIPSettings* w = Create();
    w->edtServer->setText("caster.example");
    w->edtPort->setText("2102");
    w->edtUsername->setText("surveyor");
    w->edtPassword->setText("p4ss");
    // The first item added to an empty combo box becomes the current one, so KNY1 is the mount
    // point that SaveSettings() stores.
    w->boxMountpoint->addItem("KNY1");
    w->rbManual->setChecked(true);
    EXPECT_TRUE(w->edtLatitude->isEnabled()) << "manual position is typed in";
    EXPECT_TRUE(w->NtripClient->UseManualPosition);
    w->edtLatitude->setText("41.5");
    w->edtLongitude->setText("29.25");
    // The baud rate is stored as its index in the list, not as a rate: index 1 is saved as "1" and
    // means 9600. Reordering the list would change the meaning of stored settings.
    w->boxOutputBaud->setCurrentIndex(1);
    w->SaveSettings();

    IniFile ini = OnDisk();
    // The whole vector is compared, so the set of keys and their order in the file both count. A
    // new setting needs an entry here at its place.
    EXPECT_EQ(ini.ReadSection("NTRIP"),
              (std::vector<std::string>{"Server", "Port", "Username", "Password", "MountPoint", "UseManualPosition",
                                        "Latitude", "Longitude", "OutputPort", "OutputBaud", "OutputEnabled",
                                        "AutoConnect", "LastProfile"}));
    EXPECT_EQ(ini.ReadString("NTRIP", "Password", ""), "p4ss");
    EXPECT_EQ(ini.ReadString("NTRIP", "UseManualPosition", ""), "1");
    EXPECT_EQ(ini.ReadString("NTRIP", "OutputBaud", ""), "1");
    EXPECT_EQ(ini.ReadString("NTRIP", "OutputEnabled", ""), "0");
    struct stat st{};
    ASSERT_EQ(::stat(SettingsPath().toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type bits from st_mode; 0600 leaves read and write to the owner and
    // nothing to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings file holds the caster password";

    // Made again: the stored values come back and the stored mount point connects on the
    // first tick (here to a caster that is not there).
    Destroy();
    EXPECT_EQ(frmNTRIPSettings, nullptr);
    // The settings are read again from the file, so the second window starts from what reached the
    // disk and not from values still held in memory.
    SettingsFile::Main().Reload();
    w = Create();
    EXPECT_EQ(w->edtServer->text(), "caster.example");
    EXPECT_EQ(w->edtPort->text(), "2102");
    EXPECT_EQ(w->edtUsername->text(), "surveyor");
    EXPECT_EQ(w->edtPassword->text(), "p4ss");
    EXPECT_EQ(w->boxMountpoint->currentText(), "KNY1");
    EXPECT_TRUE(w->rbManual->isChecked());
    EXPECT_TRUE(w->edtLatitude->isEnabled());
    EXPECT_EQ(w->edtLatitude->text(), "41.5");
    EXPECT_EQ(w->boxOutputBaud->currentIndex(), 1);
    // Loading only marks the connection as pending. The update timer starts it, so creating the
    // window does not wait for the network.
    EXPECT_TRUE(w->AutoConnectPending);
    EXPECT_TRUE(HasLog(w, "Auto-connect on startup - will connect to KNY1"));
    // The event loop has not run since the window was made, so these edits still decide where the
    // pending connection goes. The "Connecting to" line below shows the new server and port with
    // the stored mount point.
    w->edtServer->setText("127.0.0.1");
    w->edtPort->setText("1");  // nothing listens there
    // Port 1 refuses the connection, so this line appears after the first attempt has failed. By
    // then the connecting and position lines are in the log and can be checked without another
    // wait.
    ASSERT_TRUE(WaitFor([&] { return HasLog(w, "Auto-reconnecting..."); }, 60000));
    EXPECT_TRUE(HasLog(w, "Connecting to 127.0.0.1:1/KNY1"));
    EXPECT_TRUE(HasLog(w, "Position: 41.5, 29.25")) << "the typed position goes to the caster";
    EXPECT_DOUBLE_EQ(w->NtripClient->CurrentPosition().latitude, 41.5);
    // Cleared before disconnecting so that the failing connection is not tried again while the
    // test ends.
    w->NtripClient->AutoReconnect = false;
    w->NtripClient->Disconnect();
}

// The same call is made twice, before and after switching to manual: the first updates the edits
// and the client, the second must leave both untouched.
TEST_F(NtripWindowTest, ManualPositionIgnoresReceiverUpdates) {
    TfrmNTRIPSettings* w = Create();
    w->SetVesselPosition(41.123456789, -29.5, 12.0);
    // The edits show eight decimals: 41.123456789 is rounded to 41.12345679, and -29.5 is padded
    // to -29.50000000. The client keeps the unrounded number, as the last check shows.
    EXPECT_EQ(w->edtLatitude->text(), "41.12345679");
    EXPECT_EQ(w->edtLongitude->text(), "-29.50000000");
    EXPECT_DOUBLE_EQ(w->NtripClient->CurrentPosition().altitude, 12.0);
    w->rbManual->setChecked(true);
    w->SetVesselPosition(10.0, 10.0, 1.0);
    EXPECT_EQ(w->edtLatitude->text(), "41.12345679");
    EXPECT_DOUBLE_EQ(w->NtripClient->CurrentPosition().latitude, 41.123456789);
}

// The name matters just for the text of item 0. Without one the handle is still taken over by the
// client, and the list text stays as it was.
TEST_F(NtripWindowTest, ReceiverPortWithoutNameKeepsTheListText) {
    TfrmNTRIPSettings* w = Create();
    ReceiverPty receiver;
    auto handle = std::make_shared<SharedPort>(receiver.slave);
    w->SetGpsSerialPort(handle, "");
    EXPECT_EQ(w->NtripClient->SerialHandle(), handle);
    EXPECT_EQ(w->boxOutputPort->itemText(0), "This port (GPS)");
    EXPECT_TRUE(w->GpsPortName.empty());
}

// The click has to stop before the settings are saved. No test step has stored anything earlier,
// so a settings file found here could have come only from the click.
TEST_F(NtripWindowTest, ConnectWithoutMountPointOnlyLogs) {
    TfrmNTRIPSettings* w = Create();
    w->btnConnect->click();
    EXPECT_TRUE(HasLog(w, "Please select a mountpoint first"));
    EXPECT_FALSE(QFile::exists(SettingsPath())) << "nothing saved";
    EXPECT_FALSE(w->NtripClient->HasWorker());
}

TEST_F(NtripWindowTest, LogKeepsTheLastHundredLines) {
    TfrmNTRIPSettings* w = Create();
    std::vector<std::string> raised;
    w->OnLogMessage = [&](TfrmNTRIPSettings*, const std::string& t) { raised.push_back(t); };
    // With the start-up line these make 101 lines, one more than the log keeps, so exactly the
    // oldest one has to go.
    for (int i = 1; i <= 100; ++i) w->LogMessage("line " + std::to_string(i));
    const QStringList lines = w->LogLines();
    ASSERT_EQ(lines.size(), 100);
    // The first nine characters are the clock, "hh:mm:ss" and a space, so mid(9) is the bare
    // message.
    EXPECT_EQ(lines.front().mid(9), "line 1") << "the 101st line removed the start-up line";
    EXPECT_EQ(lines.back().mid(9), "line 100");
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d $").match(lines.back().left(9)).hasMatch());
    // The handler was set after the start-up line, so it counts these hundred. It is called for
    // each message, whether or not the log later drops a line.
    EXPECT_EQ(raised.size(), 100u);
    // The handler refers to the local vector, which is gone when the test body ends, while the
    // window can still log during tear-down.
    w->OnLogMessage = nullptr;
    w->chkShowLog->setChecked(false);
    // isHidden() reads the memo's own flag. isVisible() would be false in either case, because the
    // window around it has not been shown.
    EXPECT_TRUE(w->memoLog->isHidden());
}

TEST_F(NtripWindowTest, ProfilesStoredPrivatelyAndReadBack) {
    // The remembered profile does not exist in the list, so creation also has to cope with a name
    // it cannot find.
    StoreSettings("[NTRIP]\nLastProfile=gone@nowhere:1\n");
    TfrmNTRIPSettings* w = Create();
    w->edtServer->setText("caster.example");
    w->edtPort->setText("2101");
    w->edtUsername->setText("ali");
    w->edtPassword->setText("pw1");
    w->edtLatitude->setText("41.0");
    w->edtLongitude->setText("29.0");
    w->btnSaveProfile->click();
    EXPECT_TRUE(HasLog(w, "Profile saved: ali@caster.example:2101"));
    w->edtPassword->setText("pw2");
    w->btnSaveProfile->click();  // same name: replaced in place
    // With an empty user name the profile's name has no "user@" part: it becomes
    // other.example:2101, a second entry beside ali's.
    w->edtUsername->setText("");
    w->edtServer->setText("other.example");
    w->btnSaveProfile->click();
    const QString path = QString::fromStdString(w->ProfilesFileName);
    EXPECT_EQ(path, root_ + "/config/Norvik/NVS/profiles.txt");
    // Tab-separated fields, in order: name, server, port, user, password, latitude, longitude,
    // with CR LF at the end. The first line holds pw2 at its old place, and the empty user name
    // shows as two tabs in a row.
    EXPECT_EQ(ReadAll(path), QByteArray("ali@caster.example:2101\tcaster.example\t2101\tali\tpw2\t41.0\t29.0\r\n"
                                        "other.example:2101\tother.example\t2101\t\tpw2\t41.0\t29.0\r\n"));
    struct stat st{};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "profiles hold passwords";
    // "<New Profile>" and the two saved profiles; the repeated save added no third one.
    ASSERT_EQ(w->boxProfile->count(), 3);
    EXPECT_EQ(w->boxProfile->currentText(), "other.example:2101");

    // Choosing a profile fills the edits; the mount point stays.
    w->boxMountpoint->addItem("KEEP");
    w->boxProfile->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // test raises it itself. Without it the profile would be selected but not loaded.
    emit w->boxProfile->activated(1);
    EXPECT_EQ(w->edtServer->text(), "caster.example");
    EXPECT_EQ(w->edtUsername->text(), "ali");
    EXPECT_EQ(w->edtPassword->text(), "pw2");
    EXPECT_EQ(w->boxMountpoint->currentText(), "KEEP");
    // "<New Profile>" leaves the edits alone.
    w->boxProfile->setCurrentIndex(0);
    emit w->boxProfile->activated(0);
    EXPECT_EQ(w->edtServer->text(), "caster.example");

    // The chosen profile is remembered and selected (not loaded) on re-creation.
    w->boxProfile->setCurrentIndex(1);
    w->SaveSettings();
    Destroy();
    w = Create();
    EXPECT_EQ(w->boxProfile->currentText(), "ali@caster.example:2101");
    EXPECT_EQ(w->edtServer->text(), "caster.example") << "the settings, not the profile, fill the edits";
}

// One session from start to end: fetch the source table, connect, forward corrections, note the
// station, disconnect by hand. Later steps depend on the state left by earlier ones, so their
// order matters.
TEST_F(NtripWindowTest, SourceTableStatesCorrectionsAndBaseStation) {
    // The station note is also written to the Events log, which the test reads back, so its folder
    // has to exist before the stream arrives.
    ASSERT_TRUE(EnsureDataFolders());
    const std::string stream = TestStream();
    TestCaster caster(CasterScript(stream, StreamEnd::HoldOpen));
    TfrmNTRIPSettings* w = Create();
    // Started before the network work, so that its longest gap covers the fetch, the connection
    // and the disconnection.
    TickWatch ticks;
    PointAt(w, caster.Port(), QString());

    w->btnFetchSources->click();
    // The click returns while the fetch is still running. The button stays disabled until then,
    // which prevents a second fetch on top of the first.
    EXPECT_FALSE(w->btnFetchSources->isEnabled());
    EXPECT_TRUE(HasLog(w, "Fetching source table..."));
    ASSERT_TRUE(WaitFor([&] {
        // Both conditions are needed: the list can be filled before the fetch's connection is
        // down, and the connection below should start from the disconnected state.
        return HasLog(w, "Found 2 mount points") && w->windowTitle() == "Norvik NTRIP Client - Disconnected";
    }, 60000)) << "the fetch ends its connection";
    EXPECT_TRUE(w->btnFetchSources->isEnabled());
    ASSERT_EQ(w->boxMountpoint->count(), 2);
    EXPECT_EQ(w->boxMountpoint->itemText(0), "MNT");
    EXPECT_EQ(w->boxMountpoint->itemText(1), "OTHER");
    EXPECT_EQ(w->boxMountpoint->currentText(), "MNT");

    ReceiverPty receiver;
    w->SetGpsSerialPort(std::make_shared<SharedPort>(receiver.slave), "COM4");
    EXPECT_TRUE(HasLog(w, "Serial port handle connected"));
    EXPECT_EQ(w->boxOutputPort->itemText(0), "COM4 This Port (GPS)");
    w->SetVesselPosition(41.0, 29.0, 20.0);

    QStringList captions;
    // Connected after the fetch, so the captions of the fetch's own connection are not in the
    // list.
    QObject::connect(w, &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    w->btnConnect->click();
    EXPECT_EQ(w->btnConnect->text(), "Disconnect");
    std::string onPty;
    // Each poll drains the pty, so its buffer does not fill up and hold back the rest of the
    // stream.
    ASSERT_TRUE(WaitFor([&] {
        onPty += receiver.ReadMaster();
        return onPty.size() >= stream.size();
    }, 60000));
    EXPECT_EQ(onPty, stream) << "corrections reach the receiver's port unchanged";
    // The complete sequence is compared: a skipped state, a repeated caption or a wrong order
    // fails.
    EXPECT_EQ(captions.join('|'), (QStringList{"Norvik NTRIP Client - Connecting...", "Norvik NTRIP Client - Connected",
                                     "Norvik NTRIP Client - Receiving Data"}.join('|')));
    EXPECT_TRUE(w->WasReceiving);
    EXPECT_TRUE(HasLog(w, "Auto-connect enabled for next startup"));
    // The connection was made by the user, so AutoConnect and the mount point are saved for the
    // next start. The manual disconnect below sets AutoConnect back to 0.
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "AutoConnect", ""), "1");
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "MountPoint", ""), "MNT");

    // The station is noted once, in the log and as one Events log entry.
    const QStringList lines = w->LogLines();
    // The stream carries the station frame 1006 six times, yet one note is expected: a station
    // seen again at the same place is not logged again.
    const int baseLines = static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.mid(9).startsWith("Base #2001: ");
    }));
    EXPECT_EQ(baseLines, 1);
    EXPECT_EQ(w->LastBase().stationId, 2001);
    const BaseStationMemory base = w->LastBase();
    // The station lies near 29 N 41 E and the vessel was put at 41 N 29 E. Swapped coordinates, or
    // the vessel's position taken for the station's, would therefore fail.
    EXPECT_TRUE(base.latitude > 28 && base.latitude < 30 && base.longitude > 40 && base.longitude < 42);
    EXPECT_TRUE(HasLog(w, QString::fromStdString("Base #2001: " +
                                                 BaseStationPositionText(base.latitude, base.longitude, base.height))));
    const QByteArray events = ReadAll(QString::fromStdString(EventsLogPath()));
    EXPECT_EQ(events.count("NTRIP Base Station #2001: "), 1) << events.constData();

    // The counters refresh on the timer.
    ASSERT_TRUE(WaitFor([&] { return w->lblBytesReceivedValue->text() != "0"; }, 60000));
    const int64_t received = w->NtripClient->BytesReceived();
    EXPECT_EQ(w->lblBytesReceivedValue->text().remove(',').toLongLong(), received);
    // One step per 50 bytes: the bar runs from 0 to 99 and starts again after 5000 bytes.
    EXPECT_EQ(w->pbProgress->value(), static_cast<int>((received % 5000) / 50));
    EXPECT_GT(w->lblBytesSentValue->text().remove(',').toLongLong(), 0) << "GGA report sent";

    // A manual disconnect: no automatic connection at the next start-up.
    w->btnConnect->click();
    EXPECT_EQ(w->btnConnect->text(), "Connect");
    EXPECT_TRUE(HasLog(w, "Disconnecting (manual)..."));
    EXPECT_FALSE(w->NtripClient->HasWorker());
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "AutoConnect", ""), "0");
    QTest::qWait(50);
    EXPECT_GT(ticks.Ticks(), 20);
    // The longest gap between two ticks, in milliseconds. A blocking call in the window's code
    // would show up here, while the tick count above proves that the watch was running.
    EXPECT_LT(ticks.Longest(), 1000) << "the window stays responsive while connecting and disconnecting";
}

TEST_F(NtripWindowTest, OutputPortCarriesCorrectionsInsteadOfReceiverPort) {
    const std::string stream = TestStream();
    TestCaster caster(CasterScript(stream, StreamEnd::HoldOpen));
    // Made before the window, because creation fills the port list. A port that appears later is
    // listed after another FillOutputPortList().
    PtyPort radio(5);
    ASSERT_TRUE(radio.ok());
    TfrmNTRIPSettings* w = Create();
    const int item = w->boxOutputPort->findText("COM5");
    // findText() gives -1 for a missing entry and item 0 is the receiver's own port, so a
    // dedicated port has an index above 0.
    ASSERT_GT(item, 0) << "the serial ports are listed after the receiver's own";
    ReceiverPty receiver;
    w->SetGpsSerialPort(std::make_shared<SharedPort>(receiver.slave), "COM4");

    // Port and rate are chosen before the box is checked, because checking it opens the port at
    // once with the current choices.
    w->boxOutputPort->setCurrentIndex(item);
    w->boxOutputBaud->setCurrentIndex(1);
    w->chkOutputPort->setChecked(true);
    EXPECT_TRUE(HasLog(w, "Output port opened: COM5 @ 9600"));
    EXPECT_TRUE(w->OutputActive);
    // The corrections have one destination at a time: while a dedicated port is open, the client
    // must not write them to the receiver as well.
    EXPECT_FALSE(w->NtripClient->ForwardToGpsPort());
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "OutputEnabled", ""), "1");
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "OutputPort", ""), "COM5");

    PointAt(w, caster.Port());
    w->btnConnect->click();
    std::string onRadio;
    ASSERT_TRUE(WaitFor([&] {
        onRadio += radio.Read(0);
        return onRadio.size() >= stream.size();
    }, 60000));
    EXPECT_EQ(onRadio, stream) << "the output port gets every byte, in order";
    // Read after the radio has the whole stream, so bytes sent to the wrong port would already
    // have arrived.
    EXPECT_TRUE(receiver.ReadMaster().empty()) << "and the receiver's port none";

    // Switching the output off hands the corrections back to the receiver's port.
    w->chkOutputPort->setChecked(false);
    EXPECT_TRUE(HasLog(w, "Output port closed"));
    EXPECT_FALSE(w->OutputActive);
    EXPECT_TRUE(w->NtripClient->ForwardToGpsPort());
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "OutputEnabled", ""), "0");
    w->NtripClient->AutoReconnect = false;
    w->NtripClient->Disconnect();
}

TEST_F(NtripWindowTest, StoredOutputPortOpensAtCreation) {
    PtyPort radio(6);
    ASSERT_TRUE(radio.ok());
    // Two values that need handling on load: a port name in lower case, and a baud index past the
    // end of the list, which falls back to 115200.
    StoreSettings("[NTRIP]\nOutputPort=com6\nOutputBaud=9\nOutputEnabled=1\n");
    TfrmNTRIPSettings* w = Create();
    EXPECT_EQ(w->boxOutputPort->currentText(), "COM6") << "matched without regard to case";
    EXPECT_TRUE(w->chkOutputPort->isChecked());
    EXPECT_TRUE(w->OutputHandle.IsOpen());
    // The rate is asked of the terminal itself, so this checks what was set on the port and not
    // what the window shows.
    EXPECT_EQ(nvs::test::TerminalOutputRate(radio.slave()), 115200) << "a baud index beyond the list";
    // The check box's own handler opens it, then the load opens it once more: the first
    // handle is closed in between.
    const int first = IndexOfLog(w, "Output port opened: COM6 @ ");
    const int closed = IndexOfLog(w, "Output port closed");
    EXPECT_GE(first, 0);
    EXPECT_GT(closed, first);
    // Two openings are expected with a close between them. A change to the load order that opens
    // the port once has to change this count.
    EXPECT_EQ(w->LogLines().filter(" Output port opened: COM6 @ ").size(), 2);
    // The default "x" tells a missing key from a stored one: reading "0" proves that the check
    // box's handler wrote the settings during creation.
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "AutoConnect", "x"), "0") << "saved by the check box, before AutoConnect";
}

// The port has to be in the list and still fail to open, so it exists while the list is filled and
// is gone by the time the box is checked.
TEST_F(NtripWindowTest, OutputPortThatCannotOpenFallsBackToReceiverPort) {
    TfrmNTRIPSettings* w = Create();
    {
        PtyPort gone(7);  // listed, then unplugged
        w->FillOutputPortList();
    }
    const int item = w->boxOutputPort->findText("COM7");
    ASSERT_GT(item, 0);
    QFile::remove(root_ + "/config/Norvik/NVS/ports/COM7");
    // A link to a target that does not exist keeps the name COM7 in the folder but makes opening
    // it fail. The old entry is removed first, since a link cannot replace an existing name.
    ASSERT_TRUE(QFile::link(root_ + "/nowhere", root_ + "/config/Norvik/NVS/ports/COM7"));
    w->boxOutputPort->setCurrentIndex(item);
    w->chkOutputPort->setChecked(true);
    EXPECT_TRUE(HasLog(w, "Failed to open output port: COM7"));
    // The window unchecks the box itself and saves that, so the next start does not try the failed
    // port again.
    EXPECT_FALSE(w->chkOutputPort->isChecked());
    EXPECT_FALSE(w->OutputActive);
    EXPECT_TRUE(w->NtripClient->ForwardToGpsPort());
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "OutputEnabled", ""), "0");

    // Item 0: the receiver's own port.
    w->boxOutputPort->setCurrentIndex(0);
    w->chkOutputPort->setChecked(true);
    EXPECT_TRUE(HasLog(w, "Output enabled: Using GPS input port"));
    EXPECT_TRUE(w->OutputActive);
    // Item 0 counts as active output but opens no second port: the client goes on writing to the
    // receiver's port.
    EXPECT_TRUE(w->NtripClient->ForwardToGpsPort());
}

TEST_F(NtripWindowTest, ReshowsWhenReceivingConnectionIsLostOrSilent) {
    const std::string stream = TestStream();
    // First connection: the stream, then silence; second: the stream, then the caster hangs up.
    std::atomic<bool> release{false};
    // The script refers to the stream and the release flag, so both are declared before the caster
    // and outlive it. The index counts connections from 0, and the first one stays open but silent
    // until released.
    TestCaster caster([&](TestCaster& k, int fd, int index) {
        const std::string request = k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n" + stream);
        if (index == 0)
            while (!k.Stopping() && !release) k.Drain(fd, 20);
        else
            k.Drain(fd, 100);
    });
    TfrmNTRIPSettings* w = Create();
    // A short alarm keeps the test quick. The log line still says 30 seconds because its text does
    // not follow this value.
    w->SilenceAlarmMs = 600;
    // A minute until the next attempt, so a new connection does not hide the lost one while it is
    // being checked.
    w->NtripClient->ReconnectIntervalMs = 60000;
    PointAt(w, caster.Port());
    // The window shows itself again just when this is set; NotOpenedFromMenuStaysHidden runs the
    // drop without it.
    w->OpenedFromMenu = true;
    w->btnConnect->click();
    ASSERT_TRUE(WaitFor([&] { return w->WasReceiving; }, 60000));
    EXPECT_TRUE(w->isHidden());
    ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }, 60000)) << "silent for longer than the alarm";
    EXPECT_TRUE(HasLog(w, "No data received for 30 seconds - showing NTRIP settings"));
    w->hide();
    // The stream is still silent, so hiding the window does not end the alarm.
    ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }, 60000)) << "hidden again, it returns on the next tick";
    w->hide();

    // Ends the script's first loop, so the connection drops while WasReceiving is still set. That
    // combination is what the "Connection lost" message needs.
    release = true;  // the caster hangs up
    ASSERT_TRUE(WaitFor([&] { return HasLog(w, "Connection lost - showing NTRIP settings"); }, 60000));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->WasReceiving);
    EXPECT_TRUE(w->btnFetchSources->isEnabled());
    w->NtripClient->Disconnect();
}

TEST_F(NtripWindowTest, NotOpenedFromMenuStaysHidden) {
    const std::string stream = TestStream();
    TestCaster caster(CasterScript(stream, StreamEnd::Close));
    TfrmNTRIPSettings* w = Create();
    // Keeps the next connection a minute away; a new stream would set WasReceiving again after the
    // drop.
    w->NtripClient->ReconnectIntervalMs = 60000;
    PointAt(w, caster.Port());
    w->btnConnect->click();
    ASSERT_TRUE(WaitFor([&] { return w->WasReceiving; }, 60000));
    ASSERT_TRUE(WaitFor([&] { return !w->WasReceiving; }, 60000));
    // The update timer has run twice after the drop (where a silent stream shows the window).
    QSignalSpy updates(&w->tmrUpdate, &QTimer::timeout);
    // Two ticks, so that at least one full interval lies after the drop before the window is
    // checked for still being hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count() >= 2; }, 10000));
    EXPECT_TRUE(w->isHidden());
    EXPECT_FALSE(HasLog(w, "Connection lost - showing NTRIP settings"));
    w->NtripClient->Disconnect();
}

TEST_F(NtripWindowTest, CountersAreGroupedAndTheBarSweepsOncePer5000Bytes) {
    // 12345 bytes after the caster's answer: not RTCM, just a count.
    const std::string bytes(12345, '\x55');
    TestCaster caster(CasterScript(bytes, StreamEnd::HoldOpen));
    TfrmNTRIPSettings* w = Create();
    PointAt(w, caster.Port());
    w->btnConnect->click();
    ASSERT_TRUE(WaitFor([&] { return w->NtripClient->BytesReceived() == 12345; }, 60000));
    // A second wait, because the client's count is ahead of the label, which changes on the next
    // 500 ms tick.
    ASSERT_TRUE(WaitFor([&] { return w->lblBytesReceivedValue->text() == "12,345"; }, 60000))
        << w->lblBytesReceivedValue->text().toStdString();
    // 12345 % 5000 = 2345, and 2345 / 50 = 46 in whole numbers.
    EXPECT_EQ(w->pbProgress->value(), 46);
    w->NtripClient->AutoReconnect = false;
    w->NtripClient->Disconnect();
}

namespace {

// The log says a receiver port is connected only when there is one to write to.
TEST_F(NtripWindowTest, TheReceiverPortIsReportedConnectedOnlyWhenOpen) {
    TfrmNTRIPSettings* w = Create();
    std::vector<std::string> log;
    w->OnLogMessage = [&](TfrmNTRIPSettings*, const std::string& text) { log.push_back(text); };
    w->SetGpsSerialPort(nullptr, "");
    // A handle that exists but has no open descriptor. It has to be treated like the null handle
    // above, so testing the pointer alone is not enough.
    auto closed = std::make_shared<SharedPort>(-1);
    w->SetGpsSerialPort(closed, "");
    for (const std::string& line : log) EXPECT_EQ(line.find("Serial port handle connected"), std::string::npos) << line;
    ReceiverPty receiver;
    w->SetGpsSerialPort(std::make_shared<SharedPort>(receiver.slave), "COM9");
    // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("Serial port handle connected"), std::string::npos);
}

}  // namespace
