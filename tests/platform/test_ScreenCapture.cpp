// Copying the screens at a screenshot tick: the GUI thread copies them and returns without
// waiting for any other thread, however busy the machine keeps those threads.
#include <gtest/gtest.h>

#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ScreenCapture.h"

namespace {

// Holds every thread of Qt's shared pool in a task of its own until Release (or, so a copy
// that waits for the pool cannot hang the test, until a long while has passed).
class HeldPool {
public:
    HeldPool() {
        QThreadPool* pool = QThreadPool::globalInstance();
        tasks_ = pool->maxThreadCount();
        for (int i = 0; i < tasks_; ++i)
            pool->start([this] {
                std::unique_lock<std::mutex> lock(mutex_);
                ++running_;
                changed_.notify_all();
                if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; }))
                    timedOut_ = true;
            });
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return running_ == tasks_; });
    }
    ~HeldPool() {
        Release();
        QThreadPool::globalInstance()->waitForDone();
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // True when a task gave up waiting: something held the pool's threads that long.
    bool TimedOut() {
        std::lock_guard<std::mutex> lock(mutex_);
        return timedOut_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int tasks_ = 0, running_ = 0;
    bool released_ = false, timedOut_ = false;
};

// A machine so busy that Qt's worker threads get no processor is played by a pool whose every
// thread is taken: a copy that handed work to the pool and waited for it would come back only
// when the tasks give up, long after the pool is released here.
TEST(ScreenCapture, CopyDoesNotWaitForOtherThreads) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    std::vector<nvs::ScreenGrab> grabs;
    {
        HeldPool held;
        grabs = nvs::GrabScreens();
        held.Release();
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_FALSE(held.TimedOut()) << "the copy waited for a worker thread of the pool";
    }
    ASSERT_FALSE(grabs.empty());
    for (const nvs::ScreenGrab& g : grabs) {
        ASSERT_FALSE(g.image.isNull());
        EXPECT_EQ(g.image.size(), g.geometry.size());
    }
}

}  // namespace
