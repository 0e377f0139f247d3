#pragma once
// The survey-day soak's judgement of a gap between the GUI thread's pulses: how much of it was
// the program's own and how much the machine's.
#include <algorithm>
#include <map>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace nvs::test {

// Where a thread of the process stood at one moment, as the kernel shows it (/proc): its state,
// the system call it is in and, for a call on a file descriptor, what that descriptor is.
struct ThreadLook {
    char state = '?';   // R runnable (on a processor or waiting for one), S asleep, D in the disk's hands
    long call = -1;     // the system call it is blocked in; -1 when running in its own code or unknown
    std::string on;     // what the call's descriptor is ("anon_inode:[eventfd]", "pipe:[..]", a path)
    std::string wchan;  // where in the kernel it sleeps
    // Its time on a processor so far, in ms, as the kernel counts it at the look (for a thread
    // on a processor that includes the moment of the look); -1 when the kernel did not say.
    double onCpu = -1;
    int processor = -1;  // the processor it is on, or last ran on
};

// What a control thread saw of the machine at one of its wakes (tests/soak's MachinePulse). The
// moment and every figure of the machine are read together, before the control thread's own
// work (its file append, which a busy disk may hold): a figure read later would belong to
// another moment than the one it is stamped with.
struct MachineSample {
    double at = 0;        // ms since the start, at the wake
    // How long reading the figures below took: a look held between its reads (its thread lost
    // its processor) is not of one moment, and says nothing of where the time went.
    double readSpan = 0;
    double lateness = 0;  // ms the wake came after its time
    double stretch = 1;   // wall time / CPU time of the 1 ms of work
    double fileWrite = 0;  // ms to open, append a line to and close its file
    // Each processor's time as the kernel accounts it (/proc/stat), in ms: it counts a
    // processor's timer ticks, so time in which the processor did not run at all (its
    // host did not run this machine's processor) is missing from it.
    std::vector<double> processorMs;
    // The GUI thread at that moment, and the names of the program's other threads that were
    // runnable then (wanting a processor or on one).
    ThreadLook gui;
    std::vector<std::string> runnable;
};

// What the GUI thread waited for in one look: "a thread of the program" (a read or write of an
// event counter or a pipe another thread serves, a lock), "the disk", "a device", "a processor"
// (runnable: on one or waiting for one), "a sleep of its own", "its event loop" (idle, waiting
// for an input or a timer), or "unknown".
inline std::string WaitKind(const ThreadLook& t) {
    if (t.state == 'R') return "a processor";
    if (t.state == 'D') return "the disk";
    switch (t.call) {
        case SYS_nanosleep:
        case SYS_clock_nanosleep:
            return "a sleep of its own";
        case SYS_futex:
            return "a thread of the program";
#ifdef SYS_poll
        case SYS_poll:
#endif
        case SYS_ppoll:
#ifdef SYS_select
        case SYS_select:
#endif
        case SYS_pselect6:
#ifdef SYS_epoll_wait
        case SYS_epoll_wait:
#endif
        case SYS_epoll_pwait:
            return "its event loop";
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_sync_file_range:
#ifdef SYS_rename
        case SYS_rename:
#endif
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_openat:
#ifdef SYS_unlink
        case SYS_unlink:
#endif
            return "the disk";
        case SYS_read:
        case SYS_write:
        case SYS_readv:
        case SYS_writev:
        case SYS_pread64:
        case SYS_pwrite64:
            if (t.on.rfind("anon_inode:[eventfd]", 0) == 0 || t.on.rfind("pipe:", 0) == 0 ||
                t.on.rfind("anon_inode:", 0) == 0)
                return "a thread of the program";
            if (t.on.rfind("/dev/", 0) == 0 || t.on.rfind("socket:", 0) == 0) return "a device";
            if (t.on.rfind("/", 0) == 0) return "the disk";
            return "unknown";
        default:
            return "unknown";
    }
}

// The name of a system call for the account.
inline std::string CallName(long call) {
    switch (call) {
        case SYS_read: return "read()";
        case SYS_write: return "write()";
        case SYS_futex: return "a lock (futex)";
        case SYS_fsync: return "fsync()";
        case SYS_fdatasync: return "fdatasync()";
        case SYS_nanosleep:
        case SYS_clock_nanosleep: return "a sleep";
#ifdef SYS_poll
        case SYS_poll:
#endif
        case SYS_ppoll: return "poll()";
#ifdef SYS_rename
        case SYS_rename:
#endif
        case SYS_renameat:
        case SYS_renameat2: return "rename()";
        case SYS_openat: return "open()";
        case -1: return "its own code";
        default: return "system call " + std::to_string(call);
    }
}

