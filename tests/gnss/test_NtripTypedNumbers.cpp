// The caster's port and the typed position, each judged when finished: a refused value never
// reaches the connection or the GGA the caster is told; the value in force does.
#include "support/TypeInto.h"
#include "NtripWindowFixture.h"

#include <regex>

#include "support/PtyPort.h"

using namespace nvs;
using namespace nvs::test;

namespace {

using nvs::test::TypeAndEnter;

TEST_F(NtripWindowTest, RefusedPortAndPositionNeverReachTheCaster) {
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n");
        while (!k.Stopping()) {
            k.Drain(fd, 50);
            if (!TestCaster::SendAll(fd, FillerFrame(1074, 60))) break;
        }
    });
    TfrmNTRIPSettings* w = Create();
    w->show();
    PointAt(w, caster.Port());
    w->rbManual->click();
    TypeAndEnter(w->edtPort, QString::number(caster.Port()));
    TypeAndEnter(w->edtLatitude, QStringLiteral("41.5"));
    TypeAndEnter(w->edtLongitude, QStringLiteral("-29.25"));
    ASSERT_TRUE(MessageSink::RecordedTexts().isEmpty()) << MessageSink::RecordedTexts().join('\n').toStdString();

    struct Typed {
        QLineEdit* edit;
        const char* text;
        const char* fault;
    };
    const QString port = QString::number(caster.Port());
    const Typed typed[] = {
        {w->edtPort, "70000", "Port: 70000 is out of range; it takes a whole number from 1 to 65535."},
        {w->edtPort, "0", "Port: 0 is out of range; it takes a whole number from 1 to 65535."},
        {w->edtPort, "21,01", "Port: '21,01' is not a number"},
        {w->edtPort, "2101.5", "Port: 2101.5 is not a whole number"},
        {w->edtPort, "", "Port: the field is empty"},
        {w->edtLatitude, "91", "Latitude: 91 degrees is out of range; it takes a number from -90 to 90 degrees."},
        {w->edtLatitude, "41,5", "Latitude: '41,5' is not a number"},
        {w->edtLongitude, "-180.5", "Longitude: -180.5 degrees is out of range"},
        {w->edtLongitude, "west", "Longitude: 'west' is not a number"},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        MessageSink::ClearRecorded();
        const QString before = t.edit->text();
        TypeAndEnter(t.edit, QString::fromLatin1(t.text));
        EXPECT_EQ(t.edit->text(), before) << "the value in force is shown again";
        const QStringList said = MessageSink::RecordedTexts();
        EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
        if (!said.isEmpty()) EXPECT_TRUE(said[0].startsWith(QString::fromLatin1(t.fault))) << said[0].toStdString();
    }
    // The last refusals still stand in the fields' history; Connect takes what is in force.
    MessageSink::ClearRecorded();
    w->NtripClient->GGAInterval = 1;
    w->btnConnect->click();
    EXPECT_TRUE(MessageSink::RecordedTexts().isEmpty()) << MessageSink::RecordedTexts().join('\n').toStdString();
    EXPECT_TRUE(HasLog(w, QStringLiteral("Connecting to 127.0.0.1:%1/MNT").arg(port)))
        << w->LogLines().join('\n').toStdString();
    ASSERT_TRUE(WaitFor([&] { return GgaPositions(caster.Received()).size() >= 2; }, 60000)) << caster.Received();
    EXPECT_EQ(caster.Connections(), 1);
    for (const std::string& p : GgaPositions(caster.Received())) EXPECT_EQ(p, "4130.0000,N,02915.0000,W");
    w->NtripClient->AutoReconnect = false;
    w->NtripClient->Disconnect();

    // What is stored is what was in force.
    w->SaveSettings();
    const IniFile ini = OnDisk();
    EXPECT_EQ(ini.ReadString("NTRIP", "Port", ""), port.toStdString());
    EXPECT_EQ(ini.ReadString("NTRIP", "Latitude", ""), "41.5");
    EXPECT_EQ(ini.ReadString("NTRIP", "Longitude", ""), "-29.25");
}

// A value typed and not finished when Connect is pressed is finished by Connect: refused, it
// stops the connection, and nothing reaches the caster.
TEST_F(NtripWindowTest, ConnectFinishesATypedPortAndARefusedOneConnectsNothing) {
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n");
        while (!k.Stopping()) k.Drain(fd, 50);
    });
    TfrmNTRIPSettings* w = Create();
    PointAt(w, caster.Port());
    w->edtPort->setText(QStringLiteral("1e9"));  // typed, not yet finished
    MessageSink::ClearRecorded();
    w->btnConnect->click();
    ASSERT_EQ(MessageSink::RecordedTexts().size(), 1);
    EXPECT_TRUE(MessageSink::RecordedTexts()[0].startsWith("Port: 1e9 is out of range"))
        << MessageSink::RecordedTexts()[0].toStdString();
    EXPECT_FALSE(w->NtripClient->HasWorker()) << "nothing connects";
    EXPECT_EQ(w->edtPort->text(), "2101");
    QTest::qWait(100);
    EXPECT_EQ(caster.Connections(), 0);
}

// A position never stored holds no value: the fields show nothing, and Connect says once that
// there is no position to tell the caster, without a word from the fields themselves.
TEST_F(NtripWindowTest, APositionNeverStoredIsSaidMissingOnceAtConnect) {
    StoreSettings("[NTRIP]\nUseManualPosition=1\nLatitude=\nLongitude=\n");
    TfrmNTRIPSettings* w = Create();
    PointAt(w, 1);
    ASSERT_TRUE(w->rbManual->isChecked());
    EXPECT_EQ(w->edtLatitude->text(), QString());
    MessageSink::ClearRecorded();
    w->btnConnect->click();
    EXPECT_EQ(MessageSink::RecordedTexts(),
              QStringList{"Manual position refused: no position is typed: type the boat's latitude and longitude"});
    EXPECT_FALSE(w->NtripClient->HasWorker()) << "nothing connects";
}

}  // namespace
