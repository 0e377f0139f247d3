// The hand-off of what the port-reading thread read, from the GUI thread's side: whatever a
// handler does (a throw too), the other ports' lines go on and those queued behind it follow;
// a line is handed on once the reading thread has looked beyond it, even when nothing else
// arrives; each port holds a bounded amount, so one port
// that floods neither swells the program nor holds the others' lines behind its own; lines are
// handed on in the order they arrived across ports; timers run between slices of a backlog;
// and Stop returns only once the reading thread has let go of the descriptor.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <linux/net_tstamp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageSink.h"
#include "platform/PortReader.h"
#include "platform/UdpSocket.h"
#include "support/PtyPort.h"
#include "support/RawPty.h"
#include "support/ThreadWaits.h"

namespace {

using nvs::test::WaitOffTheGuiThread;

using nvs::PortChunk;
using nvs::PortReader;

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        return false;
    }
    return true;
}

// What the handlers saw, as "A0", "B3": port letter and the line's text after the letter.
struct Log {
    std::vector<std::string> lines;
    int Count(char port) const {
        int n = 0;
        for (const std::string& l : lines) n += l[0] == port;
        return n;
    }
};

// A line per piece (the reader cuts pieces at line ends); "$A,7\r\n" is logged as "A7".
std::string Named(const PortChunk& c) {
    std::string s = c.bytes;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s.size() > 3 ? s.substr(1, 1) + s.substr(3) : s;
}

// Holds the reading thread just before its next look while `hold` is set, as a thread that lost
// its processor there would be; `held` tells that it waits there. Let go when it ends.
class ReadingThreadHold {
public:
    ReadingThreadHold() {
        PortReader::SetBeforeLookForTests([this] {
            if (!hold) return;
            held = true;
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            held = false;
        });
    }
    ~ReadingThreadHold() {
        hold = false;
        PortReader::SetBeforeLookForTests(nullptr);
    }
    std::atomic<bool> hold{false}, held{false};
};

// What the system says the port-reading thread is doing: the system call it sits in and its
// arguments, "running" when it is in none; empty when there is no such thread.
QList<QByteArray> ReaderSystemCall() {
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "port-reader") continue;
        QFile call(tasks.filePath(task + QStringLiteral("/syscall")));
        if (!call.open(QIODevice::ReadOnly)) return {};
        return call.readAll().trimmed().split(' ');
    }
    return {};
}

// True while the port-reading thread sleeps in its wait for the ports (a poll without a time
// limit): it has looked at every port since it last read, and found nothing.
bool ReaderAsleep() {
    const QList<QByteArray> f = ReaderSystemCall();
    if (f.size() < 4) return false;
    const long call = f[0].toLong();
    if (call == SYS_poll) return static_cast<int>(f[3].toULongLong(nullptr, 16)) == -1;  // no timeout
    if (call == SYS_ppoll) return f[3].toULongLong(nullptr, 16) == 0;     // no timeout
    return false;
}

struct Ports {
    nvs::test::RawPty a, b;
    PortReader ra, rb;
    Log log;
    std::function<void(const PortChunk&)> onA, onB;
    bool Start() {
        if (a.slave < 0 || b.slave < 0) return false;
        NonBlocking(a.slave);
        NonBlocking(b.slave);
        return ra.Start(a.slave,
                        [this](const PortChunk& c) {
                            if (c.failed) return;
                            log.lines.push_back(Named(c));
                            if (onA) onA(c);
                        }) &&
               rb.Start(b.slave, [this](const PortChunk& c) {
                   if (c.failed) return;
                   log.lines.push_back(Named(c));
                   if (onB) onB(c);
               });
    }
    static std::string Line(char port, int n) { return std::string("$") + port + "," + std::to_string(n) + "\r\n"; }
};

// What a handler of port A does with its first line, and what must be handed on around it.
struct HandlerCase {
    const char* name;
    std::function<void(Ports&)> onFirstA;
    std::vector<std::string> expected;  // in this order, after the lines written later too
    // Lines read, in this order, behind the first before anything is handed on: they wait
    // behind the handler's first line in the same hand-off.
    std::vector<std::pair<char, int>> queuedBehind = {};
};

