#pragma once
// A few threads that draw the parts of one picture at the same time. The caller hands out
// numbered pieces of work and takes pieces itself; Run returns when every piece is done.
// One set of threads serves the whole program, one picture at a time.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nvs {

class BandWorkers {
public:
    // The program's set: one thread fewer than the processors, at most seven.
    static BandWorkers& Shared();

    explicit BandWorkers(int helpers);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int Helpers() const { return static_cast<int>(threads_.size()); }
    // Calls work(i) once for every i from 0 to pieces - 1, on the helpers and on the calling
    // thread, in no set order; an exception thrown by a piece comes out of Run once every
    // piece has ended.
    void Run(int pieces, const std::function<void(int)>& work);

private:
    void Loop();
    void TakePieces();

    std::mutex runMutex_;  // one Run at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* work_ = nullptr;
    int pieces_ = 0;
    std::atomic<int> next_{0};
    int busy_ = 0;  // helpers not yet through the current run
    unsigned generation_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace nvs
