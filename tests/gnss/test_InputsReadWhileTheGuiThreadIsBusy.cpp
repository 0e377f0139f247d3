// Every NMEA input is read by a thread of its own: while the GUI thread is busy and runs no
// event, what was sent is taken from the system all the same, and once the GUI thread is free
// again every sentence reaches the handler, in the order sent. The inputs are the serial
// receiver (the position receiver, the sounder and the extra boats are all one kind) on a real
// pseudo-terminal, and the UDP input on a real socket on 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/SharedGlobals.h"
#include "gnss/GpsUdpInput.h"
#include "gnss/NorvikSerialGPS.h"
#include "platform/UdpSocket.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

// A GGA whose latitude minutes carry the sentence number.
std::string NumberedGga(int i) {
    char body[128];
    std::snprintf(body, sizeof body, "GNGGA,120000.00,41%02d.%06d,N,02900.000000,E,4,12,0.8,%d.25,M,36.1,M,1.0,0001",
                  i / 1000000 % 60, i % 1000000, i % 1000);
    return nvs::test::WithChecksum(body);
}

std::vector<std::string> Sentences(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(NumberedGga(i));
    return out;
}

// One input as the program opens it: sends, says whether everything sent has been taken from
// the system, and takes the sentences the program handed on (running the program's own step
// that takes them, where there is one).
struct Input {
    virtual ~Input() = default;
    virtual ::testing::AssertionResult Open() = 0;
    virtual std::vector<std::string> Send() = 0;
    virtual bool AllTaken() = 0;
    virtual void Take(std::vector<std::string>& handled) = 0;
};

// Less than a port may hold read but not handed on, more than the terminal buffers by itself;
// taken once the writer is done and the terminal holds nothing more.
struct SerialInput : Input {
    nvs::test::PtyPort pty{11};
    TNorvikSerialGPS gps;
    std::vector<std::string> lines;
    std::thread writer;
    std::atomic<bool> written{false};
    ~SerialInput() override {
        // A port nobody reads holds the writer: a closed master ends its write.
        if (writer.joinable() && !written) pty.CloseMaster();
        if (writer.joinable()) writer.join();
    }
    ::testing::AssertionResult Open() override {
        if (!pty.ok()) return ::testing::AssertionFailure() << "no pseudo-terminal";
        gps.Port = 11;
        gps.OnNewCommand = [this](QObject*, const std::string& line) { lines.push_back(line); };
        gps.Open();
        if (!gps.Active()) return ::testing::AssertionFailure() << gps.LastError().toStdString();
        return ::testing::AssertionSuccess();
    }
    std::vector<std::string> Send() override {
        const std::vector<std::string> sent = Sentences(300);
        std::string bytes;
        for (const std::string& s : sent) bytes += s + "\r\n";
        writer = std::thread([this, bytes] { written = pty.Write(bytes); });
        return sent;
    }
    bool AllTaken() override {
        int waiting = -1;
        return written && ::ioctl(pty.slave(), FIONREAD, &waiting) == 0 && waiting == 0;
    }
    void Take(std::vector<std::string>& handled) override {
        handled.insert(handled.end(), lines.begin(), lines.end());
        lines.clear();
    }
};

struct UdpInput : Input {
    nvs::UdpSocket sender;
    sockaddr_in to{};
    std::vector<std::string> lines;
    ~UdpInput() override {
        nvs::StopGpsUdpListening();
        nvs::SetGpsUdpSentenceHandler(nullptr);
        nvs::SetGpsUdpEnabled(false);
    }
    ::testing::AssertionResult Open() override {
        nvs::UdpSocket probe;
        if (!probe.Open() || !probe.BindLoopbackAnyPort()) return ::testing::AssertionFailure() << "no free port";
        const int port = probe.LocalPort();
        probe.Close();
        nvs::SetGpsUdpEnabled(true);
        nvs::SetGpsUdpSentenceHandler([this](const std::string& s, std::uint64_t) { lines.push_back(s); });
        if (nvs::StartGpsUdpListening(port).outcome != nvs::UdpListenOutcome::Listening)
            return ::testing::AssertionFailure() << "not listening on " << port;
        if (!sender.Open() || !nvs::UdpSocket::Resolve("127.0.0.1", port, to))
            return ::testing::AssertionFailure() << "no sender";
        return ::testing::AssertionSuccess();
    }
    // One datagram per sentence; a send on 127.0.0.1 is in the socket's queue when it returns.
    std::vector<std::string> Send() override {
        const std::vector<std::string> sent = Sentences(20);
        for (const std::string& s : sent) EXPECT_TRUE(sender.SendTo(to, s + "\r\n"));
        return sent;
    }
    bool AllTaken() override {
        int n = -1;
        return ::ioctl(nvs::GpsUdpSocket, FIONREAD, &n) == 0 && n == 0;
    }
    void Take(std::vector<std::string>& handled) override {
        handled.insert(handled.end(), lines.begin(), lines.end());
        lines.clear();
    }
};

struct Case {
    const char* name;
    std::function<std::unique_ptr<Input>()> make;
};

TEST(InputsReadOffTheGuiThread, TakenFromTheSystemWhileTheGuiThreadIsBusyThenHandedOnInOrder) {
    const Case cases[] = {
        {"serial receiver", [] { return std::make_unique<SerialInput>(); }},
        {"UDP input", [] { return std::make_unique<UdpInput>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Input> input = c.make();
        ASSERT_TRUE(input->Open());
        const std::vector<std::string> sent = input->Send();
        // The GUI thread is busy: no event runs while it waits. Only a reader of its own can
        // take what was sent.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool taken = input->AllTaken();
        while (!taken && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            taken = input->AllTaken();
        }
        EXPECT_TRUE(taken) << "the input was not read while the GUI thread was busy";
        std::vector<std::string> handled;
        ASSERT_TRUE(nvs::test::WaitFor(
            [&] {
                input->Take(handled);
                return handled.size() >= sent.size();
            },
            60000));
        EXPECT_EQ(handled, sent);
    }
}

}  // namespace
