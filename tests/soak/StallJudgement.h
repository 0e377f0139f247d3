#pragma once
// The survey-day soak's judgement of a gap between the GUI thread's pulses: how much of it was
// the program's own and how much the machine's.
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace nvs::test {

// What a control thread saw of the machine at one of its wakes (tests/soak's MachinePulse).
struct MachineSample {
    double at = 0;        // ms since the start, at the wake
    double lateness = 0;  // ms the wake came after its time
    double stretch = 1;   // wall time / CPU time of the 1 ms of work
    double fileWrite = 0;  // ms to open, append a line to and close its file
    // Each processor's time as the kernel accounts it (/proc/stat), in ms: it counts a
    // processor's timer ticks, so time in which the processor did not run at all (its
    // host did not run this machine's processor) is missing from it.
    std::vector<double> processorMs;
};

// A gap between two GUI pulses. The kernel counts, for the GUI thread alone, the time it spent
// on a processor and the time it waited, runnable, for one; the rest of the gap it was not
// runnable: idle in the event loop between events, or blocked in a call (a sleep, a read or
// write held by a device or the disk, a lock). The machine's doing, and taken off the gap:
// - the GUI thread's wait for a processor;
// - a sleep in its event loop past the moment its pulse was due: a wake the system gave late;
// - time its processor did not run at all while the GUI thread was on it. On a virtual machine
//   the host may leave a processor unscheduled for a tenth of a second; the kernel still counts
//   that time as the GUI thread's on a processor, but the processor's own timer ticks stop, so
//   the processor's accounted time (/proc/stat) falls behind the clock by it. Only what must lie
//   in the gap is taken, less the accounting's grain, less the wait and the late wakes it may
//   overlap, and no more than the time the GUI thread was on a processor; only when the GUI
//   thread was on the same processor at both ends of the gap.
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
    bool BlockedGui(double boundMs) const { return own > boundMs; }
};

// How far a processor's accounted time may fall behind the clock with the processor running:
// /proc/stat counts in hundredths of a second, from timer ticks.
inline const double kAccountingGrainMs = 2000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));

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
        if (v.processorMissing >= 0 && g.processorAtStart == g.processorAtEnd && g.onCpu > 0)
            v.processorHeld = std::clamp(v.processorMissing - kAccountingGrainMs - g.runQueueWait - g.lateWake, 0.0,
                                         g.onCpu);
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
    return v;
}

}  // namespace nvs::test