TEST(PortReaderHandOff, GoesOnWhateverAHandlerDoes) {
    nvs::MessageSink::ClearRecorded();
    const HandlerCase cases[] = {
        // A modal box reached from a handler: the other port's lines are handed on inside its
        // loop; the port whose handler waits keeps its lines until it returns, in order.
        {"runs a nested event loop",
         [](Ports& p) {
             QEventLoop loop;
             p.onB = [&loop, &p](const PortChunk&) {
                 if (p.log.Count('B') == 3) loop.quit();
             };
             QTimer::singleShot(20000, &loop, &QEventLoop::quit);
             EXPECT_TRUE(WriteAll(p.b.master, Ports::Line('B', 0) + Ports::Line('B', 1) + Ports::Line('B', 2)));
             EXPECT_TRUE(WriteAll(p.a.master, Ports::Line('A', 1)));
             loop.exec();
             p.onB = nullptr;
         },
         {"A0", "B0", "B1", "B2", "A1", "A2", "B3"}},
        {"stops its own port", [](Ports& p) { p.ra.Stop(); }, {"A0", "B3"}},
        {"stops the other port", [](Ports& p) { p.rb.Stop(); }, {"A0", "A2"}},
        // Caught by the event loop's handler and shown; the hand-off goes on.
        // Caught by the event loop's handler and shown; the lines queued behind it are handed
        // on without waiting for more input.
        {"throws",
         [](Ports&) { throw std::runtime_error("handler failed"); },
         {"A0", "B0", "A1", "A2", "B3"},
         {{'B', 0}, {'A', 1}}},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ports p;
        ASSERT_TRUE(p.Start());
        bool first = true;
        p.onA = [&](const PortChunk&) {
            if (!std::exchange(first, false)) return;
            c.onFirstA(p);
        };
        ASSERT_TRUE(WriteAll(p.a.master, Ports::Line('A', 0)));
        if (!c.queuedBehind.empty()) {
            // Each read before the next is written, so their order is known; then the reading
            // thread has looked at every port again and sleeps: nothing more is on its way.
            std::size_t readA = 1, readB = 0;
            ASSERT_TRUE(WaitOffTheGuiThread([&] { return p.ra.Queued() == readA; }));
            for (const auto& [port, n] : c.queuedBehind) {
                const bool toA = port == 'A';
                ASSERT_TRUE(WriteAll(toA ? p.a.master : p.b.master, Ports::Line(port, n)));
                const std::size_t want = toA ? ++readA : ++readB;
                ASSERT_TRUE(WaitOffTheGuiThread([&] { return (toA ? p.ra : p.rb).Queued() == want; }));
            }
            ASSERT_TRUE(WaitOffTheGuiThread(ReaderAsleep));
        }
        ASSERT_TRUE(nvs::test::WaitFor([&] { return !first && p.log.lines.size() >= 1; }, 30000));
        // The handler has returned: what came before or inside it is handed on with nothing
        // more arriving.
        const auto written = std::count_if(c.expected.begin(), c.expected.end(),
                                           [](const std::string& s) { return s != "A2" && s != "B3"; });
        EXPECT_TRUE(nvs::test::WaitFor([&] { return static_cast<long>(p.log.lines.size()) >= written; }, 30000))
            << "lines waiting behind the handler's first were not handed on";
        // Later lines of both ports still come, each once the one before was handed on.
        int wantA = 0, wantB = 0;
        for (const std::string& s : c.expected) (s[0] == 'A' ? wantA : wantB) += 1;
        ASSERT_TRUE(WriteAll(p.a.master, Ports::Line('A', 2)));
        if (p.ra.Reading()) EXPECT_TRUE(nvs::test::WaitFor([&] { return p.log.Count('A') >= wantA; }, 30000));
        ASSERT_TRUE(WriteAll(p.b.master, Ports::Line('B', 3)));
        if (p.rb.Reading()) EXPECT_TRUE(nvs::test::WaitFor([&] { return p.log.Count('B') >= wantB; }, 30000));
        // Nothing of a stopped port comes late.
        if (!p.ra.Reading() || !p.rb.Reading()) QTest::qWait(200);
        EXPECT_EQ(p.log.lines, c.expected);
    }
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{QStringLiteral("handler failed")})
        << "the exception is shown once";
}