// What the GUI thread waited for in a gap, from the control thread's looks inside it: each kind
// with how many of the looks found it there, the most found first; for a thread of the program
// the calls it was in and the other threads that wanted a processor meanwhile (a thread that
// serves the GUI thread and itself waits for a processor holds the GUI thread that long); for
// the disk where the kernel held it. Empty when no look fell inside the gap.
inline std::string WaitAccount(double start, double end, const std::vector<MachineSample>& machine) {
    struct Kind {
        int looks = 0;
        std::map<std::string, int> details;
    };
    std::map<std::string, Kind> kinds;
    int looks = 0;
    for (const MachineSample& s : machine) {
        if (s.at <= start) continue;
        if (s.at >= end) break;
        if (s.gui.state == '?') continue;
        ++looks;
        const std::string kind = WaitKind(s.gui);
        Kind& k = kinds[kind];
        ++k.looks;
        if (kind == "a thread of the program") {
            std::string d = CallName(s.gui.call) + (s.gui.on.empty() ? "" : " of " + s.gui.on);
            ++k.details[d];
            for (const std::string& t : s.runnable) ++k.details["runnable meanwhile: " + t];
        } else if (kind == "the disk") {
            ++k.details[CallName(s.gui.call) + (s.gui.wchan.empty() || s.gui.wchan == "0" ? "" : " in " + s.gui.wchan)];
        } else if (kind == "a device" || kind == "unknown") {
            ++k.details[CallName(s.gui.call) + (s.gui.on.empty() ? "" : " of " + s.gui.on)];
        }
    }
    if (looks == 0) return {};
    std::vector<std::pair<std::string, const Kind*>> order;
    for (const auto& [name, k] : kinds) order.push_back({name, &k});
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second->looks > b.second->looks; });
    std::string text;
    for (const auto& [name, k] : order) {
        if (!text.empty()) text += "; ";
        text += name + " (" + std::to_string(k->looks) + " of " + std::to_string(looks) + " looks";
        std::vector<std::pair<std::string, int>> details(k->details.begin(), k->details.end());
        std::stable_sort(details.begin(), details.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (size_t i = 0; i < details.size() && i < 4; ++i)
            text += ", " + details[i].first + " " + std::to_string(details[i].second);
        text += ")";
    }
    return text;
}

// A gap between two GUI pulses. The kernel counts, for the GUI thread alone, the time it spent
// on a processor and the time it waited, runnable, for one; the rest of the gap it was not
// runnable: idle in the event loop between events, or blocked in a call (a sleep, a read or
// write held by a device or the disk, a lock). The machine's doing, and taken off the gap:
// - the GUI thread's wait for a processor;
// - a sleep in its event loop past the moment its pulse was due: a wake the system gave late;
// - time its processor did not run at all while the GUI thread was on it (HeldUnderTheGuiThread).
// Everything else in the gap is the program's own, and only that is held to the bound. No other
// figure excuses a gap: what another thread saw is not what the GUI thread did.
struct GuiGap {
    double start = 0, end = 0;
    // The GUI thread's, during the gap; -1 when the kernel did not say.
    double runQueueWait = -1, onCpu = -1;
    // How long the GUI thread slept in its event loop past the moment its pulse was due.
    double lateWake = 0;
    // The processor the GUI thread was on at the pulses that end the gap.
    int processorAtStart = -1, processorAtEnd = -1;
    // For the output only: the longest any other thread of the process waited for a processor.
    double otherThreadsWait = 0;
};

struct StallVerdict {
    double gap = 0, start = 0;
    double guiRunQueueWait = 0, guiOnCpu = 0, guiLateWake = 0, otherThreadsWait = 0;
    double own = 0;  // the gap less what the machine did (above)
    int processorAtStart = -1, processorAtEnd = -1;
    double processorMissing = -1;  // time in the gap the GUI thread's processor did not run; -1: unknown
    double processorHeld = 0;      // what of it is taken off the gap
    // For the output only: the control thread's figures in the same time.
    double machineLateness = 0, machineStretch = 1, machineFileWrite = 0;
    // What the GUI thread waited for in the gap (WaitAccount).
    std::string waitedFor;
    bool BlockedGui(double boundMs) const { return own > boundMs; }
};

// How far a processor's accounted time may fall behind the clock with the processor running:
// /proc/stat counts in hundredths of a second, from timer ticks.
inline const double kAccountingGrainMs = 2000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));

// How far apart in time the figures of one look may be read: a look held longer between its
// reads (its thread lost its processor) is not of one moment, and places no time.
constexpr double kOneMomentMs = 1.0;

