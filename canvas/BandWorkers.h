#pragma once
// A few threads that draw the parts of one picture at the same time. The caller hands out
// numbered pieces of work and takes pieces itself; Run returns when every piece is done.
// One set of threads serves the whole program, one picture at a time.
//
// The caller never waits for a helper that has not come to the run: on a busy machine the
// helpers may get no processor for a long while, and the caller (the GUI thread) then takes
// the pieces itself and returns as soon as the pieces that were started are done. A helper
// that comes late finds the run over and goes back to sleep.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nvs {

class BandWorkers {
public:
    using Clock = std::chrono::steady_clock;

    // The program's set: one thread fewer than the processors, at most seven.
    static BandWorkers& Shared();

    // comeToRun: called by a helper each time it wakes for a run, before it joins it (tests
    // hold helpers there, as a busy machine does).
    explicit BandWorkers(int helpers, std::function<void()> comeToRun = {});
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int Helpers() const { return static_cast<int>(threads_.size()); }
    // Calls work(i) once for every i from 0 to pieces - 1, on the helpers and on the calling
    // thread, in no set order; an exception thrown by a piece comes out of Run once every
    // piece has ended.
    void Run(int pieces, const std::function<void(int)>& work);
    // The same, but pieces are started lowest first, and the calling thread starts none
    // after `until` (it starts one in any case): Run then ends once the pieces started are
    // done, whether or not the helpers took the rest. Returns how many were done: pieces 0
    // up to that count, the rest not started.
    int RunUntil(int pieces, const std::function<void(int)>& work, Clock::time_point until);

private:
    void Loop();
    // Takes pieces until none is left, or (with a time) until that time has passed.
    void TakePieces(const Clock::time_point* until);

    std::function<void()> comeToRun_;
    std::mutex runMutex_;  // one Run at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* work_ = nullptr;
    int pieces_ = 0;
    std::atomic<int> next_{0};
    bool open_ = false;  // helpers may still join the current run
    int active_ = 0;     // helpers inside the current run
    unsigned generation_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace nvs