// A line that arrived after the reading thread's last look waits for its next look, and that
// look hands it on even when it finds nothing new. The reading thread is held just before a
// look (as a thread that lost its processor there would be) while line B is read; the GUI
// thread then hands on A, whose handler takes the whole slice, and the slice ends with B
// beyond the horizon. Once the thread is let go, its look finds nothing new: B must come all
// the same, not wait until some port receives something else.
TEST(PortReaderHandOff, ALineIsHandedOnOnceTheReadingThreadHasLookedBeyondIt) {
    ReadingThreadHold reading;
    std::atomic<bool>& hold = reading.hold;
    std::atomic<bool>& held = reading.held;
    Ports p;
    ASSERT_TRUE(p.Start());
    // A is read, and the thread has looked again and found nothing: A is within the horizon.
    // The GUI thread runs no event meanwhile.
    ASSERT_TRUE(WriteAll(p.a.master, Ports::Line('A', 0)));
    ASSERT_TRUE(WaitOffTheGuiThread([&] { return p.ra.Queued() == 1; }));
    ASSERT_TRUE(WaitOffTheGuiThread(ReaderAsleep));
    // B is read, and the thread is held before its next look: B lies beyond the horizon.
    hold = true;
    ASSERT_TRUE(WriteAll(p.b.master, Ports::Line('B', 1)));
    ASSERT_TRUE(WaitOffTheGuiThread([&] { return p.rb.Queued() == 1 && held; }));
    // A's handler outlasts the hand-off's slice.
    p.onA = [](const PortChunk&) {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 30) {
        }
    };
    ASSERT_TRUE(nvs::test::WaitFor([&] { return p.log.Count('A') == 1; }, 30000));
    EXPECT_EQ(p.log.Count('B'), 0) << "handed on before the reading thread looked beyond it";
    // Let go: the look finds nothing new, and B is handed on.
    hold = false;
    EXPECT_TRUE(nvs::test::WaitFor([&] { return p.log.Count('B') == 1; }, 20000)) << "B was held back";
    EXPECT_EQ(p.log.lines, (std::vector<std::string>{"A0", "B1"}));
}

// True once the system stamps the datagrams it receives. It begins that a moment after the
// first socket asks, from a worker of its own, which a busy machine runs late: a datagram
// received before then has no stamp, and the order of such datagrams across sockets, read a
// socket's backlog at a time, is known to no one.
bool SystemStampsDatagrams() {
    nvs::UdpSocket probe, sender;
    sockaddr_in to{};
    if (!probe.Open() || !probe.BindLoopbackAnyPort() || !sender.Open() ||
        !nvs::UdpSocket::Resolve("127.0.0.1", probe.LocalPort(), to))
        return false;
    const int stamps = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
    if (::setsockopt(probe.Descriptor(), SOL_SOCKET, SO_TIMESTAMPING, &stamps, sizeof stamps) != 0) return false;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (!sender.SendTo(to, "?")) return false;
        pollfd p{probe.Descriptor(), POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        char byte = 0;
        iovec part{&byte, 1};
        alignas(cmsghdr) char control[256];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(probe.Descriptor(), &message, MSG_DONTWAIT) < 0) continue;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPING) continue;
            timespec at[3] = {};
            std::memcpy(at, CMSG_DATA(c), std::min<std::size_t>(sizeof at, c->cmsg_len - CMSG_LEN(0)));
            if (at[0].tv_sec != 0 || at[0].tv_nsec != 0) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Two datagram sockets whose datagrams, written in turns, wait together in the sockets while
