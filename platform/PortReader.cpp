#include "platform/PortReader.h"

#include <QCoreApplication>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ThreadHandOff.h"
#include "platform/TickCount.h"

namespace nvs {
namespace {

// The one reading thread, its ports and the queue it fills. Lives for the process: a port
// may be stopped by an object destroyed after static destructors ran.
class Readers {
public:
    static Readers& Get() {
        static Readers* const readers = new Readers;
        return *readers;
    }

    std::uint64_t Add(int fd, std::function<void(const PortChunk&)> handle, std::size_t datagramBytes) {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!thread_.joinable()) {
            if (wake_ < 0) wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (ack_ < 0) ack_ = ::eventfd(0, EFD_CLOEXEC);
            if (wake_ < 0 || ack_ < 0) return 0;
            stop_ = false;
            running_ = true;
            // The C++ library starts and joins the thread outside the sanitizer's view: the
            // order is marked by hand (ThreadHandOff), on a token of its own. The object's own
            // address is its mutex's, and marks there would share the mutex's clock.
            HandOffRelease(&threadMark_);
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                running_ = false;
                return 0;
            }
        }
        const std::uint64_t id = ++lastId_;
        ports_[id] = {fd, datagramBytes, std::move(handle)};
        Wake();
        return id;
    }

    void Remove(std::uint64_t id) {
        std::thread ending;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            if (ports_.erase(id) == 0) return;
            // What was read from it is not handed on any more.
            for (auto it = queue_.begin(); it != queue_.end();)
                it = it->first == id ? queue_.erase(it) : std::next(it);
            // The thread may be reading it now: wait until it has gone round once more and
            // polls without it. The wait is a blocking read of an eventfd the thread writes,
            // not a condition variable: the C++ library's wait is not instrumented, and the
            // thread sanitizer would lose track of the lock it releases.
            if (running_) {
                ackWanted_ = true;
                Wake();
                hold.unlock();
                std::uint64_t count = 0;
                while (::read(ack_, &count, sizeof count) < 0 && errno == EINTR) {
                }
                hold.lock();
            }
            if (ports_.empty()) {
                stop_ = true;
                Wake();
                ending = std::move(thread_);
            }
        }
        if (ending.joinable()) {
            ending.join();
            HandOffAcquire(&threadMark_);
        }
    }

