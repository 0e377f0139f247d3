#include "platform/PortReader.h"

#include <QCoreApplication>
#include <QTimer>

#include <linux/net_tstamp.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/DatagramStamps.h"
#include "platform/SerialPort.h"
#include "platform/ThreadHandOff.h"

namespace nvs {
namespace {

using Handler = std::function<void(const PortChunk&)>;

// The clock of TickCount, in nanoseconds.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a queued piece counts against its port's bound: its bytes and the bookkeeping of a
// piece, so a flood of tiny lines is bounded as well as one of long ones.
std::size_t Cost(const PortChunk& chunk) { return chunk.bytes.size() + 64; }

// The one reading thread, its ports and their queues. Lives for the process: a port may be
// stopped by an object destroyed after static destructors ran.
class Readers {
public:
    static Readers& Get() {
        static Readers* const readers = new Readers;
        return *readers;
    }

    std::uint64_t Add(int fd, Handler handle, std::size_t datagramBytes) {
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
        if (datagramBytes > 0) {
            // The system's own time of each datagram's arrival, and its count of those it
            // dropped: both come with every datagram read.
            // Asked as the system's software stamps, not as SO_TIMESTAMPNS: a datagram received
            // before the system had turned stamps on then comes without one, where
            // SO_TIMESTAMPNS would stamp it when read, later than it arrived.
            const int on = 1;
            const int stamps = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
            (void)::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPING, &stamps, sizeof stamps);
            (void)::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
        }
        const std::uint64_t id = ++lastId_;
        Port& port = ports_[id];
        port.fd = fd;
        port.datagramBytes = datagramBytes;
        port.handle = std::make_shared<const Handler>(std::move(handle));
        // Nothing is known of the time before: what waits now is taken as arrived now.
        port.emptyAtNs = port.lastStampNs = NowNs();
        Wake();
        return id;
    }

    void SetBeforeLook(std::function<void()> hook) {
        std::lock_guard<std::mutex> hold(mutex_);
        beforeLook_ = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    }

    std::size_t Queued(std::uint64_t id) {
        std::lock_guard<std::mutex> hold(mutex_);
        const auto it = ports_.find(id);
        return it != ports_.end() ? it->second.queue.size() : 0;
    }

    void Remove(std::uint64_t id) {
        std::thread ending;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            // What was read from it goes with it: it is not handed on any more.
            if (ports_.erase(id) == 0) return;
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
        int fd = -1;                    // -1 once lost: not polled any more
        std::size_t datagramBytes = 0;  // 0 for a byte stream
        std::shared_ptr<const Handler> handle;
        std::deque<PortChunk> queue;  // read, not yet handed on, in arrival order
        std::size_t queuedBytes = 0;  // their Cost
        bool held = false;            // over its bound: not polled until the queue has drained
        bool busy = false;            // GUI thread: its handler is running (maybe in a nested loop)
        std::int64_t emptyAtNs = 0;   // when the port was last known to hold nothing
        std::int64_t lastStampNs = 0; // the latest moment given to a piece of it
        // When a wait in poll() ended with the port ready, while nothing of it is read yet: its
        // first byte came about then (0 when it was found ready without waiting: a backlog).
        std::int64_t wokeByNs = 0;
    };

    void Wake() {
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }

