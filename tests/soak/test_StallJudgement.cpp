// The soak's judgement of a GUI gap: what it takes off as the machine's doing, and that nothing
// the GUI thread did itself is ever taken off twice or at all.
#include <gtest/gtest.h>

#include "soak/StallJudgement.h"

namespace {

using nvs::test::GuiGap;
using nvs::test::Judge;
using nvs::test::MachineSample;

struct Case {
    const char* name;
    double gap, onCpu, runQueueWait, lateWake;
    int processorAtStart, processorAtEnd;
    double accountedOfGap;  // what processor 1 ran, by its accounted time, in the samples' span
    double own;             // the verdict's own part
};

TEST(StallJudgement, TakesOffOnlyWhatTheMachineDidAndNothingTwice) {
    const double grain = nvs::test::kAccountingGrainMs;
    const Case cases[] = {
        {"busy on a processor that ran", 200, 200, 0, 0, 1, 1, 200, 200},
        {"blocked in a call", 200, 5, 0, 0, 1, 1, 200, 200},
        {"waited for a processor", 120, 20, 100, 0, 1, 1, 120, 20},
        {"woken late from the event loop's sleep", 110, 10, 0, 100, 1, 1, 110, 10},
        {"on a processor its host did not run", 110, 110, 0, 0, 1, 1, 10, 20 + grain},
        // The hole fell in the sleep, already taken off as the late wake: the work stays.
        {"a hole in the sleep and work of its own", 210, 100, 0, 100, 1, 1, 110, 110},
        // The hole fell in the wait for a processor, already taken off: the work stays.
        {"a hole in the wait and work of its own", 200, 100, 100, 0, 1, 1, 100, 100},
        {"no more than the time on a processor", 150, 30, 0, 0, 1, 1, 0, 120},
        {"another processor at the end", 110, 110, 0, 0, 0, 1, 10, 110},
        {"the kernel did not say", 110, -1, -1, 0, 1, 1, 10, 110},
    };
    for (const Case& c : cases) {
        GuiGap g;
        g.start = 1000;
        g.end = 1000 + c.gap;
        g.onCpu = c.onCpu;
        g.runQueueWait = c.runQueueWait;
        g.lateWake = c.lateWake;
        g.processorAtStart = c.processorAtStart;
        g.processorAtEnd = c.processorAtEnd;
        // Control-thread samples 5 ms either side of the gap; processor 0 always ran.
        std::vector<MachineSample> machine(4);
        machine[0].at = 990;
        machine[1].at = 995;
        machine[2].at = g.end + 5;
        machine[3].at = g.end + 10;
        for (MachineSample& s : machine) s.processorMs = {s.at, 0};
        machine[0].processorMs[1] = 500;
        machine[1].processorMs[1] = 505;
        machine[2].processorMs[1] = 505 + c.accountedOfGap + 10;
        machine[3].processorMs[1] = 505 + c.accountedOfGap + 15;
        EXPECT_DOUBLE_EQ(Judge(g, machine).own, c.own) << c.name;
    }
}

// Time the processor did not run outside the gap is not the gap's.
TEST(StallJudgement, AHoleBesideTheGapIsNotTakenOff) {
    GuiGap g;
    g.start = 1000;
    g.end = 1100;
    g.onCpu = 100;
    g.runQueueWait = 0;
    g.processorAtStart = g.processorAtEnd = 0;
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
    GuiGap g;
    g.start = 1000;
    g.end = 1150;
    g.onCpu = 150;
    g.runQueueWait = 0;
    g.processorAtStart = g.processorAtEnd = 0;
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