// the reading thread is held before its look: it then reads one socket's whole backlog before
// the other's. The system stamps each datagram as it arrives, and the lines are handed on in
// that order, not a socket's whole backlog before the other's. Each datagram is sent only once
// the one before it is in its socket (the system stamps a datagram a moment before it gets
// there, later still on a busy machine: one that is not there yet when the reading thread looks
// cannot be ordered by anyone).
TEST(PortReaderHandOff, DatagramsOfTwoPortsInTheOrderTheyArrived) {
    ReadingThreadHold reading;
    std::atomic<bool>& hold = reading.hold;
    std::atomic<bool>& held = reading.held;
    nvs::UdpSocket a, b, sender;
    ASSERT_TRUE(a.Open() && a.BindLoopbackAnyPort() && b.Open() && b.BindLoopbackAnyPort() && sender.Open());
    sockaddr_in toA{}, toB{};
    ASSERT_TRUE(nvs::UdpSocket::Resolve("127.0.0.1", a.LocalPort(), toA));
    ASSERT_TRUE(nvs::UdpSocket::Resolve("127.0.0.1", b.LocalPort(), toB));
    std::vector<std::string> handed;
    PortReader ra, rb;
    ASSERT_TRUE(ra.Start(a.Descriptor(), [&](const PortChunk& c) { handed.push_back("A" + c.bytes); }, 64));
    ASSERT_TRUE(rb.Start(b.Descriptor(), [&](const PortChunk& c) { handed.push_back("B" + c.bytes); }, 64));
    ASSERT_TRUE(SystemStampsDatagrams()) << "the system does not stamp the datagrams it receives";
    // One round first, so both sockets are read as they will be for the rest.
    ASSERT_TRUE(sender.SendTo(toA, "-") && sender.SendTo(toB, "-"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return handed.size() == 2; }));
    handed.clear();
    // Told each time a datagram gets into either socket (edge-triggered: once per datagram).
    const int arrivals = ::epoll_create1(EPOLL_CLOEXEC);
    ASSERT_GE(arrivals, 0);
    struct CloseArrivals {
        int fd;
        ~CloseArrivals() { ::close(fd); }
    } closeArrivals{arrivals};
    for (const int fd : {a.Descriptor(), b.Descriptor()}) {
        epoll_event e{};
        e.events = EPOLLIN | EPOLLET;
        e.data.fd = fd;
        ASSERT_EQ(::epoll_ctl(arrivals, EPOLL_CTL_ADD, fd, &e), 0);
    }
    const auto arrived = [&](int fd) {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            epoll_event e{};
            const int n = ::epoll_wait(arrivals, &e, 1, 100);
            if (n == 1 && e.data.fd == fd) return true;
        }
        return false;
    };
    std::vector<std::string> sent;
    for (int round = 0; round < 10; ++round) {
        // Nothing runs on the GUI thread meanwhile. The first datagram wakes the reading thread,
        // which reads it and is held before its next look; the rest wait in the sockets.
        hold = true;
        for (int i = 0; i < 60; ++i) {
            const bool toFirst = (i + round) % 2 == 0;
            const std::string text = std::to_string(round * 100 + i);
            ASSERT_TRUE(sender.SendTo(toFirst ? toA : toB, text));
            sent.push_back((toFirst ? "A" : "B") + text);
            const int fd = toFirst ? a.Descriptor() : b.Descriptor();
            if (i == 0) {
                ASSERT_TRUE(WaitOffTheGuiThread([&] {
                    pollfd p{fd, POLLIN, 0};
                    return held && ((toFirst ? ra : rb).Queued() == 1 || ::poll(&p, 1, 0) == 1);
                })) << "the first datagram of round " << round << " was not read";
                // What told of datagrams before this one is dropped: each later one tells once.
                epoll_event e{};
                while (::epoll_wait(arrivals, &e, 1, 0) > 0) {
                }
            } else {
                ASSERT_TRUE(arrived(fd)) << "datagram " << text << " did not arrive";
            }
        }
        hold = false;
        ASSERT_TRUE(nvs::test::WaitFor([&] { return handed.size() >= sent.size(); }));
    }
    ASSERT_EQ(handed.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        if (handed[i] == sent[i]) continue;
        ADD_FAILURE() << "handed on as number " << i << ": " << handed[i] << ", sent as that: " << sent[i]
                      << (i + 1 < sent.size() ? ", then " + handed[i + 1] + " / " + sent[i + 1] : "");
        break;
    }
}

