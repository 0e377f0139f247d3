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
//
// Qt copies the call into an object of its own before queueing it and frees that object in
// either thread once it has run. So the marks go with that copy: made, it releases (all the
// sender did, the copy included, comes before the call); run, it acquires before it reads
// anything of itself; destroyed, it acquires what the receiver did. The mark is one per call
// site, an address the receiver knows without reading what the sender wrote.
template <class F>
bool InvokeBlocking(QObject* target, F fn) {
    static char site;
    struct Call {
        F* fn;
        explicit Call(F* f) : fn(f) {}
        Call(const Call& other) : fn(other.fn) { HandOffRelease(&site); }
        ~Call() { HandOffAcquire(&site); }
        void operator()() const {
            HandOffAcquire(&site);
            (*fn)();
            HandOffRelease(&site);
        }
    };
    const bool queued = QMetaObject::invokeMethod(target, Call(&fn), Qt::BlockingQueuedConnection);
    HandOffAcquire(&site);
    return queued;
}

// Queues fn to run on target's thread (Qt::QueuedConnection) without waiting for it.
template <class F>
bool InvokeQueued(QObject* target, F fn) {
    static char site;
    struct Call {
        F fn;
        explicit Call(F&& f) : fn(std::move(f)) {}
        Call(Call&& other) : fn(std::move(other.fn)) { HandOffRelease(&site); }
        Call(const Call& other) : fn(other.fn) { HandOffRelease(&site); }
        // Destroyed in the receiver's thread whether it ran or not (a call still queued when
        // the receiver goes): what it holds is the sender's.
        ~Call() { HandOffAcquire(&site); }
        void operator()() {
            HandOffAcquire(&site);
            fn();
        }
    };
    return QMetaObject::invokeMethod(target, Call(std::move(fn)), Qt::QueuedConnection);
}

}  // namespace nvs
