#pragma once
// Holds a picture's helper threads where they wake for a run, as a machine that gives them no
// processor does, until let go (BandWorkers' hook for helpers coming to a run).
#include <condition_variable>
#include <mutex>

namespace nvs::test {

class HeldHelpers {
public:
    // Called by each helper as it comes to a run: waits until let go.
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --waiting_;
    }
    // Waits until n helpers are held.
    void WaitForHeld(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ >= n; });
    }
    void LetGo() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

}  // namespace nvs::test
