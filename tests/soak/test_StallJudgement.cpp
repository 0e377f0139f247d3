// The soak's judgement of a GUI gap: what it takes off as the machine's doing, and that nothing
// the GUI thread did itself is ever taken off twice or at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "soak/StallJudgement.h"

namespace {

using nvs::test::GuiGap;
using nvs::test::Judge;
using nvs::test::MachineSample;

// A stretch of a gap: what the GUI thread did, on which processor, and whether that processor
// ran (its host ran it) meanwhile.
enum class Gui { On, Waiting, Off };
struct Phase {
    double ms;
    Gui gui;
    int processor;
    bool processorRan;
};

struct Case {
    const char* name;
    std::vector<Phase> phases;
    double lateWake;  // of the Off time, what was a sleep past the pulse's due moment
    double own;       // the verdict's own part
    bool kernelSays = true;
    double readSpan = 0.1;  // how long each look's reads took
};

// The gap the phases make from 1000 ms on, with the control thread's looks every 10 ms from
// 985 ms to 20 ms past the gap, each reading the processors' accounted time and the GUI thread.
nvs::test::StallVerdict JudgeGap(const Case& c) {
    double gapMs = 0, onCpu = 0, waiting = 0;
    for (const Phase& p : c.phases) {
        gapMs += p.ms;
        if (p.gui == Gui::On) onCpu += p.ms;
        if (p.gui == Gui::Waiting) waiting += p.ms;
    }
    GuiGap g;
    g.start = 1000;
    g.end = 1000 + gapMs;
    g.onCpu = c.kernelSays ? onCpu : -1;
    g.runQueueWait = c.kernelSays ? waiting : -1;
    g.lateWake = c.lateWake;
    g.processorAtStart = c.phases.front().processor;
    g.processorAtEnd = c.phases.back().processor;
    // Where everything stood at a moment: the GUI thread's time on a processor, the processor it
    // last ran on, and each of four processors' accounted time (all run outside the gap).
    const auto at = [&](double t, MachineSample& s) {
        s.at = t;
        s.readSpan = c.readSpan;
        s.processorMs.assign(4, t);
        s.gui.onCpu = 0;
        s.gui.processor = c.phases.front().processor;
        s.gui.state = 'R';
        double from = 1000;
        for (const Phase& p : c.phases) {
            const double in = std::clamp(t - from, 0.0, p.ms);
            if (!p.processorRan) s.processorMs[p.processor] -= in;
            if (p.gui == Gui::On) s.gui.onCpu += in;
            if (in > 0 && p.gui == Gui::On) s.gui.processor = p.processor;
            from += p.ms;
        }
    };
    std::vector<MachineSample> machine;
    for (double t = 985; t <= g.end + 20; t += 10) at(t, machine.emplace_back());
    return Judge(g, machine);
}

TEST(StallJudgement, TakesOffOnlyWhatTheMachineDidAndNothingTwice) {
    const double grain = nvs::test::kAccountingGrainMs;
    const Case cases[] = {
        {"busy on a processor that ran", {{200, Gui::On, 1, true}}, 0, 200},
        {"blocked in a call", {{195, Gui::Off, 1, true}, {5, Gui::On, 1, true}}, 0, 200},
        {"waited for a processor", {{100, Gui::Waiting, 1, true}, {20, Gui::On, 1, true}}, 0, 20},
        {"woken late from the event loop's sleep", {{100, Gui::Off, 1, true}, {10, Gui::On, 1, true}}, 100, 10},
        // The looks inside the gap (1005 to 1105 ms) find 95 ms of the hole under the GUI thread.
        {"on a processor its host did not run", {{100, Gui::On, 1, false}, {10, Gui::On, 1, true}}, 0,
         110 - (95 - grain)},
        // The hole fell in the wait for a processor, already taken off: the work stays.
        {"a hole in the wait and work of its own", {{100, Gui::Waiting, 1, false}, {100, Gui::On, 1, true}}, 0, 100},
        // The same gap either way round: a hole in the wait and 128 ms of work is the program's;
        // 14 ms of work under which its processor did not run for 115 ms is the machine's.
        {"a hole in the wait, then work",
         {{115, Gui::Waiting, 3, false}, {12, Gui::Waiting, 3, true}, {128, Gui::On, 3, true}}, 0, 128},
        // The looks from 1135 ms on find 107 ms of the hole under the GUI thread.
        {"a wait, then a hole under the work",
         {{127, Gui::Waiting, 3, true}, {115, Gui::On, 3, false}, {13, Gui::On, 3, true}}, 0,
         255 - 127 - (107 - grain)},
        {"a hole in the sleep and work of its own", {{100, Gui::Off, 1, false}, {110, Gui::On, 1, true}}, 100, 110},
        {"a hole while blocked in a call", {{100, Gui::Off, 1, false}, {10, Gui::On, 1, true}}, 0, 110},
        {"a hole of another processor", {{110, Gui::On, 0, true}, {100, Gui::Off, 1, false}}, 0, 210},
        // A run on each processor: the hole under the GUI thread on processor 1 is taken off once.
        {"moved to another processor after a hole",
         {{55, Gui::On, 1, true}, {50, Gui::On, 1, false}, {50, Gui::On, 0, true}}, 0, 155 - (50 - grain)},
        {"moved to another processor before a hole",
         {{55, Gui::On, 0, true}, {50, Gui::On, 1, false}, {50, Gui::On, 1, true}}, 0, 155 - (40 - grain)},
        {"the kernel did not say", {{100, Gui::On, 1, false}, {10, Gui::On, 1, true}}, 0, 110, false},
        {"looks held between their reads", {{100, Gui::On, 1, false}, {10, Gui::On, 1, true}}, 0, 110, true, 5},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(JudgeGap(c).own, c.own) << c.name;
}

// A gap the GUI thread spent all on processor 0.
GuiGap OnProcessorZero(double start, double end) {
    GuiGap g;
    g.start = start;
    g.end = end;
    g.onCpu = end - start;
    g.runQueueWait = 0;
    g.processorAtStart = g.processorAtEnd = 0;
    return g;
}

// Time the processor did not run outside the gap is not the gap's.
TEST(StallJudgement, AHoleBesideTheGapIsNotTakenOff) {
    const GuiGap g = OnProcessorZero(1000, 1100);
    // The control thread woke late around the gap, so its samples span 300 ms, of which the
    // processor ran 200: the 100 ms it did not run may all lie outside the gap.
    std::vector<MachineSample> machine(2);
    machine[0].at = 900;
    machine[0].processorMs = {0};
    machine[1].at = 1200;
    machine[1].processorMs = {200};
    EXPECT_DOUBLE_EQ(Judge(g, machine).own, 100);
}

// The GUI thread busy 150 ms of its own while the control thread's append, begun just before
// the gap, was held 200 ms: the samples either side were read when they were stamped, so the
// processor that ran all along is seen to have run, and nothing of the work is taken off.
TEST(StallJudgement, WorkWhileTheControlThreadsAppendWasHeldIsTheProgramsOwn) {
    const GuiGap g = OnProcessorZero(1000, 1150);
    std::vector<MachineSample> machine(2);
    machine[0].at = 998;
    machine[0].processorMs = {998};
    machine[1].at = 1210;  // the next wake, after the held append
    machine[1].processorMs = {1210};
    EXPECT_DOUBLE_EQ(Judge(g, machine).own, 150);
}

// What the GUI thread waited for, named from the control thread's looks inside the gap.
TEST(StallJudgement, TheAccountNamesWhatTheGuiThreadWaitedFor) {
    using nvs::test::ThreadLook;
    struct Case {
        const char* name;
        ThreadLook look;
        std::vector<std::string> runnable;
        std::string account;  // how the account begins
    };
    const Case cases[] = {
        {"read() of an event counter another thread writes", {'S', SYS_read, "anon_inode:[eventfd]", "eventfd_read"},
         {"port-reader"},
         "a thread of the program (3 of 3 looks, read() of anon_inode:[eventfd] 3, runnable meanwhile: port-reader 3)"},
        {"a lock", {'S', SYS_futex, "", "futex_wait_queue"}, {}, "a thread of the program (3 of 3 looks, a lock (futex) 3"},
        {"a write into a pipe", {'S', SYS_write, "pipe:[4242]", "pipe_write"}, {}, "a thread of the program (3 of 3 looks"},
        {"fsync() of a file", {'D', SYS_fsync, "/home/s/NorvikVS.ini.tmpAb12Cd", "jbd2_log_wait_commit"}, {},
         "the disk (3 of 3 looks, fsync() in jbd2_log_wait_commit 3)"},
        {"runnable", {'R', -1, "", "0"}, {}, "a processor (3 of 3 looks)"},
        {"a sleep", {'S', SYS_clock_nanosleep, "", "hrtimer_nanosleep"}, {}, "a sleep of its own (3 of 3 looks)"},
        {"a terminal", {'S', SYS_read, "/dev/pts/7", "n_tty_read"}, {}, "a device (3 of 3 looks, read() of /dev/pts/7 3)"},
        {"idle in the event loop", {'S', SYS_poll, "", "do_sys_poll"}, {}, "its event loop (3 of 3 looks)"},
    };
    for (const Case& c : cases) {
        std::vector<MachineSample> machine(5);
        for (int i = 0; i < 5; ++i) {
            machine[i].at = 990 + 10 * i;  // 990 and 1030 lie outside the gap
            machine[i].gui = c.look;
            machine[i].runnable = c.runnable;
        }
        const std::string account = nvs::test::WaitAccount(995, 1030, machine);
        EXPECT_EQ(account.substr(0, c.account.size()), c.account) << c.name << ": " << account;
    }
    // Most looks first.
    std::vector<MachineSample> mixed(4);
    for (int i = 0; i < 4; ++i) mixed[i].at = 1000 + i;
    mixed[0].gui = {'R', -1, "", ""};
    for (int i = 1; i < 4; ++i) mixed[i].gui = {'D', SYS_fsync, "", ""};
    EXPECT_EQ(nvs::test::WaitAccount(900, 1100, mixed), "the disk (3 of 4 looks, fsync() 3); a processor (1 of 4 looks)");
    EXPECT_EQ(nvs::test::WaitAccount(2000, 2100, mixed), "");
}

}  // namespace