// Two terminals whose lines wait together, read but not yet handed on, while the GUI thread is
// busy: each line is written only once the one before it has been read, so the order they
// arrived in is known. They are handed on in that order, turn by turn, not one terminal's
// whole backlog before the other's.
TEST(PortReaderHandOff, LinesOfTwoTerminalsWaitingTogetherInTheOrderTheyArrived) {
    Ports ports;
    ASSERT_TRUE(ports.Start());
    // Nothing runs on the GUI thread meanwhile: no event is processed until all are read. A
    // line is read once the reader holds one more piece of its terminal (the bytes written to
    // a terminal reach its other side a moment later, so the terminal's count cannot tell).
    const auto readIn = [](const PortReader& reader, std::size_t pieces) {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (reader.Queued() >= pieces) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    std::vector<std::string> sent;
    std::size_t writtenA = 0, writtenB = 0;
    for (int i = 0; i < 12; ++i) {
        const bool toA = i % 3 != 1;  // A, B, A, A, B, A, ...: turns of both lengths
        const char port = toA ? 'A' : 'B';
        ASSERT_TRUE(WriteAll(toA ? ports.a.master : ports.b.master, Ports::Line(port, i)));
        ASSERT_TRUE(readIn(toA ? ports.ra : ports.rb, toA ? ++writtenA : ++writtenB)) << "line " << i << " was not read";
        sent.push_back(std::string(1, port) + std::to_string(i));
    }
    ASSERT_TRUE(nvs::test::WaitFor([&] { return ports.log.lines.size() >= sent.size(); }, 30000));
    EXPECT_EQ(ports.log.lines, sent);
}

// A port that floods while the GUI thread cannot hand anything on is read up to its bound and
// then left to the system, which holds the writer back; the program does not swell. Once the
// GUI thread is free, a line another port received meanwhile is handed on after at most the
// flooding port's bound and what the system held, not after everything it sent; and nothing of
// the flood is lost or out of order.
TEST(PortReaderHandOff, AFloodingPortIsHeldAtItsBoundAndDoesNotHoldTheOthers) {
    nvs::test::RawPty a, b;
    ASSERT_GE(a.slave, 0);
    ASSERT_GE(b.slave, 0);
    NonBlocking(a.slave);
    NonBlocking(b.slave);
    constexpr int kLines = 40000;  // about 2 MB
    std::string flood;
    for (int i = 0; i < kLines; ++i) flood += "$FLOOD," + std::to_string(i) + ",0123456789012345678901234567890123456789\r\n";
    size_t handedA = 0, aBeforeB = 0;
    bool bSeen = false;
    std::string gotA;
    PortReader ra, rb;
    ASSERT_TRUE(ra.Start(a.slave, [&](const PortChunk& c) {
        gotA += c.bytes;
        handedA += c.bytes.size();
    }));
    ASSERT_TRUE(rb.Start(b.slave, [&](const PortChunk& c) {
        if (c.bytes.find("$OWN") != std::string::npos && !bSeen) {
            bSeen = true;
            aBeforeB = handedA;
        }
    }));
    std::atomic<size_t> written{0};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        size_t at = 0;
        while (at < flood.size()) {
            const ssize_t n = ::write(a.master, flood.data() + at, std::min<size_t>(4096, flood.size() - at));
            if (n > 0) {
                at += static_cast<size_t>(n);
                written = at;
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                pollfd p{a.master, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        done = true;
    });
    // The GUI thread is busy: no event runs. Waits until the writer is held back (the system
    // holds what the reader stopped taking: nothing more goes in for a while), or the whole
    // flood was taken.
    const QDeadlineTimer deadline(60000);
    size_t heldAt = 0;
    QElapsedTimer still;
    still.start();
    while (!done && !deadline.hasExpired()) {
        if (written != heldAt) {
            heldAt = written;
            still.restart();
        }
        int waiting = 0;
        if (still.elapsed() > 500 && ::ioctl(a.slave, FIONREAD, &waiting) == 0 && waiting > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(done) << "the whole flood was read while nothing was handed on";
    EXPECT_LT(heldAt, flood.size() / 4) << "taken in while nothing was handed on";
    // The other port's line arrives now, behind the flood's bound.
    ASSERT_TRUE(WriteAll(b.master, "$OWN,1\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return bSeen; }, 60000));
    // What went before it: what the program and the system held when it came, and the one read
    // that resumed the flood, a small part of it.
    EXPECT_LT(aBeforeB, heldAt + 2 * PortReader::kMostQueuedBytes) << "of " << flood.size();
    ASSERT_TRUE(nvs::test::WaitFor([&] { return gotA.size() >= flood.size(); }, 120000));
    writer.join();
    EXPECT_TRUE(gotA == flood) << "the flood came with losses or out of order";
}

// A backlog many slices long is handed on between the timers: a timer due every 5 ms runs
// after every slice or two, never after a whole backlog. Counted in lines handed between two
// ticks (a slice is 10 ms, five of these lines), so a busy machine's pauses do not count.
TEST(PortReaderHandOff, TimersRunBetweenTheSlicesOfABacklog) {
    nvs::test::RawPty a;
    ASSERT_GE(a.slave, 0);
    NonBlocking(a.slave);
    constexpr int kLines = 150;
    std::string lines;
    for (int i = 0; i < kLines; ++i) lines += Ports::Line('A', i);
    int handed = 0;
    PortReader ra;
    ASSERT_TRUE(ra.Start(a.slave, [&](const PortChunk& c) {
        // Lines that take a while each: 150 of them are 300 ms, thirty slices.
        for (char ch : c.bytes) {
            if (ch != '\n') continue;
            ++handed;
            QElapsedTimer busy;
            busy.start();
            while (busy.nsecsElapsed() < 2000000) {
            }
        }
    }));
    int ticksDuring = 0, linesAtLastTick = 0, mostLinesBetweenTicks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (handed > 0 && handed < kLines) ++ticksDuring;
        mostLinesBetweenTicks = std::max(mostLinesBetweenTicks, handed - linesAtLastTick);
        linesAtLastTick = handed;
    });
    timer.start(5);
    ASSERT_TRUE(WriteAll(a.master, lines));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return handed == kLines; }, 60000));
    timer.stop();
    EXPECT_GE(ticksDuring, 10);
    EXPECT_LE(mostLinesBetweenTicks, 15) << "lines handed on without a timer between them";
}

// True while the port-reading thread sits in read() of fd, by the system call the system
// reports it in.
bool ReaderInRead(int fd) {
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "port-reader") continue;
        QFile call(tasks.filePath(task + QStringLiteral("/syscall")));
        if (!call.open(QIODevice::ReadOnly)) return false;
        const QList<QByteArray> fields = call.readAll().trimmed().split(' ');
        return fields.size() > 1 && fields[0].toLong() == SYS_read && fields[1].toLong(nullptr, 16) == fd;
    }
    return false;
}

