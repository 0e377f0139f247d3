#pragma once
// Work handed from one thread to another through Qt's queued calls, with the order of the
// two threads made known to ThreadSanitizer. Qt is not built with the sanitizer and its
// mutexes and semaphores wait on futexes directly, so the sanitizer cannot see that a queued
// call runs after everything its sender did before, nor that a blocking call's sender goes
// on only after the call has run; without the marks every such hand-off reads as a race and
// real races would drown among them. In other builds the marks are empty.
#include <QMetaObject>
#include <QObject>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define NVS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NVS_THREAD_SANITIZER 1
#endif
#endif

#ifdef NVS_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace nvs {

// Everything this thread did so far happens before whatever follows a HandOffAcquire of the
// same token in another thread.
inline void HandOffRelease(const void* token) {
#ifdef NVS_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}
inline void HandOffAcquire(const void* token) {
#ifdef NVS_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

// Runs fn on target's thread and waits until it has run (Qt::BlockingQueuedConnection).
// False when the call could not be queued.
template <class F>
bool InvokeBlocking(QObject* target, F fn) {
    char token = 0;
    // Qt frees the queued call in either thread once it has run: the sender must see the
    // receiver's work before that, so the mark goes with the call's own destruction.
    struct Back {
        const char* token;
        ~Back() { HandOffAcquire(token); }
    };
    HandOffRelease(&token);
    const bool queued = QMetaObject::invokeMethod(
        target,
        [&token, &fn, back = Back{&token}] {
            HandOffAcquire(&token);
            fn();
            HandOffRelease(&token);
        },
        Qt::BlockingQueuedConnection);
    HandOffAcquire(&token);
    return queued;
}

// Queues fn to run on target's thread (Qt::QueuedConnection) without waiting for it.
template <class F>
bool InvokeQueued(QObject* target, F fn) {
    HandOffRelease(target);
    return QMetaObject::invokeMethod(
        target,
        [target, fn = std::move(fn)]() mutable {
            HandOffAcquire(target);
            fn();
        },
        Qt::QueuedConnection);
}

}  // namespace nvs
