/*
 * Shares the numbered pieces of one job between a fixed set of helper threads and the calling
 * thread. RunUntil publishes the job under mutex_, raises generation_ and wakes the helpers, then
 * takes pieces itself; all of them draw the next number from the atomic next_. Closing the run and
 * waiting for active_ to reach zero keeps work_ valid for as long as a helper may call it.
 */
#include "canvas/BandWorkers.h"

#include <algorithm>

namespace nvs {

BandWorkers& BandWorkers::Shared() {
    // hardware_concurrency may answer 0; the clamp turns the resulting -1 into no helpers, and the
    // caller then does every piece itself.
    static BandWorkers workers(std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 7));
    return workers;
}

BandWorkers::BandWorkers(int helpers, std::function<void()> comeToRun) : comeToRun_(std::move(comeToRun)) {
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Loop(); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void BandWorkers::TakePieces(const Clock::time_point* until) {
    // pieces_ and work_ are read without the lock because they change only while no helper is
    // inside a run.
    for (int i = next_.fetch_add(1); i < pieces_; i = next_.fetch_add(1)) {
        try {
            (*work_)(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            // The first exception is kept and the remaining pieces still run; RunUntil rethrows it
            // at the end.
            if (!failure_) failure_ = std::current_exception();
        }
        // Tested after the piece, so the caller does at least one even when the time has already
        // passed.
        if (until && Clock::now() >= *until) return;
    }
}

void BandWorkers::Loop() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        // A helper that slept through several runs joins at most the newest.
        seen = generation_;
        if (comeToRun_) {
            lock.unlock();
            comeToRun_();
            lock.lock();
            if (stop_) return;
        }
        // A run that ended before this helper came to it is not joined; the next one wakes
        // it again.
        if (!open_ || generation_ != seen) continue;
        ++active_;
        lock.unlock();
        TakePieces(nullptr);
        lock.lock();
        if (--active_ == 0) done_.notify_one();
    }
}

void BandWorkers::Run(int pieces, const std::function<void(int)>& work) {
    RunUntil(pieces, work, Clock::time_point::max());
}

int BandWorkers::RunUntil(int pieces, const std::function<void(int)>& work, Clock::time_point until) {
    std::lock_guard<std::mutex> run(runMutex_);
    if (pieces <= 0) return 0;
    if (threads_.empty() || pieces <= 1) {
        std::exception_ptr failure;
        int i = 0;
        while (i < pieces) {
            try {
                work(i);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
            ++i;
            if (Clock::now() >= until) break;
        }
        if (failure) std::rethrow_exception(failure);
        return i;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        pieces_ = pieces;
        next_.store(0);
        active_ = 0;
        open_ = true;
        failure_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    const bool timed = until != Clock::time_point::max();
    TakePieces(timed ? &until : nullptr);
    // No piece is started from here on: what was not taken stays undone, and only the
    // helpers that are inside the run are waited for.
    const int done = std::min(next_.exchange(pieces), pieces);
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        open_ = false;
        done_.wait(lock, [&] { return active_ == 0; });
        work_ = nullptr;
        failure = failure_;
        failure_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
    return done;
}

}  // namespace nvs