    // On the GUI thread: the pieces read so far, in order of arrival across the ports, each to
    // its port's handler, for one slice of time; the rest is left for HandLater.
    void Hand() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            posted_ = false;
        }
        constexpr auto kSlice = std::chrono::milliseconds(10);
        const auto end = std::chrono::steady_clock::now() + kSlice;
        for (;;) {
            std::uint64_t id = 0;
            PortChunk chunk;
            std::shared_ptr<const Handler> handle;
            bool resume = false;
            {
                std::lock_guard<std::mutex> hold(mutex_);
                // The earliest arrival among the ports whose handler is free. A port whose
                // handler is running (it ran a nested event loop that came back here) keeps
                // its pieces until it returns, so its own lines stay in order.
                Port* next = nullptr;
                for (auto& [key, port] : ports_) {
                    if (port.busy || port.queue.empty()) continue;
                    if (next == nullptr || port.queue.front().arrivedNs < next->queue.front().arrivedNs) {
                        next = &port;
                        id = key;
                    }
                }
                if (next == nullptr) break;
                // Arrived after the reading thread last looked at every port: another port may
                // still hold something that arrived before it. It waits for the next look.
                if (next->queue.front().arrivedNs > horizonNs_) {
                    beyondHorizon_ = true;
                    break;
                }
                chunk = std::move(next->queue.front());
                next->queue.pop_front();
                next->queuedBytes -= Cost(chunk);
                // Read again once half its room is free, so it is not woken for every line.
                if (next->held && next->queuedBytes <= PortReader::kMostQueuedBytes / 2) {
                    next->held = false;
                    resume = true;
                }
                next->busy = true;
                handle = next->handle;
            }
            if (resume) Wake();
            {
                const Busy busy(*this, id);
                (*handle)(chunk);
            }
            if (std::chrono::steady_clock::now() >= end) break;
        }
        HandLater();
    }

    // While a port's handler runs. Ends also when the handler throws; the hand-off then goes
    // on from the event loop like after any slice.
    class Busy {
    public:
        Busy(Readers& readers, std::uint64_t id)
            : readers_(readers), id_(id), exceptions_(std::uncaught_exceptions()) {}
        ~Busy() {
            {
                std::lock_guard<std::mutex> hold(readers_.mutex_);
                const auto port = readers_.ports_.find(id_);
                if (port != readers_.ports_.end()) port->second.busy = false;
            }
            if (std::uncaught_exceptions() > exceptions_) readers_.HandLater();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        Readers& readers_;
        std::uint64_t id_;
        int exceptions_;
    };

    // GUI thread: when pieces a free handler can take are waiting and no hand-off is on its
    // way, one more, behind what the event loop has waiting. A zero timer, not a posted call:
    // a posted call would run at once in the loop's next round, before the timers that came
    // due during the slice, and so chain slice after slice with no map tick between them.
    void HandLater() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (posted_) return;
            bool waiting = false, beyond = false;
            for (const auto& [key, port] : ports_) {
                if (port.busy || port.queue.empty()) continue;
                (port.queue.front().arrivedNs <= horizonNs_ ? waiting : beyond) = true;
            }
            if (!waiting) {
                // Pieces that arrived after the reading thread's last look wait for its next one,
                // which must then send a hand-off whatever it finds: a line is never left until
                // some port happens to receive something else (the last depth before a sounder
                // falls quiet would wait for ever).
                if (beyond) beyondHorizon_ = true;
                return;
            }
            posted_ = true;
        }
        if (later_ == nullptr) {
            later_ = new QTimer;
            later_->setSingleShot(true);
            later_->setInterval(0);
            QObject::connect(later_, &QTimer::timeout, [this] { Hand(); });
        }
        later_->start();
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

    // Under the lock: a Remove waiting for the thread to go round may go on.
    void Acknowledge() {
        if (!ackWanted_) return;
        ackWanted_ = false;
        const std::uint64_t one = 1;
        (void)!::write(ack_, &one, sizeof one);
    }

    // Under the lock: what a round found is queued to its port (gone when it was stopped
    // meanwhile). True when something was queued.
    bool Queue(std::uint64_t id, std::vector<PortChunk>& got, const PortChunk& lost, std::int64_t endNs,
               std::int64_t emptyAtNs) {
        const auto it = ports_.find(id);
        if (it == ports_.end()) return false;
        Port& port = it->second;
        for (PortChunk& chunk : got) {
            port.queuedBytes += Cost(chunk);
            // In the order of their arrival, which for datagrams may differ from the order
            // the socket gives them in (they reach it through one queue per processor).
            auto at = port.queue.end();
            while (at != port.queue.begin() && std::prev(at)->arrivedNs > chunk.arrivedNs) --at;
            port.queue.insert(at, std::move(chunk));
        }
        if (emptyAtNs != 0) port.emptyAtNs = std::max(port.emptyAtNs, emptyAtNs);
        port.lastStampNs = std::max(port.lastStampNs, endNs);
        bool queued = !got.empty();
        if (lost.failed) {
            PortChunk last = lost;
            last.arrivedNs = port.lastStampNs;
            last.arrivedAt = static_cast<std::uint64_t>(last.arrivedNs / 1000000);
            port.queuedBytes += Cost(last);
            port.queue.push_back(std::move(last));
            // A lost port is not polled again; its owner stops it when told.
            port.fd = -1;
            queued = true;
        }
        if (port.queuedBytes >= PortReader::kMostQueuedBytes) port.held = true;
        return queued;
    }

    static void Stamp(PortChunk& chunk, std::int64_t ns) {
        chunk.arrivedNs = ns;
        chunk.arrivedAt = static_cast<std::uint64_t>(ns / 1000000);
    }

    // A byte stream's bytes, cut at line ends, each piece stamped by its place in what was read
    // between `fromNs` (the port was empty then) and the end of the read.
    bool ReadStream(std::uint64_t id, int fd, short revents, std::int64_t fromNs, std::size_t room) {
        buffer_.clear();
        // Known empty when the read ended for want of bytes: at some moment after it began.
        const std::int64_t startNs = NowNs();
        const SerialReadResult read = SerialPort::ReadAvailable(fd, buffer_, room);
        PortChunk lost;
        lost.failed = read.failed || (buffer_.empty() && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
        lost.error = read.failed ? read.error : 0;
        const std::int64_t endNs = NowNs();
        std::vector<PortChunk> got;
        std::lock_guard<std::mutex> hold(mutex_);
        const auto it = ports_.find(id);
        if (it == ports_.end()) return false;
        fromNs = std::clamp(fromNs, it->second.lastStampNs, endNs);
        const std::size_t total = buffer_.size();
        // A line longer than this is handed on in parts, so one endless line cannot hold the
        // hand-off's slice.
        constexpr std::size_t kLongestPiece = 4096;
        for (std::size_t at = 0; at < total;) {
            const std::size_t limit = std::min(total, at + kLongestPiece);
            const char* lineEnd = static_cast<const char*>(std::memchr(buffer_.data() + at, '\n', limit - at));
            const std::size_t next = lineEnd != nullptr ? static_cast<std::size_t>(lineEnd - buffer_.data()) + 1 : limit;
            PortChunk piece;
            piece.bytes.assign(buffer_, at, next - at);
            piece.fullSize = piece.bytes.size();
            const double share = static_cast<double>(next) / static_cast<double>(total);
            Stamp(piece, fromNs + static_cast<std::int64_t>(share * static_cast<double>(endNs - fromNs)));
            got.push_back(std::move(piece));
            at = next;
        }
        return Queue(id, got, lost, endNs, read.emptied ? startNs : 0);
    }

    // Every datagram the socket holds, up to the port's room, each a piece of its own stamped
    // with the system's time of its arrival.
    bool ReadDatagrams(std::uint64_t id, int fd, std::size_t most, std::size_t room) {
        std::vector<PortChunk> got;
        std::vector<DatagramStamp> stamps;
        std::string datagram;
        std::int64_t emptyAtNs = 0;
        std::size_t taken = 0;
        // The socket's stamps are on the wall clock: moved onto the monotonic one by the two
        // clocks' difference now. A wall-clock step between arrival and now could put a stamp
        // outside the time the datagram can have arrived in; such a stamp is held to it.
        // Read between two readings of the monotonic clock, the narrowest of a few tries, so a
        // thread taken off its processor between the two clocks does not shift every stamp.
        std::int64_t wallToMonotonic = 0, narrowest = -1;
        for (int attempt = 0; attempt < 3; ++attempt) {
            timespec wall{};
            const std::int64_t before = NowNs();
            ::clock_gettime(CLOCK_REALTIME, &wall);
            const std::int64_t after = NowNs();
            if (narrowest >= 0 && after - before >= narrowest) continue;
            narrowest = after - before;
            wallToMonotonic =
                before + (after - before) / 2 - (static_cast<std::int64_t>(wall.tv_sec) * 1000000000 + wall.tv_nsec);
        }
        std::uint64_t dropped = 0;
        bool droppedKnown = false;
        for (int n = 0; n < kMostDatagrams && taken < room;) {
            datagram.resize(most);
            iovec part{datagram.data(), most};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(SystemStamps)) + CMSG_SPACE(sizeof(std::uint32_t)) + 64];
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const std::int64_t beforeNs = NowNs();
            // MSG_TRUNC: the datagram's real length, so an oversize one is known as such.
            const ssize_t size = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_TRUNC);
            if (size < 0 && errno == EINTR) continue;
            if (size < 0) {
                // Nothing more waiting, or the socket's pending error, which the read cleared.
                if (errno == EAGAIN || errno == EWOULDBLOCK) emptyAtNs = beforeNs;
                break;
            }
            ++n;
            std::int64_t arrived = NowNs();
            bool stamped = false;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level != SOL_SOCKET) continue;
                if (c->cmsg_type == SCM_TIMESTAMPING) {
                    SystemStamps got{};
                    std::memcpy(&got, CMSG_DATA(c), std::min<std::size_t>(sizeof got, c->cmsg_len - CMSG_LEN(0)));
                    const timespec& at = got.ts[0];
                    if (at.tv_sec != 0 || at.tv_nsec != 0) {
                        arrived = static_cast<std::int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec + wallToMonotonic;
                        stamped = true;
                    }
                } else if (c->cmsg_type == SO_RXQ_OVFL) {
                    std::uint32_t count = 0;
                    std::memcpy(&count, CMSG_DATA(c), sizeof count);
                    dropped = count;
                    droppedKnown = true;
                }
            }
            PortChunk chunk;
            datagram.resize(std::min(static_cast<std::size_t>(size), most));
            chunk.bytes = std::move(datagram);
            datagram = std::string();
            chunk.fullSize = static_cast<std::size_t>(size);
            stamps.push_back({stamped, arrived, beforeNs});
            taken += Cost(chunk);
            got.push_back(std::move(chunk));
        }
        const std::vector<std::int64_t> settled = SettleDatagramStamps(stamps);
        for (std::size_t i = 0; i < got.size(); ++i) got[i].arrivedNs = settled[i];
        // The count with a datagram is the one when it was queued: what the system dropped
        // after the last of them is asked for.
        std::uint32_t info[SK_MEMINFO_VARS] = {};
        socklen_t infoSize = sizeof info;
        if (!got.empty() && ::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &infoSize) == 0 &&
            infoSize > SK_MEMINFO_DROPS * sizeof info[0]) {
            dropped = std::max<std::uint64_t>(dropped, info[SK_MEMINFO_DROPS]);
            droppedKnown = true;
        }
        const std::int64_t endNs = NowNs();
        std::lock_guard<std::mutex> hold(mutex_);
        const auto it = ports_.find(id);
        if (it == ports_.end()) return false;
        // Not before the port was last known empty, nor after the read.
        const std::int64_t lower = std::min(it->second.emptyAtNs, endNs);
        for (PortChunk& chunk : got) {
            Stamp(chunk, std::clamp(chunk.arrivedNs, lower, endNs));
            if (droppedKnown) chunk.systemDropped = dropped;
            it->second.lastStampNs = std::max(it->second.lastStampNs, chunk.arrivedNs);
        }
        return Queue(id, got, PortChunk(), it->second.lastStampNs, emptyAtNs);
    }
    static constexpr int kMostDatagrams = 2000;
    // The system's stamps of a datagram: software, then two kinds of hardware stamp.
    struct SystemStamps {
        timespec ts[3];
    };

    void RunPorts() {
        std::vector<pollfd> fds;
        std::vector<std::uint64_t> ids;
        std::vector<std::size_t> datagramBytes;
        for (;;) {
            std::shared_ptr<const std::function<void()>> beforeLook;
            {
                std::lock_guard<std::mutex> hold(mutex_);
                Acknowledge();
                if (stop_) return;
                beforeLook = beforeLook_;
                fds.assign(1, {wake_, POLLIN, 0});
                ids.assign(1, 0);
                datagramBytes.assign(1, 0);
                for (const auto& [id, port] : ports_) {
                    // A lost port is not polled; nor is one whose handler is behind by its
                    // whole bound: the system's buffer holds what comes until it catches up.
                    if (port.fd < 0 || port.held) continue;
                    fds.push_back({port.fd, POLLIN, 0});
                    ids.push_back(id);
                    datagramBytes.push_back(port.datagramBytes);
                }
            }
            // First a look without waiting: when nothing is ready, every port is known empty
            // now, and what wakes the wait below arrived after that, about when it woke.
            // The moments noted as "empty" are taken before the call that found the port so, so
            // nothing that arrived after them can be stamped earlier than it arrived.
            const std::int64_t lookedNs = NowNs();
            if (beforeLook) (*beforeLook)();
            int ready = ::poll(fds.data(), fds.size(), 0);
            bool waited = false;
            if (ready == 0) {
                NoteEmpty(fds, ids, lookedNs, true);
                // Everything that arrived before this look has been queued.
                AdvanceHorizon(lookedNs);
                waited = true;
                ready = ::poll(fds.data(), fds.size(), -1);
            }
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            const std::int64_t wokeNs = NowNs();
            // Not ready when the wait ended: empty then. A byte stream's byte that came in the
            // moment between the poll's look and this clock reading is stamped that moment late
            // at most; datagrams, which carry exact times, keep the safe bound of before the wait.
            NoteEmpty(fds, ids, lookedNs, false);
            if (waited) NoteEmptyStreams(fds, ids, datagramBytes, wokeNs);
            if (waited) NoteWoken(fds, ids, wokeNs);
            if (fds[0].revents != 0) {
                std::uint64_t count = 0;
                (void)!::read(wake_, &count, sizeof count);
                // The set changed: poll again with the new one before reading anything.
                continue;
            }
            bool queued = false;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                std::int64_t fromNs = 0;
                std::size_t room = 0;
                {
                    std::lock_guard<std::mutex> hold(mutex_);
                    const auto it = ports_.find(ids[i]);
                    if (it == ports_.end() || it->second.fd < 0) continue;
                    fromNs = std::max(it->second.emptyAtNs, it->second.wokeByNs);
                    it->second.wokeByNs = 0;
                    room = PortReader::kMostQueuedBytes - std::min(PortReader::kMostQueuedBytes, it->second.queuedBytes);
                }
                if (room == 0) continue;
                if (datagramBytes[i] > 0)
                    queued = ReadDatagrams(ids[i], fds[i].fd, datagramBytes[i], room) || queued;
                else
                    queued = ReadStream(ids[i], fds[i].fd, fds[i].revents, fromNs, room) || queued;
            }
            // Every port found ready by this look has been read: what arrived before it is
            // all queued (but for ports held at their bound, which are not waited for).
            AdvanceHorizon(lookedNs, queued);
        }
    }

    // Reading thread: pieces that arrived before ns may be handed on; a hand-off is sent when
    // something new was queued or pieces were waiting for this.
    void AdvanceHorizon(std::int64_t ns, bool queued = false) {
        std::lock_guard<std::mutex> hold(mutex_);
        horizonNs_ = std::max(horizonNs_, ns);
        if (!queued && !beyondHorizon_) return;
        beyondHorizon_ = false;
        // One call on its way is enough: it hands on everything queued when it runs.
        if (posted_ || QCoreApplication::instance() == nullptr) return;
        posted_ = true;
        InvokeQueued(QCoreApplication::instance(), [this] { Hand(); });
    }

    void NoteEmptyStreams(const std::vector<pollfd>& fds, const std::vector<std::uint64_t>& ids,
                          const std::vector<std::size_t>& datagramBytes, std::int64_t ns) {
        std::lock_guard<std::mutex> hold(mutex_);
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents != 0 || datagramBytes[i] > 0) continue;
            const auto it = ports_.find(ids[i]);
            if (it != ports_.end()) it->second.emptyAtNs = std::max(it->second.emptyAtNs, ns);
        }
    }

    // The ports a wait in poll() found ready, first seen so at ns.
    void NoteWoken(const std::vector<pollfd>& fds, const std::vector<std::uint64_t>& ids, std::int64_t ns) {
        std::lock_guard<std::mutex> hold(mutex_);
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            const auto it = ports_.find(ids[i]);
            if (it != ports_.end() && it->second.wokeByNs == 0) it->second.wokeByNs = ns;
        }
    }

    // The ports polled that the poll did not find ready held nothing at `ns` (all of them
    // when `all`).
    void NoteEmpty(const std::vector<pollfd>& fds, const std::vector<std::uint64_t>& ids, std::int64_t ns, bool all) {
        std::lock_guard<std::mutex> hold(mutex_);
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!all && fds[i].revents != 0) continue;
            const auto it = ports_.find(ids[i]);
            if (it != ports_.end()) it->second.emptyAtNs = std::max(it->second.emptyAtNs, ns);
        }
    }

    std::mutex mutex_;
    std::map<std::uint64_t, Port> ports_;
    std::uint64_t lastId_ = 0;
    bool ackWanted_ = false;  // a Remove waits for the thread to go round
    bool stop_ = false;
    bool running_ = false;  // the thread is in its loop
    bool posted_ = false;   // a hand-off is on its way to the GUI thread
    // Pieces that arrived before this moment may be handed on: the reading thread had looked
    // at every port since and queued what they held.
    std::int64_t horizonNs_ = 0;
    bool beyondHorizon_ = false;  // pieces wait beyond the horizon: the next look sends a hand-off
    int wake_ = -1;  // eventfd that ends the thread's poll
    int ack_ = -1;   // eventfd the thread writes when it has gone round for a Remove
    std::thread thread_;
    char threadMark_ = 0;  // token of the thread's start and end marks
    std::string buffer_;   // reading thread only
    QTimer* later_ = nullptr;  // GUI thread only: the next slice of the hand-off
    std::shared_ptr<const std::function<void()>> beforeLook_;  // tests: see PortReader
};

}  // namespace

PortReader::~PortReader() { Stop(); }

bool PortReader::Start(int fd, std::function<void(const PortChunk&)> handle, std::size_t datagramBytes) {
    Stop();
    id_ = Readers::Get().Add(fd, std::move(handle), datagramBytes);
    return id_ != 0;
}

void PortReader::SetBeforeLookForTests(std::function<void()> hook) { Readers::Get().SetBeforeLook(std::move(hook)); }

std::size_t PortReader::Queued() const { return id_ != 0 ? Readers::Get().Queued(id_) : 0; }

void PortReader::Stop() {
    if (id_ == 0) return;
    const std::uint64_t id = std::exchange(id_, 0);
    Readers::Get().Remove(id);
}

}  // namespace nvs
