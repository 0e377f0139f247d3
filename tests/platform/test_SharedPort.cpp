#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/SharedPort.h"

namespace {

// A writer thread hammering the port while the owner revokes and closes it: after Revoke
// returns, no write may reach the descriptor (which the kernel could hand out again).
TEST(SharedPort, RevokeStopsWritesBeforeClose) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    auto port = std::make_shared<nvs::SharedPort>(slave);
    std::atomic<bool> stop{false};
    std::atomic<long> afterRevoke{0};
    std::atomic<bool> revoked{false};
    std::thread writer([&] {
        while (!stop) {
            // Only a write that began after Revoke returned must fail.
            const bool wasRevoked = revoked;
            const ssize_t n = port->Write("x", 1);
            if (wasRevoked && n > 0) ++afterRevoke;
        }
    });
    char buf[256];
    for (int i = 0; i < 50; ++i) (void)::read(master, buf, sizeof buf);
    port->Revoke();
    revoked = true;
    ::close(slave);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    writer.join();
    EXPECT_EQ(afterRevoke.load(), 0);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(port->Write("y", 1), -1);
    ::close(master);
}

}  // namespace
