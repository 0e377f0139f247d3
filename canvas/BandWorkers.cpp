#include "canvas/BandWorkers.h"

#include <algorithm>

namespace nvs {

BandWorkers& BandWorkers::Shared() {
    static BandWorkers workers(std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 7));
    return workers;
}

BandWorkers::BandWorkers(int helpers) {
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

void BandWorkers::TakePieces() {
    for (int i = next_.fetch_add(1); i < pieces_; i = next_.fetch_add(1)) {
        try {
            (*work_)(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
    }
}

void BandWorkers::Loop() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        lock.unlock();
        TakePieces();
        lock.lock();
        if (--busy_ == 0) done_.notify_one();
    }
}

void BandWorkers::Run(int pieces, const std::function<void(int)>& work) {
    std::lock_guard<std::mutex> run(runMutex_);
    if (threads_.empty() || pieces <= 1) {
        std::exception_ptr failure;
        for (int i = 0; i < pieces; ++i) {
            try {
                work(i);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        pieces_ = pieces;
        next_.store(0);
        busy_ = static_cast<int>(threads_.size());
        failure_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    TakePieces();
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        work_ = nullptr;
        failure = failure_;
        failure_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nvs
