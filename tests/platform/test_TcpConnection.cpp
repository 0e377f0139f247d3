// The caster client's TCP connection on 127.0.0.1: the outcomes of Connect, a time-out that
// ends Receive, and the one cross-thread call, Shutdown, waking a worker blocked in Receive
// long before its time-out.
#include "platform/TcpConnection.h"
#include "support/Loopback.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using nvs::TcpConnection;
using Clock = std::chrono::steady_clock;

// A listening socket on 127.0.0.1 with a port of the system's choice.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() { fd = nvs::test::ListenOnLoopback(4, port); }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
    // -1 when no connection comes within 5 s: a test whose connect failed says so at once
    // instead of waiting here for ever.
    int Accept() {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return -1;
        return ::accept(fd, nullptr, nullptr);
    }
};

// Borrows a port the system has just handed out and frees it again, so a connection there is
// refused; a fixed number might be in use by another program.
int ClosedPort() {
    Listener l;
    const int port = l.port;
    ::close(l.fd);
    // Keeps the destructor from closing the same number a second time, when it could already stand
    // for another descriptor.
    l.fd = -1;
    return port;
}

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST(TcpConnection, ConnectOutcomes) {
    Listener open;
    struct Case {
        const char* name;
        std::string host;
        int port;
        bool shutDownFirst;
        TcpConnection::ConnectResult result;
    };
    // ClosedPort runs while the first listener still holds its port, so the two numbers cannot be
    // the same.
    const Case cases[] = {
        {"listening port", "127.0.0.1", open.port, false, TcpConnection::ConnectResult::Ok},
        {"host name of the loopback", "localhost", open.port, false, TcpConnection::ConnectResult::Ok},
        {"nobody listening", "127.0.0.1", ClosedPort(), false, TcpConnection::ConnectResult::ConnectFailed},
        {"empty host", "", open.port, false, TcpConnection::ConnectResult::ResolveFailed},
        {"name that does not resolve", "no-such-caster.invalid", open.port, false,
         TcpConnection::ConnectResult::ResolveFailed},
        {"shut down before connecting", "127.0.0.1", open.port, true, TcpConnection::ConnectResult::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpConnection connection;
        // No socket exists yet, so the object itself has to remember the request and make the
        // later Connect return Stopped.
        if (c.shutDownFirst) connection.Shutdown();
        const TcpConnection::ConnectResult result = connection.Connect(c.host, c.port, 2000);
        EXPECT_EQ(result, c.result);
        // EXPECT_EQ lets the test go on after a wrong outcome; without the second condition Accept
        // would wait out its 5 s for a connection that never came.
        if (c.result == TcpConnection::ConnectResult::Ok && result == c.result) {
            int peer = open.Accept();
            ASSERT_GE(peer, 0);
            EXPECT_EQ(connection.Send("GET / HTTP/1.0\r\n", 16), 16);
            char got[32] = {};
            // TCP may deliver the 16 bytes in pieces, and MSG_WAITALL collects them all. The
            // zeroed buffer is larger than that, so the text stays terminated for the comparison.
            EXPECT_EQ(::recv(peer, got, 16, MSG_WAITALL), 16);
            EXPECT_STREQ(got, "GET / HTTP/1.0\r\n");
            ::send(peer, "ICY 200 OK\r\n", 12, MSG_NOSIGNAL);
            char back[32] = {};
            EXPECT_EQ(connection.Receive(back, sizeof back), 12);
            ::close(peer);
            // 0 is kept for an orderly close by the peer; a time-out, a shutdown and a closed
            // connection give -1.
            EXPECT_EQ(connection.Receive(back, sizeof back), 0) << "closed by the peer";
        }
        // Also reached by the cases whose Connect failed, so Close has to cope with a connection
        // that never opened.
        connection.Close();
        EXPECT_FALSE(connection.IsOpen());
        char b[4];
        EXPECT_EQ(connection.Receive(b, sizeof b), -1) << "nothing to read once closed";
        EXPECT_EQ(connection.Send("x", 1), -1);
    }
}

TEST(TcpConnection, ReceiveTimeOutEndsTheWait) {
    Listener l;
    TcpConnection connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", l.port, 2000), TcpConnection::ConnectResult::Ok);
    int peer = l.Accept();
    ASSERT_GE(peer, 0);
    connection.SetTimeouts(200, 200);
    const auto start = Clock::now();
    char b[16];
    EXPECT_EQ(connection.Receive(b, sizeof b), -1);
    // The lower bound catches a Receive that fails at once, the upper one a limit that was not
    // applied; both leave slack around the 200 ms asked for.
    EXPECT_GE(MsSince(start), 150);
    EXPECT_LT(MsSince(start), 2000);
    ::close(peer);
}

TEST(TcpConnection, ShutdownFromAnotherThreadWakesABlockedReceive) {
    Listener l;
    TcpConnection connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", l.port, 2000), TcpConnection::ConnectResult::Ok);
    int peer = l.Accept();
    ASSERT_GE(peer, 0);
    connection.SetTimeouts(30000, 30000);  // the caster's silence limit
    // Starts at a value the test does not expect. It needs no atomic because it is read only after
    // join, unlike the thread id, which is read while the worker runs.
    ssize_t result = 1;
    std::atomic<pid_t> workerTid{0};
    std::thread worker([&] {
        // The /proc path needs the kernel's thread id, which std::thread does not give.
        workerTid = static_cast<pid_t>(::syscall(SYS_gettid));
        char b[16];
        result = connection.Receive(b, sizeof b);
    });
    // The kernel shows the worker asleep inside recvfrom: it really is blocked.
    const auto blockedSince = Clock::now();
    bool blocked = false;
    while (!blocked && MsSince(blockedSince) < 20000) {
        const pid_t tid = workerTid.load();
        if (tid != 0) {
            std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
            long number = -1;
            // The file starts with the number of the system call the thread is blocked in. For a
            // running thread it holds the word "running", so reading a number fails and the loop
            // tries again.
            blocked = (file >> number) && number == SYS_recvfrom;
        }
        if (!blocked) std::this_thread::yield();
    }
    ASSERT_TRUE(blocked) << "the worker reached the blocking receive";
    const auto asked = Clock::now();
    connection.Shutdown();
    worker.join();
    // Generous for a loaded machine, and far from the 30 s receive time-out it would wait.
    EXPECT_LT(MsSince(asked), 10000) << "not the 30 s time-out";
    EXPECT_EQ(result, -1) << "a shut-down connection reads as ended, not as closed by the peer";
    EXPECT_TRUE(connection.IsShutDown());
    EXPECT_TRUE(connection.IsOpen()) << "only the owning thread closes the descriptor";
    char b[4];
    EXPECT_EQ(connection.Receive(b, sizeof b), -1);
    EXPECT_EQ(connection.Send("x", 1), -1);
    // The worker has been joined, so no other thread can still be using the descriptor when it is
    // closed.
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    ::close(peer);
}

}  // namespace
