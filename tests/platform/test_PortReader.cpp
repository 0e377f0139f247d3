// Ports read off the GUI thread: what two pseudo-terminals deliver comes to the GUI thread in
// the order it was written, across both ports, read by another thread; a hang-up is handed on
// as the loss of that port alone; after Stop nothing more is handed on.
#include <gtest/gtest.h>

#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/PortReader.h"
#include "support/PtyPort.h"
#include "support/RawPty.h"

namespace {

struct Seen {
    int port;
    std::string bytes;
    bool failed;
    std::thread::id handledOn;
};

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

TEST(PortReader, BothPortsInWritingOrderOnTheGuiThreadAHangUpAloneNothingAfterStop) {
    nvs::test::RawPty a, b;
    ASSERT_GE(a.slave, 0);
    ASSERT_GE(b.slave, 0);
    NonBlocking(a.slave);
    NonBlocking(b.slave);
    std::vector<Seen> seen;
    nvs::PortReader ra, rb;
    ASSERT_TRUE(ra.Start(a.slave, [&](const nvs::PortChunk& c) {
        seen.push_back({0, c.bytes, c.failed, std::this_thread::get_id()});
    }));
    ASSERT_TRUE(rb.Start(b.slave, [&](const nvs::PortChunk& c) {
        seen.push_back({1, c.bytes, c.failed, std::this_thread::get_id()});
    }));
    // Turns between the ports, each written only once the one before was handed on.
    for (int i = 0; i < 20; ++i) {
        const std::string line = "$LINE," + std::to_string(i) + "\r\n";
        const int master = i % 2 == 0 ? a.master : b.master;
        ASSERT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        const size_t before = seen.size();
        ASSERT_TRUE(nvs::test::WaitFor([&] { return seen.size() > before; }, 30000));
    }
    ASSERT_EQ(seen.size(), 20u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].port, static_cast<int>(i % 2));
        EXPECT_EQ(seen[i].bytes, "$LINE," + std::to_string(i) + "\r\n");
        EXPECT_EQ(seen[i].handledOn, std::this_thread::get_id()) << "handed on on the GUI thread";
    }
    // The hang-up of one port is handed on once, as its loss; the other port reads on.
    close(a.master);
    a.master = -1;
    ASSERT_TRUE(nvs::test::WaitFor([&] { return seen.size() > 20 && seen.back().failed; }, 30000));
    EXPECT_EQ(seen.size(), 21u);
    EXPECT_EQ(seen.back().port, 0);
    EXPECT_TRUE(seen.back().bytes.empty());
    const std::string more = "$MORE\r\n";
    ASSERT_EQ(write(b.master, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return seen.back().bytes == more; }, 30000));
    // Stopped: what arrives after, and what was read but not yet handed on, never comes.
    const size_t count = seen.size();
    ASSERT_EQ(write(b.master, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    rb.Stop();
    ASSERT_EQ(write(b.master, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    QTest::qWait(200);
    EXPECT_EQ(seen.size(), count);
    ra.Stop();
}

}  // namespace
