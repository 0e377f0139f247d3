// Showing an exported file in the desktop's file manager: a private session bus with a file
// manager service written in python (dbus-python) receives the ShowItems call.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "platform/ShowInFolder.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

const char* kFileManager = R"PY(
import sys, dbus, dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName('org.freedesktop.FileManager1', bus)
loop = GLib.MainLoop()
class FileManager(dbus.service.Object):
    @dbus.service.method('org.freedesktop.FileManager1', in_signature='ass', out_signature='')
    def ShowItems(self, uris, startup):
        with open(sys.argv[1] + '.part', 'w') as f:
            f.write('\n'.join(uris))
        import os
        os.rename(sys.argv[1] + '.part', sys.argv[1])
        loop.quit()
FileManager(bus, '/org/freedesktop/FileManager1')
print('ready', flush=True)
loop.run()
)PY";

TEST(ShowInFolder, AsksTheFileManagerOverDBus) {
    const QString dir = nvs::test::MakeTempDir("showfolder");
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted(10000));
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    struct Restore {
        QByteArray value;
        ~Restore() { value.isEmpty() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", value); }
    } restore{previous};

    const QString answer = dir + "/shown.txt";
    QProcess manager;
    manager.start("/usr/bin/python3", {"-c", kFileManager, answer});
    ASSERT_TRUE(manager.waitForStarted(10000));
    ASSERT_TRUE(manager.waitForReadyRead(20000)) << manager.readAllStandardError().toStdString();
    ASSERT_EQ(manager.readLine().trimmed(), "ready");

    const QString file = dir + "/survey 1.kmz";
    nvs::test::WriteAll(file, "x");
    nvs::ShowInFolder::AskFileManager(file);
    // The call is asynchronous: the event loop runs until the file manager has answered.
    ASSERT_TRUE(nvs::test::WaitFor([&] { return QFileInfo::exists(answer); }, 20000))
        << manager.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(nvs::test::ReadAll(answer)), QUrl::fromLocalFile(file).toString());
    EXPECT_TRUE(manager.waitForFinished(10000));
    bus.terminate();
    bus.waitForFinished(10000);
}

}  // namespace