private:
    struct Port {
        int fd;
        std::size_t datagramBytes;  // 0 for a byte stream
        std::function<void(const PortChunk&)> handle;
    };

    void Wake() {
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }

    // On the GUI thread: the pieces read so far, in reading order, each to its port's handler.
    // A handler may stop its port or another one, or run a nested event loop that comes back
    // here; pieces of a stopped port are skipped. A backlog (the GUI thread kept from a
    // processor for a while) is handed on a slice at a time, the rest queued again behind the
    // events that came meanwhile, so timers and painting are not held up by it.
    void Hand() {
        if (handing_) {
            handAgain_ = true;
            return;
        }
        handing_ = true;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            posted_ = false;
        }
        constexpr auto kSlice = std::chrono::milliseconds(10);
        const auto start = std::chrono::steady_clock::now();
        bool sliceOver = false;
        do {
            handAgain_ = false;
            while (!sliceOver) {
                std::pair<std::uint64_t, PortChunk> next;
                std::function<void(const PortChunk&)> handle;
                {
                    std::lock_guard<std::mutex> hold(mutex_);
                    if (queue_.empty()) break;
                    next = std::move(queue_.front());
                    queue_.pop_front();
                    const auto port = ports_.find(next.first);
                    if (port == ports_.end()) continue;
                    handle = port->second.handle;
                }
                handle(next.second);
                sliceOver = std::chrono::steady_clock::now() - start >= kSlice;
            }
        } while (handAgain_ && !sliceOver);
        handing_ = false;
        if (!sliceOver) return;
        std::lock_guard<std::mutex> hold(mutex_);
        if (queue_.empty() || posted_) return;
        posted_ = true;
        InvokeQueued(QCoreApplication::instance(), [this] { Hand(); });
    }

    void Run() {
        // Named, so a profile tells the ports' reading from the rest.
        pthread_setname_np(pthread_self(), "port-reader");
        HandOffAcquire(&threadMark_);
        RunPorts();
        std::lock_guard<std::mutex> hold(mutex_);
        running_ = false;
        Acknowledge();
        HandOffRelease(&threadMark_);
    }

    // Every datagram the socket holds, up to a bound, each queued as a piece of its own.
    // True when something was queued.
    bool ReadDatagrams(std::uint64_t id, int fd, std::size_t most) {
        std::vector<PortChunk> got;
        std::string datagram;
        for (int n = 0; n < kMostDatagrams; ++n) {
            datagram.resize(most);
            // MSG_TRUNC: the datagram's real length, so an oversize one is known as such.
            const ssize_t size = ::recv(fd, datagram.data(), most, MSG_DONTWAIT | MSG_TRUNC);
            if (size < 0 && errno == EINTR) continue;
            // Nothing more waiting, or the socket's pending error, which the read cleared.
            if (size < 0) break;
            datagram.resize(std::min(static_cast<std::size_t>(size), most));
            got.push_back({std::move(datagram), TickCount(), static_cast<std::size_t>(size), false, 0});
            datagram = std::string();
        }
        if (got.empty()) return false;
        std::lock_guard<std::mutex> hold(mutex_);
        if (ports_.find(id) == ports_.end()) return false;
        for (PortChunk& chunk : got) queue_.push_back({id, std::move(chunk)});
        return true;
    }
    static constexpr int kMostDatagrams = 2000;

    // Under the lock: a Remove waiting for the thread to go round may go on.
    void Acknowledge() {
        if (!ackWanted_) return;
        ackWanted_ = false;
        const std::uint64_t one = 1;
        (void)!::write(ack_, &one, sizeof one);
    }

    void RunPorts() {
        std::vector<pollfd> fds;
        std::vector<std::uint64_t> ids;
        std::vector<std::size_t> datagramBytes;
        std::string buffer;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                Acknowledge();
                if (stop_) return;
                fds.assign(1, {wake_, POLLIN, 0});
                ids.assign(1, 0);
                datagramBytes.assign(1, 0);
                for (const auto& [id, port] : ports_) {
                    fds.push_back({port.fd, POLLIN, 0});
                    ids.push_back(id);
                    datagramBytes.push_back(port.datagramBytes);
                }
            }
            const int ready = ::poll(fds.data(), fds.size(), -1);
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            if (fds[0].revents != 0) {
                std::uint64_t count = 0;
                (void)!::read(wake_, &count, sizeof count);
                // The set changed: poll again with the new one before reading anything.
                continue;
            }
            bool queued = false;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                if (datagramBytes[i] > 0) {
                    queued = ReadDatagrams(ids[i], fds[i].fd, datagramBytes[i]) || queued;
                    continue;
                }
                PortChunk lost;
                // Everything the port holds now, up to a bound, so a port that never stops
                // talking still hands over what it has.
                constexpr size_t kChunk = 64 * 1024, kMost = 4u << 20;
                buffer.clear();
                for (;;) {
                    const size_t old = buffer.size();
                    buffer.resize(old + kChunk);
                    const ssize_t n = ::read(fds[i].fd, buffer.data() + old, kChunk);
                    if (n > 0) {
                        buffer.resize(old + static_cast<size_t>(n));
                        if (buffer.size() >= kMost) break;
                        continue;
                    }
                    buffer.resize(old);
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                    // A hung-up terminal reads as end of file; an unplugged adapter or a
                    // closed pseudo-terminal master gives EIO.
                    lost.failed = true;
                    lost.error = n < 0 ? errno : 0;
                    break;
                }
                if (!lost.failed && buffer.empty() && (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                    lost.failed = true;
                const std::uint64_t now = TickCount();
                std::lock_guard<std::mutex> hold(mutex_);
                const auto port = ports_.find(ids[i]);
                if (port == ports_.end()) continue;
                // Queued in pieces of a few dozen lines, at their own size: the GUI thread
                // hands a backlog on a slice of time at a time and looks at the clock between
                // pieces, so one long read cannot hold it. The buffer stays for the next read.
                constexpr size_t kPiece = 4096;
                for (size_t at = 0; at < buffer.size(); at += kPiece) {
                    const size_t n = std::min(kPiece, buffer.size() - at);
                    queue_.push_back({ids[i], {buffer.substr(at, n), now, n, false, 0}});
                }
                if (lost.failed) {
                    lost.arrivedAt = now;
                    queue_.push_back({ids[i], std::move(lost)});
                    // A lost port is not polled again; its owner stops it when told.
                    port->second.fd = -1;
                }
                queued = true;
            }
            if (!queued) continue;
            std::lock_guard<std::mutex> hold(mutex_);
            // One call on its way is enough: it hands on everything queued when it runs.
            if (posted_ || QCoreApplication::instance() == nullptr) continue;
            posted_ = true;
            InvokeQueued(QCoreApplication::instance(), [this] { Hand(); });
        }
    }

    std::mutex mutex_;
    std::map<std::uint64_t, Port> ports_;
    std::deque<std::pair<std::uint64_t, PortChunk>> queue_;
    std::uint64_t lastId_ = 0;
    bool ackWanted_ = false;  // a Remove waits for the thread to go round
    bool stop_ = false;
    bool running_ = false;  // the thread is in its loop
    bool posted_ = false;   // a call to Hand is on its way to the GUI thread
    int wake_ = -1;  // eventfd that ends the thread's poll
    int ack_ = -1;   // eventfd the thread writes when it has gone round for a Remove
    std::thread thread_;
    char threadMark_ = 0;  // token of the thread's start and end marks
    // GUI thread only.
    bool handing_ = false, handAgain_ = false;
};

}  // namespace

PortReader::~PortReader() { Stop(); }

bool PortReader::Start(int fd, std::function<void(const PortChunk&)> handle, std::size_t datagramBytes) {
    Stop();
    id_ = Readers::Get().Add(fd, std::move(handle), datagramBytes);
    return id_ != 0;
}

void PortReader::Stop() {
    if (id_ == 0) return;
    const std::uint64_t id = std::exchange(id_, 0);
    Readers::Get().Remove(id);
}

}  // namespace nvs