inline bool PlacesTime(const MachineSample& s) {
    return s.readSpan <= kOneMomentMs && s.gui.onCpu >= 0 && s.gui.processor >= 0 &&
           static_cast<size_t>(s.gui.processor) < s.processorMs.size();
}

// On a virtual machine the host may leave a processor unscheduled for a tenth of a second. The
// kernel still counts that time as the GUI thread's on a processor when the GUI thread was on
// it, but the processor's timer ticks stop, so its accounted time (/proc/stat) falls behind the
// clock. What is taken off is placed by the control thread's looks inside the gap: over a run of
// looks between which the GUI thread stayed on one processor all the time, what that
// processor's accounted time fell behind the clock, less the accounting's grain. Between looks
// where the GUI thread was off its processor for a while (waiting for it, where a hole is
// already taken off, or blocked in a call, which is the program's own) nothing is placed, nor
// before the first look or after the last.
inline double HeldUnderTheGuiThread(double start, double end, const std::vector<MachineSample>& machine) {
    double held = 0;
    const MachineSample* runFrom = nullptr;  // the first look of a run on one processor
    const MachineSample* last = nullptr;     // the latest look
    double offInRun = 0;                     // the GUI thread's time off the processor in the run
    const auto endRun = [&] {
        if (runFrom != nullptr && last != runFrom) {
            const int cpu = runFrom->gui.processor;
            const double missing =
                (last->at - runFrom->at) - (last->processorMs[cpu] - runFrom->processorMs[cpu]);
            held += std::max(0.0, missing - offInRun - kAccountingGrainMs);
        }
        runFrom = nullptr;
        offInRun = 0;
    };
    for (const MachineSample& s : machine) {
        if (s.at <= start) continue;
        if (s.at >= end) break;
        if (!PlacesTime(s)) {
            endRun();
            last = nullptr;
            continue;
        }
        const bool onThroughout = last != nullptr && s.gui.processor == last->gui.processor &&
                                  (s.at - last->at) - (s.gui.onCpu - last->gui.onCpu) <= kOneMomentMs;
        if (onThroughout) {
            if (runFrom == nullptr) runFrom = last;
            offInRun += std::max(0.0, (s.at - last->at) - (s.gui.onCpu - last->gui.onCpu));
        } else {
            endRun();
        }
        last = &s;
    }
    endRun();
    return held;
}

inline StallVerdict Judge(const GuiGap& g, const std::vector<MachineSample>& machine) {
    StallVerdict v;
    v.start = g.start;
    v.gap = g.end - g.start;
    v.guiRunQueueWait = g.runQueueWait;
    v.guiOnCpu = g.onCpu;
    v.guiLateWake = g.lateWake;
    v.otherThreadsWait = g.otherThreadsWait;
    v.processorAtStart = g.processorAtStart;
    v.processorAtEnd = g.processorAtEnd;
    const MachineSample* before = nullptr;
    const MachineSample* after = nullptr;
    for (const MachineSample& s : machine) {
        if (s.at <= g.start) before = &s;
        if (s.at >= g.end) {
            after = &s;
            break;
        }
    }
    const int cpu = g.processorAtEnd;
    if (before && after && cpu >= 0 && static_cast<size_t>(cpu) < before->processorMs.size() &&
        static_cast<size_t>(cpu) < after->processorMs.size()) {
        // The samples' span holds the gap; what the processor ran of the span, it may have run
        // outside the gap, so only what is missing from the gap's own length is known to be in it.
        v.processorMissing = std::max(0.0, v.gap - (after->processorMs[cpu] - before->processorMs[cpu]));
    }
    // Without the kernel's figures nothing of the gap is known to be the machine's.
    if (g.runQueueWait >= 0) {
        if (g.onCpu > 0) v.processorHeld = std::min(HeldUnderTheGuiThread(g.start, g.end, machine), g.onCpu);
        v.own = v.gap - g.runQueueWait - g.lateWake - v.processorHeld;
    } else {
        v.own = v.gap;
    }
    double stretchSum = 0;
    int inGap = 0;
    for (const MachineSample& s : machine) {
        if (s.at < g.start) continue;
        if (s.at > g.end + 10) break;
        v.machineLateness = std::max(v.machineLateness, s.lateness);
        v.machineFileWrite = std::max(v.machineFileWrite, s.fileWrite);
        stretchSum += s.stretch;
        ++inGap;
    }
    if (inGap > 0) v.machineStretch = stretchSum / inGap;
    v.waitedFor = WaitAccount(g.start, g.end, machine);
    return v;
}

}  // namespace nvs::test
