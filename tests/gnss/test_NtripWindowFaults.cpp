// The NTRIP window's duties towards the surveyor: corrections the output port cannot take
// are not lost silently (the window and the day's Events log say so once, with the number
// of bytes), and a settings file that comes to hold the caster password becomes private.
#include <poll.h>
#include <sys/stat.h>

#include "NtripWindowFixture.h"
#include "support/PtyPort.h"

namespace nvs::test {
namespace {

TEST_F(NtripWindowTest, CorrectionsDroppedByTheOutputPortAreReportedOnceWithTheCount) {
    // A caster that sends 3 MB at once: far more than the port's queue holds while nobody
    // reads the radio's side of the line.
    const std::string block(64 * 1024, 'x');  // no RTCM preamble: nothing for the base-station scan
    TestCaster caster([&](TestCaster& k, int fd, int) {
        const std::string request = k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n");
        for (int i = 0; i < 48 && !k.Stopping(); ++i) TestCaster::SendAll(fd, block);
        while (!k.Stopping()) k.Drain(fd, 50);
    });
    PtyPort radio(6);
    ASSERT_TRUE(radio.ok());
    ASSERT_TRUE(EnsureDataFolders());  // as start-up makes them: the day's log folder
    TfrmNTRIPSettings* w = Create();
    const int item = w->boxOutputPort->findText("COM6");
    ASSERT_GT(item, 0);
    w->boxOutputPort->setCurrentIndex(item);
    w->chkOutputPort->setChecked(true);
    ASSERT_TRUE(w->OutputHandle.IsOpen());

    PointAt(w, caster.Port());
    w->btnConnect->click();
    const QString prefix = QStringLiteral(" Correction output port cannot keep up: ");
    ASSERT_TRUE(WaitFor([&] { return w->NtripClient->BytesReceived() >= 48 * 64 * 1024; }, 60000));
    ASSERT_TRUE(WaitFor([&] { return !w->LogLines().filter(prefix).isEmpty(); }, 60000));
    const QStringList reported = w->LogLines().filter(prefix);
    EXPECT_EQ(reported.size(), 1) << "once, not once per block";
    // The count is the number of bytes the port has dropped when the loss began.
    const QString line = reported[0];
    const QString count = line.mid(line.indexOf(prefix) + prefix.size()).section(' ', 0, 0);
    bool number = false;
    const qulonglong first = count.toULongLong(&number);
    ASSERT_TRUE(number) << line.toStdString();
    EXPECT_GT(first, 0u);
    EXPECT_TRUE(line.endsWith(" bytes of corrections dropped")) << line.toStdString();
    EXPECT_GE(w->OutputHandle.BytesDropped(), first);
    const QByteArray events = ReadAll(QString::fromStdString(EventsLogPath()));
    EXPECT_TRUE(events.contains(("Correction output port cannot keep up: " + count + " bytes of corrections dropped").toUtf8()))
        << events.toStdString();

    // Closing the port tells the whole loss once more when more went since: what it had
    // dropped, and what was still queued and so never reaches the radio.
    w->chkOutputPort->setChecked(false);
    const qulonglong total = w->OutputHandle.BytesDropped();
    const QStringList after = w->LogLines().filter(prefix);
    // 3 MB against a queue of 1 MB and a line nobody reads: the loss went on after it began.
    ASSERT_GT(total, first);
    ASSERT_EQ(after.size(), 2);
    EXPECT_TRUE(after[1].contains(QString::number(total) + " bytes")) << after[1].toStdString();
    w->NtripClient->AutoReconnect = false;
    w->NtripClient->Disconnect();
}

TEST_F(NtripWindowTest, DisconnectReturnsAtOnceWhileTheWorkerIsStuck) {
    // The receiver's port stops taking bytes (nobody reads its other side), so the worker
    // sticks in a write it cannot leave; Disconnect must not wait for it.
    const std::string block(16 * 1024, 'x');
    TestCaster caster([&](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n");
        for (int i = 0; i < 64 && !k.Stopping(); ++i) TestCaster::SendAll(fd, block);
        while (!k.Stopping()) k.Drain(fd, 50);
    });
    ReceiverPty receiver;
    TfrmNTRIPSettings* w = Create();
    w->SetGpsSerialPort(std::make_shared<SharedPort>(receiver.slave), "COM4");
    PointAt(w, caster.Port());
    w->btnConnect->click();
    const auto full = [&] {
        pollfd p{receiver.slave, POLLOUT, 0};
        return ::poll(&p, 1, 0) == 0;
    };
    // Full for a while, not for a moment: while the terminal layer moves bytes along, the port
    // can take a few more between two looks even though nobody reads it.
    QElapsedTimer fullFor;
    const auto stuck = [&] {
        if (!full()) {
            fullFor.invalidate();
            return false;
        }
        if (!fullFor.isValid()) fullFor.start();
        return fullFor.elapsed() >= 200;
    };
    ASSERT_TRUE(WaitFor(stuck, 20000)) << "the receiver's port fills up";

    QElapsedTimer clock;
    clock.start();
    w->NtripClient->AutoReconnect = false;
    w->NtripClient->Disconnect();
    // Bound: a worker waited for would hold this for as long as the port stays full (for
    // good); 5 s is generous for a loaded machine.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(w->NtripClient->HasWorker());
    EXPECT_FALSE(w->NtripClient->Connected());
    const int linesAtDisconnect = w->LogLines().size();
    ASSERT_GE(w->NtripClient->WorkersEnding(), 1) << "still writing when Disconnect returned";

    // The port drains: the worker ends by itself and is freed, and nothing it did after
    // Disconnect reaches the window.
    ASSERT_TRUE(WaitFor([&] {
        receiver.ReadMaster();
        return w->NtripClient->WorkersEnding() == 0;
    }, 10000));
    EXPECT_EQ(w->LogLines().size(), linesAtDisconnect);
    EXPECT_FALSE(w->NtripClient->Connected());
}

TEST_F(NtripWindowTest, ExistingSettingsFileBecomesPrivateWhenItGetsThePassword) {
    StoreSettings("[NTRIP]\nServer=caster.example\n");
    const QByteArray path = SettingsPath().toUtf8();
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    TfrmNTRIPSettings* w = Create();
    struct stat st {};
    // Saved without a password: the file keeps the mode it had.
    w->chkOutputPort->setChecked(true);
    ASSERT_EQ(OnDisk().ReadString("NTRIP", "OutputEnabled", ""), "1");
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The password typed and saved: nobody else may read the file any more.
    w->edtPassword->setText(QStringLiteral("s3cret"));
    w->chkOutputPort->setChecked(false);
    ASSERT_EQ(OnDisk().ReadString("NTRIP", "Password", ""), "s3cret");
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace nvs::test
