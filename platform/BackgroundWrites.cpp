#include "platform/BackgroundWrites.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/ThreadHandOff.h"

namespace nvs {

struct BackgroundWrites::State {
    struct Job {
        std::string bytes;
        WholeFileMode mode;
        Outcome outcome;
    };
    std::mutex mutex;
    std::map<std::string, Job> waiting;  // by path: the newest content given
    std::deque<std::string> order;       // paths of `waiting`, oldest first
    std::string running;                 // the path being written now; empty when none
    bool stop = false;
    int waiters = 0;  // Waits blocked until the thread tells them a write ended
    // The thread waits on `work` for writes, and a Wait on `done` for the end of one: blocking
    // reads of event counters, not condition variables, which the thread sanitizer cannot
    // follow through the C++ library.
    int work = -1;
    int done = -1;
    std::thread thread;
    char threadMark = 0;  // token of the thread's start and end for the thread sanitizer

    bool Busy(const std::string& path) const {
        if (path.empty()) return !Idle();
        return running == path || waiting.count(path) != 0;
    }
    bool Idle() const { return running.empty() && waiting.empty(); }

    static void Signal(int fd, std::uint64_t count = 1) {
        while (::write(fd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    static void Take(int fd) {
        std::uint64_t count = 0;
        while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }

    // GUI thread, holding the mutex.
    void Start() {
        if (thread.joinable()) return;
        if (work < 0) work = ::eventfd(0, EFD_CLOEXEC);
        // One count taken by each Wait woken.
        if (done < 0) done = ::eventfd(0, EFD_CLOEXEC | EFD_SEMAPHORE);
        // Without its counters the thread could only spin: the write is then done in place.
        if (work < 0 || done < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
        stop = false;
        HandOffRelease(&threadMark);
        thread = std::thread([this] { Run(); });
    }

    void Run() {
        HandOffAcquire(&threadMark);
        pthread_setname_np(pthread_self(), "file-writer");
        for (;;) {
            std::string path;
            Job job;
            {
                std::unique_lock<std::mutex> hold(mutex);
                running.clear();
                if (waiters > 0) {
                    Signal(done, static_cast<std::uint64_t>(waiters));
                    waiters = 0;
                }
                if (order.empty()) {
                    if (stop) break;
                    hold.unlock();
                    Take(work);
                    continue;
                }
                path = order.front();
                order.pop_front();
                auto it = waiting.find(path);
                job = std::move(it->second);
                waiting.erase(it);
                running = path;
            }
            std::string error;
            const bool ok = WriteWholeFile(path, job.bytes, &error, job.mode);
            if (job.outcome && QCoreApplication::instance() != nullptr)
                InvokeQueued(QCoreApplication::instance(),
                             [outcome = std::move(job.outcome), ok, error] { outcome(ok, error); });
        }
        HandOffRelease(&threadMark);
    }

    // Blocks until the thread has ended a write (or found nothing to do).
    void AwaitOne(std::unique_lock<std::mutex>& hold) {
        ++waiters;
        Signal(work);
        hold.unlock();
        Take(done);
        hold.lock();
    }
};

BackgroundWrites& BackgroundWrites::Get() {
    static BackgroundWrites writes;
    return writes;
}

BackgroundWrites::State& BackgroundWrites::S() {
    if (state_ == nullptr) state_ = new State;
    return *state_;
}

namespace {
// One name for one file however it was spelt (doubled slashes, "." and "..").
std::string Key(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }
}  // namespace

void BackgroundWrites::Write(const std::string& givenPath, std::string bytes, WholeFileMode mode, Outcome outcome) {
    const std::string path = Key(givenPath);
    State& s = S();
    std::unique_lock<std::mutex> hold(s.mutex);
    auto it = s.waiting.find(path);
    if (it == s.waiting.end()) {
        s.order.push_back(path);
        it = s.waiting.emplace(path, State::Job{}).first;
    }
    it->second = State::Job{std::move(bytes), mode, std::move(outcome)};
    try {
        s.Start();
    } catch (const std::system_error&) {
        // No thread (or none of its counters) to be had: written here, as before there was one.
        State::Job job = std::move(it->second);
        s.waiting.erase(it);
        s.order.erase(std::find(s.order.begin(), s.order.end(), path));
        hold.unlock();
        std::string error;
        const bool ok = WriteWholeFile(path, job.bytes, &error, job.mode);
        if (job.outcome) job.outcome(ok, error);
        return;
    }
    State::Signal(s.work);
}

void BackgroundWrites::Wait(const std::string& givenPath) {
    if (state_ == nullptr) return;
    const std::string path = givenPath.empty() ? givenPath : Key(givenPath);
    State& s = *state_;
    std::unique_lock<std::mutex> hold(s.mutex);
    while (s.Busy(path) && s.thread.joinable()) s.AwaitOne(hold);
}

void BackgroundWrites::Finish() {
    if (state_ == nullptr) return;
    State& s = *state_;
    std::thread ending;
    {
        std::unique_lock<std::mutex> hold(s.mutex);
        if (!s.thread.joinable()) return;
        s.stop = true;
        State::Signal(s.work);
        ending = std::move(s.thread);
    }
    ending.join();
    HandOffAcquire(&s.threadMark);
}

BackgroundWrites::~BackgroundWrites() {
    Finish();
    if (state_ != nullptr) {
        if (state_->work >= 0) ::close(state_->work);
        if (state_->done >= 0) ::close(state_->done);
        delete state_;
    }
}

}  // namespace nvs
