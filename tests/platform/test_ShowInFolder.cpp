// Showing an exported file in the desktop's file manager: a private session bus with a file
// manager service written in python (dbus-python) receives the ShowItems call.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include "platform/ShowInFolder.h"
#include "support/PtyPort.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// The answer is written under a .part name and renamed when complete, so a test that polls for the
// file can never read half of it. "ready" is printed only once the bus name is taken and the
// object is in place. One ShowItems call ends the loop, and with it the process.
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
    nvs::test::ChildProcess bus;
    ASSERT_TRUE(bus.Start("dbus-daemon", {"--session", "--nofork", "--print-address=1"}, false,
                          nvs::test::ChildProcess::Stream::Pipe, nvs::test::ChildProcess::Stream::Inherit));
    // --print-address=1 sends the address to descriptor 1, the piped standard output, as a line of
    // its own.
    const QByteArray address = bus.ReadLine(10000).trimmed();
    ASSERT_FALSE(address.isEmpty());
    const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Set before the file manager starts, because the child takes its bus address from the
    // environment it inherits.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // A destructor puts the variable back even when a failed ASSERT returns early. An empty old
    // value is treated as unset, so the variable is removed rather than left empty.
    struct Restore {
        QByteArray value;
        ~Restore() { value.isEmpty() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", value); }
    } restore{previous};

    const QString answer = dir + "/shown.txt";
    nvs::test::ChildProcess manager;
    ASSERT_TRUE(manager.Start("/usr/bin/python3", {"-c", kFileManager, answer}));
    ASSERT_EQ(manager.ReadLine(20000).trimmed(), "ready") << manager.TakeError().toStdString();

    // The space in the name makes the comparison cover how that character is written in the URI.
    const QString file = dir + "/survey 1.kmz";
    nvs::test::WriteAll(file, "x");
    nvs::ShowInFolder::AskFileManager(file);
    // The call is asynchronous: the event loop runs until the file manager has answered.
    ASSERT_TRUE(nvs::test::WaitFor([&] { return QFileInfo::exists(answer); }, 20000))
        << manager.TakeError().toStdString();
    EXPECT_EQ(QString::fromUtf8(nvs::test::ReadAll(answer)), QUrl::fromLocalFile(file).toString());
    EXPECT_TRUE(manager.WaitForExit(10000));
    bus.Stop(10000);
}

}  // namespace