// Stop returns only when the reading thread is no longer in the descriptor. A read that cannot
// return (a blocking pipe with nothing in it) holds the thread there; Stop must wait until it
// does return, here when the far end closes.
TEST(PortReaderHandOff, StopWaitsUntilTheReadingThreadHasLetGo) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int readEnd = pipeFds[0], writeEnd = pipeFds[1];
    int handed = 0;
    // Another port stays open, so the thread goes on after this one is stopped: Stop has
    // nothing to join and must wait for the thread's round itself.
    nvs::test::RawPty other;
    ASSERT_GE(other.slave, 0);
    NonBlocking(other.slave);
    PortReader stays;
    ASSERT_TRUE(stays.Start(other.slave, [](const PortChunk&) {}));
    PortReader reader;
    // Left blocking on purpose: after the first byte the thread's next read waits in the pipe.
    ASSERT_TRUE(reader.Start(readEnd, [&](const PortChunk&) { ++handed; }));
    ASSERT_EQ(::write(writeEnd, "x", 1), 1);
    ASSERT_TRUE(nvs::test::WaitFor([&] { return ReaderInRead(readEnd); }));
    std::atomic<bool> closed{false};
    std::thread farEnd([&] {
        // Gives a Stop that does not wait time to come back first.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        closed = true;
        ::close(writeEnd);
    });
    reader.Stop();
    EXPECT_TRUE(closed) << "Stop returned while the reading thread was still in read()";
    farEnd.join();
    ::close(readEnd);
}

}  // namespace
