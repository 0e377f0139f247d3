#pragma once
// What a test learns of a thread from outside it: the bytes the calling thread wrote, and a wait
// that runs none of the GUI thread's events.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>

#include <chrono>
#include <functional>
#include <thread>

namespace nvs::test {

// Bytes the calling thread has passed to write() and its kin, by the kernel's count; -1 when
// the kernel does not keep it.
inline long long BytesThisThreadWrote() {
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Waits without running the GUI thread's events: nothing is handed on meanwhile.
inline bool WaitOffTheGuiThread(const std::function<bool()>& pred, int timeoutMs = 30000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace nvs::test
