// A survey day replayed through the real program: the main window offscreen in a temporary
// home, the simulated receivers of scripts/simulate-survey.py on pseudo-terminals (own boat at
// 10 Hz with RTK fix changes and outages, two extra boats, the sounder at 20 Hz), corrections
// from RTKLIB's str2str as a local NTRIP caster, the map following the boat. Time runs
// NVS_SOAK_SPEED times faster than real time for NVS_SOAK_HOURS hours of data. The program's own
// event loop runs it, as in the field; memory is sampled by a timer, and Stop is clicked inside
// the time the stalls are judged in.
//
// Checked at the end: every depth the sounder sent is one survey row, once and in order;
// resident memory after the first tenth of the run grows by no more than 50 MB; no gap between
// the ticks of a 10 ms timer on the GUI thread is over 50 ms once what the machine did to the
// GUI thread in it is taken off (soak/StallJudgement.h: its wait for a processor, a sleep in its
// event loop past the pulse's due moment, a processor that did not run under it; the rest of a
// gap the GUI thread ran or was blocked, which is the program's doing); the output says whether each long
// stall was the GUI thread's or the busy machine's, with what a control thread saw meanwhile
// (how late it woke, how long a file append took, how much slower than alone its work ran);
// every file under the data root is closed after Stop; every correction byte the caster client
// received reached the receiver's pty or was counted and reported as not delivered (in the
// NTRIP window and the Events log). The figures are printed for the README.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/RtcmTestData.h"
#include "gnss/Str2strCaster.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "soak/StallJudgement.h"
#include "support/TestSupport.h"

namespace {

double EnvNumber(const char* name, double fallback) {
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d > 0 ? d : fallback;
}

// Files under root that this process still holds open.
QStringList OpenFilesUnder(const QString& root) {
    QStringList open;
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(root)) open << target;
    }
    return open;
}

// The raw depth column of every survey row of the files in folder, in file order.
std::vector<std::string> RowDepths(const QString& csvPath) {
    std::vector<std::string> depths;
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly)) return depths;
    int depthColumn = -1;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty()) continue;
        const QList<QByteArray> cols = line.split(',');
        if (depthColumn < 0) {
            for (int i = 0; i < cols.size(); ++i)
                if (cols[i].trimmed().toLower().contains("raw")) {
                    depthColumn = i;
                    break;
                }
            continue;  // the header row
        }
        if (depthColumn < cols.size()) depths.push_back(cols[depthColumn].trimmed().toStdString());
    }
    return depths;
}

using SteadyClock = std::chrono::steady_clock;

double MillisecondsSince(SteadyClock::time_point t0, SteadyClock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
}

// The kernel's account of the calling thread, in ms: time on a processor, and time it waited,
// runnable, for one (the run queue). Both -1 when the kernel does not say.
struct SchedulerAccount {
    double onCpu = -1, runQueueWait = -1;
};
SchedulerAccount ThisThreadAccount() {
    char text[128];
    FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (f == nullptr) return {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    unsigned long long onCpu = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &onCpu, &waiting) != 2) return {};
    return {onCpu / 1e6, waiting / 1e6};
}

// The run-queue wait of every thread of the process, in ms, by thread id.
std::map<long, double> ThreadsRunQueueWait() {
    std::map<long, double> waits;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        FILE* f = std::fopen(("/proc/self/task/" + tid.toStdString() + "/schedstat").c_str(), "r");
        if (f == nullptr) continue;
        unsigned long long onCpu = 0, waiting = 0;
        if (std::fscanf(f, "%llu %llu", &onCpu, &waiting) == 2) waits[tid.toLong()] = waiting / 1e6;
        std::fclose(f);
    }
    return waits;
}

double ThreadCpuMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The GUI thread's sleeps in its event loop. Idle, the loop sleeps in poll() until an input
// comes or its next timer is due, and the pulse's timer is due every 10 ms. A sleep that goes
// on past the pulse's due moment is a wake the system gave late (its timer fired late, or an
// input's wake-up waited on a processor that did not run), which is the machine's doing as a
// wait for a processor is: nothing the program does makes the system wake it late. Only that
// part is counted: the sleep up to the due moment, and the wait for a processor after the wake
// (which the kernel already counts as such), are not. Waits outside the loop's poll (a sleep,
// a blocked read or write, a lock) are the program's own and are not seen here at all.
struct PollFdAbi {  // glib's GPollFD on Unix
    int fd;
    unsigned short events, revents;
};
using PollFuncAbi = int (*)(PollFdAbi*, unsigned, int);
struct EventLoopSleeps {
    PollFuncAbi systemPoll = nullptr;
    long guiThread = 0;
    int schedstat = -1;     // /proc/thread-self/schedstat of the GUI thread, kept open
    double lateWakeMs = 0;  // the GUI thread's only
    long long sleeps = 0;   // polls of the GUI thread that could sleep
    // When the pulse is next due, set by the pulse: the loop is never meant to sleep past it.
    SteadyClock::time_point pulseDue = SteadyClock::time_point::max();
};
EventLoopSleeps g_sleeps;

double RunQueueWaitOf(int fd) {
    char text[128];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    text[n] = 0;
    unsigned long long onCpu = 0, waiting = 0;
    return std::sscanf(text, "%llu %llu", &onCpu, &waiting) == 2 ? waiting / 1e6 : -1;
}

int TimedPoll(PollFdAbi* fds, unsigned n, int timeoutMs) {
    if (timeoutMs == 0 || static_cast<long>(gettid()) != g_sleeps.guiThread || g_sleeps.schedstat < 0)
        return g_sleeps.systemPoll(fds, n, timeoutMs);
    const double waitBefore = RunQueueWaitOf(g_sleeps.schedstat);
    const auto before = SteadyClock::now();
    const int ready = g_sleeps.systemPoll(fds, n, timeoutMs);
    const auto after = SteadyClock::now();
    const double waitAfter = RunQueueWaitOf(g_sleeps.schedstat);
    if (waitBefore >= 0 && waitAfter >= 0) {
        ++g_sleeps.sleeps;
        const auto from = std::max(before, g_sleeps.pulseDue);
        if (after > from)
            g_sleeps.lateWakeMs += std::max(0.0, MillisecondsSince(from, after) - (waitAfter - waitBefore));
    }
    return ready;
}

// Puts TimedPoll under the GUI thread's event loop (glib's default context, which Qt's
// dispatcher of the main thread iterates); false when glib is not there.
bool WatchEventLoopSleeps() {
    using SetPoll = void (*)(void*, PollFuncAbi);
    using GetPoll = PollFuncAbi (*)(void*);
    const auto set = reinterpret_cast<SetPoll>(dlsym(RTLD_DEFAULT, "g_main_context_set_poll_func"));
    const auto get = reinterpret_cast<GetPoll>(dlsym(RTLD_DEFAULT, "g_main_context_get_poll_func"));
    if (set == nullptr || get == nullptr) return false;
    g_sleeps.guiThread = static_cast<long>(gettid());
    g_sleeps.schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (g_sleeps.schedstat < 0) return false;
    g_sleeps.systemPoll = get(nullptr);
    set(nullptr, TimedPoll);
    return true;
}
void UnwatchEventLoopSleeps() {
    const auto set = reinterpret_cast<void (*)(void*, PollFuncAbi)>(dlsym(RTLD_DEFAULT, "g_main_context_set_poll_func"));
    if (set != nullptr && g_sleeps.systemPoll != nullptr) set(nullptr, g_sleeps.systemPoll);
    if (g_sleeps.schedstat >= 0) ::close(g_sleeps.schedstat);
    g_sleeps.schedstat = -1;
}

// What the machine does to a thread that does nothing wrong: a plain thread wakes on a 10 ms
// timer and records how late it woke; appends a line to a file of its own beside the survey
// files, as the program does with every row, and records how long that took (a disk that other
// processes keep busy holds writers back); then does 1 ms of its own CPU work and records how
// much longer than 1 ms that took (how much a thread that works is slowed by others). A GUI
// stall that the machine accounts for shows in these figures at the same time; a GUI thread
// that blocks itself does not.
// Each processor's accounted time in ms, from /proc/stat; empty when the kernel does not say.
std::vector<double> ProcessorTimes() {
    std::vector<double> times;
    FILE* f = std::fopen("/proc/stat", "r");
    if (f == nullptr) return times;
    static const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "cpu", 3) != 0 || line[3] < '0' || line[3] > '9') continue;
        unsigned cpu = 0;
        unsigned long long v[8] = {};
        if (std::sscanf(line + 3, "%u %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7]) != 9)
            continue;
        if (times.size() <= cpu) times.resize(cpu + 1, 0);
        unsigned long long sum = 0;
        for (unsigned long long x : v) sum += x;
        times[cpu] = sum * msPerTick;
    }
    std::fclose(f);
    return times;
}

// The thread `tid` of this process as the kernel shows it now (StallJudgement.h's ThreadLook).
nvs::test::ThreadLook LookAt(long tid) {
    nvs::test::ThreadLook look;
    const std::string task = "/proc/self/task/" + std::to_string(tid) + "/";
    char text[512];
    const auto readInto = [&text](const std::string& path) -> ssize_t {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        text[n > 0 ? n : 0] = 0;
        return n;
    };
    if (readInto(task + "stat") > 0) {
        // The state follows the name, which is in parentheses and may hold anything.
        const char* close = std::strrchr(text, ')');
        if (close != nullptr && close[1] == ' ') {
            look.state = close[2];
            // The processor is the 39th field; the state is the 3rd.
            const char* field = close + 2;
            for (int i = 3; i < 39 && field != nullptr; ++i) {
                field = std::strchr(field, ' ');
                if (field != nullptr) ++field;
            }
            if (field != nullptr) look.processor = std::atoi(field);
        }
    }
    if (readInto(task + "schedstat") > 0) {
        unsigned long long onCpu = 0, waiting = 0;
        if (std::sscanf(text, "%llu %llu", &onCpu, &waiting) == 2) look.onCpu = onCpu / 1e6;
    }
    if (readInto(task + "syscall") > 0 && std::strncmp(text, "running", 7) != 0) {
        long call = -1;
        unsigned long long fd = 0;
        if (std::sscanf(text, "%ld 0x%llx", &call, &fd) >= 1) look.call = call;
        if (call >= 0 && fd < 65536) {
            char target[256];
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0) look.on.assign(target, static_cast<size_t>(n));
        }
    }
    if (readInto(task + "wchan") > 0) look.wchan = text;
    return look;
}

// The names of the threads of this process, other than `skip` ones, that are runnable now.
std::vector<std::string> RunnableThreads(long gui, long self) {
    std::vector<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return names;
    while (const dirent* e = ::readdir(tasks)) {
        const long tid = std::strtol(e->d_name, nullptr, 10);
        if (tid <= 0 || tid == gui || tid == self) continue;
        char text[512];
        const std::string stat = "/proc/self/task/" + std::to_string(tid) + "/stat";
        const int fd = ::open(stat.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0) continue;
        text[n] = 0;
        const char* open = std::strchr(text, '(');
        const char* close = std::strrchr(text, ')');
        if (open == nullptr || close == nullptr || close[1] != ' ' || close[2] != 'R') continue;
        names.emplace_back(open + 1, close);
    }
    ::closedir(tasks);
    return names;
}

class MachinePulse {
public:
    using Sample = nvs::test::MachineSample;
    MachinePulse(SteadyClock::time_point t0, std::string file, long guiThread)
        : t0_(t0), file_(std::move(file)), guiThread_(guiThread) {
        samples_.reserve(1 << 16);
        thread_ = std::thread([this] { Run(); });
    }
    ~MachinePulse() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Read after Stop.
    const std::vector<Sample>& Samples() const { return samples_; }
    // The next append is held `ms` as a busy disk holds it (a stall put in on purpose).
    void HoldNextAppend(int ms) { holdAppendMs_ = ms; }
    // True from the moment the held append began (its sample already taken) until it ended.
    bool AppendHeld() const { return appendHeld_.load(); }

private:
    void Run() {
        pthread_setname_np(pthread_self(), "soak-control");
        const long self = static_cast<long>(gettid());
        auto next = SteadyClock::now();
        while (!stop_) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            // Every figure of the sample at one moment, before this thread's own work.
            const auto woke = SteadyClock::now();
            Sample s;
            s.at = MillisecondsSince(t0_, woke);
            s.lateness = std::max(0.0, MillisecondsSince(next, woke));
            s.processorMs = ProcessorTimes();
            s.gui = LookAt(guiThread_);
            s.readSpan = MillisecondsSince(woke, SteadyClock::now());
            s.runnable = RunnableThreads(guiThread_, self);
            const auto appendFrom = SteadyClock::now();
            if (const int hold = holdAppendMs_.exchange(0); hold > 0) {
                appendHeld_ = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(hold));
            }
            if (FILE* f = std::fopen(file_.c_str(), "ab")) {
                std::fputs("control thread line, as long as a survey row of the program\r\n", f);
                std::fclose(f);
            }
            appendHeld_ = false;
            s.fileWrite = MillisecondsSince(appendFrom, SteadyClock::now());
            const double cpu0 = ThreadCpuMilliseconds();
            const auto wall0 = SteadyClock::now();
            volatile unsigned sink = 0;
            while (ThreadCpuMilliseconds() - cpu0 < 1.0) sink = sink + 1;
            s.stretch = std::max(1.0, MillisecondsSince(wall0, SteadyClock::now()) / (ThreadCpuMilliseconds() - cpu0));
            samples_.push_back(std::move(s));
            // A wake so late that whole periods were missed starts again from now.
            if (SteadyClock::now() > next + std::chrono::milliseconds(10)) next = SteadyClock::now();
        }
    }
    SteadyClock::time_point t0_;
    std::string file_;
    long guiThread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> holdAppendMs_{0};
    std::atomic<bool> appendHeld_{false};
    std::vector<Sample> samples_;
    std::thread thread_;
};

// A stall put on the GUI thread on purpose (NVS_SOAK_STALL=sleep, busy, write or
// busy-slow-append), once, to show that the judgement catches it: 200 ms asleep, 200 ms of the
// thread's own processor time in a loop, a write() that blocks 200 ms (into a full pipe that a
// helper thread starts draining 200 ms later), or 150 ms of its own processor time while the
// control thread's file append, begun just before, is held 200 ms (as a busy disk holds it).
void StallTheGuiThread(const QByteArray& kind) {
    constexpr auto kStall = std::chrono::milliseconds(200);
    if (kind == "busy-slow-append") {
        const double cpu0 = ThreadCpuMilliseconds();
        volatile unsigned sink = 0;
        while (ThreadCpuMilliseconds() - cpu0 < 150.0) sink = sink + 1;
    } else if (kind == "sleep") {
        std::this_thread::sleep_for(kStall);
    } else if (kind == "busy") {
        const double cpu0 = ThreadCpuMilliseconds();
        volatile unsigned sink = 0;
        while (ThreadCpuMilliseconds() - cpu0 < 200.0) sink = sink + 1;
    } else if (kind == "write") {
        int fds[2];
        if (pipe(fds) != 0) return;
        const int flags = fcntl(fds[1], F_GETFL);
        fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
        char chunk[4096] = {};
        while (write(fds[1], chunk, sizeof chunk) > 0) {
        }
        fcntl(fds[1], F_SETFL, flags);
        std::thread drain([&] {
            std::this_thread::sleep_for(kStall);
            char in[65536];
            (void)read(fds[0], in, sizeof in);
        });
        (void)write(fds[1], chunk, sizeof chunk);
        drain.join();
        close(fds[0]);
        close(fds[1]);
    }
}

// A base station for the whole run: one station frame every 150 ms.
std::unique_ptr<nvs::test::StreamFeeder> CorrectionBase(double wallSeconds) {
    nvs::test::StationFields s;
    s.x = 4208830.0;
    s.y = 2334850.0;
    s.z = 4171260.0;
    const std::string frame = nvs::test::StationFrame(s);
    return std::make_unique<nvs::test::StreamFeeder>([frame](uint32_t) { return frame; }, 150,
                                                     static_cast<uint32_t>(wallSeconds / 0.15) + 1000);
}

TEST(SurveySoak, ADayOfDataLosesNothingAndNeverStalls) {
    const double hours = EnvNumber("NVS_SOAK_HOURS", 1.0);
    const double speed = EnvNumber("NVS_SOAK_SPEED", 60.0);
    const double wallSeconds = hours * 3600.0 / speed;
    const QString root = nvs::test::MakeTempDir("soak");
    const QString config = root + "/config";
    const QString data = root + "/data";
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("NVS_DATA_ROOT", data.toUtf8());
    nvs::InitSharedDefaults();

    // The caster first: its port goes into the settings file the replayer writes.
    nvs::test::ChildProcess caster;
    const int casterPort = nvs::test::FreeLocalPort();
    const std::unique_ptr<nvs::test::StreamFeeder> base = CorrectionBase(wallSeconds + 60);
    ASSERT_TRUE(nvs::test::StartStr2strRelay(caster, base->Port(), casterPort));

    QProcess replayer;
    replayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString depthLog = root + "/sent-depths.txt";
    replayer.start("/usr/bin/python3",
                   {QStringLiteral(NVS_SOURCE_DIR "/scripts/simulate-survey.py"), "--config", config, "--write-settings",
                    "--speed", QString::number(speed), "--hours", QString::number(hours), "--extra", "2",
                    "--ntrip-port", QString::number(casterPort), "--wait-go", "--lossless", "--depth-log", depthLog});
    ASSERT_TRUE(replayer.waitForStarted(5000));
    ASSERT_TRUE(replayer.waitForReadyRead(10000));
    ASSERT_TRUE(replayer.readLine().startsWith("READY"));

    nvs::SettingsFile::Main().Reload();
    std::vector<nvs::WindowCreator> table = nvs::ProgramWindows();
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    FNav->resize(1280, 800);
    FNav->show();
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    // The GUI thread's pulse: a 10 ms timer; a gap between two ticks is a stall.
    const SteadyClock::time_point t0 = SteadyClock::now();
    // Where the run's time 0 is on the monotonic clock, so a profile of the run (which stamps
    // its samples with that clock) can be matched to the stalls' times.
    std::printf("soak: time 0 is %.3f s on the monotonic clock; GUI thread %ld\n",
                std::chrono::duration<double>(t0.time_since_epoch()).count(), static_cast<long>(gettid()));
    std::fflush(stdout);
    constexpr double kStallBoundMs = 50;
    double lastPulse = 0;
    SchedulerAccount lastAccount;
    double lastLateWake = 0;
    int lastProcessor = -1;
    std::map<long, double> lastThreadsWait;
    const long guiThread = static_cast<long>(gettid());
    std::vector<nvs::test::GuiGap> longGaps;  // gaps past the bound
    // A stall put in on purpose, and where it was, so the verdict that covers it can say so.
    const QByteArray stall = qgetenv("NVS_SOAK_STALL");
    double stallFrom = -1, stallTo = -1;
    // The slow-append stall runs inside a pulse, once the control thread's held append has
    // begun: its sample then lies before the gap the stall makes.
    bool stallOnPulse = false;
    MachinePulse* control = nullptr;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(10);
    // The first seconds after Go hold the one-time work of a start (fonts, the first map
    // picture, the caster's connection); the stall bound is for the survey that follows.
    constexpr double kSettleMs = 3000;
    double startupGap = 0, worstGap = 0, worstGapAt = 0;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const bool stallNow = stallOnPulse && control != nullptr && control->AppendHeld();
        // Qt sets the next tick no later than an interval from now.
        g_sleeps.pulseDue = SteadyClock::now() + std::chrono::milliseconds(10);
        const double now = MillisecondsSince(t0, SteadyClock::now());
        const SchedulerAccount account = ThisThreadAccount();
        const bool known = account.onCpu >= 0 && lastAccount.onCpu >= 0;
        const double waitedInGap = known ? account.runQueueWait - lastAccount.runQueueWait : -1;
        const double workedInGap = known ? account.onCpu - lastAccount.onCpu : -1;
        lastAccount = account;
        const double lateInGap = g_sleeps.lateWakeMs - lastLateWake;
        lastLateWake = g_sleeps.lateWakeMs;
        const int processor = sched_getcpu();
        const int processorBefore = lastProcessor;
        lastProcessor = processor;
        const std::map<long, double> threadsWait = ThreadsRunQueueWait();
        double otherWait = 0;
        for (const auto& [tid, wait] : threadsWait) {
            const auto before = lastThreadsWait.find(tid);
            if (tid != guiThread && before != lastThreadsWait.end()) otherWait = std::max(otherWait, wait - before->second);
        }
        lastThreadsWait = threadsWait;
        if (now < kSettleMs) {
            startupGap = std::max(startupGap, now - lastPulse);
            lastPulse = now;
            return;
        }
        if (now - lastPulse > kStallBoundMs) {
            longGaps.push_back({lastPulse, now, waitedInGap, workedInGap, lateInGap, processorBefore, processor, otherWait});
            if (qEnvironmentVariableIsSet("NVS_SOAK_TRACE")) std::printf("stall %.0f ms at %.0f ms\n", now - lastPulse, now);
        }
        if (now - lastPulse > worstGap) {
            worstGap = now - lastPulse;
            worstGapAt = now;
        }
        lastPulse = now;
        if (stallNow) {
            stallOnPulse = false;
            stallFrom = now;
            StallTheGuiThread(stall);
            stallTo = MillisecondsSince(t0, SteadyClock::now());
            std::printf("put in a stall (%s) from %.0f ms to %.0f ms\n", stall.constData(), stallFrom, stallTo);
        }
    });
    MachinePulse machine(t0, (root + "/control-thread.txt").toStdString(), guiThread);
    control = &machine;

    // The program's own event loop runs the survey, as QApplication::exec runs it: nothing
    // else is done on the GUI thread between events. Memory is sampled by a timer, the end
    // of the day (Stop, the caster disconnected) is clicked from within the loop, and the
    // loop ends once the caster client's worker has gone: Stop's own time is measured.
    QEventLoop loop;
    QElapsedTimer run;
    long long baseline = 0, peak = 0;
    const qint64 warmup = static_cast<qint64>(wallSeconds * 100);  // the first tenth, in ms
    QTimer memory;
    memory.setInterval(250);
    QObject::connect(&memory, &QTimer::timeout, [&] {
        if (baseline == 0 && run.elapsed() >= warmup) baseline = nvs::test::ResidentBytes();
        if (baseline) peak = std::max(peak, nvs::test::ResidentBytes());
    });
    ASSERT_NE(frmNTRIPSettings, nullptr);
    TNorvikNTRIPClient* ntrip = frmNTRIPSettings->NtripClient;
    ASSERT_NE(ntrip, nullptr);
    bool done = false, stopped = false, timedOut = false;
    long long atReceiver = -1;
    QTimer workersGone;
    workersGone.setInterval(50);
    QElapsedTimer sinceStop;
    QObject::connect(&workersGone, &QTimer::timeout, [&] {
        // Once the caster's worker has gone, every byte it received has been written to the
        // receiver's port or counted as not delivered.
        if (ntrip->WorkersEnding() != 0 && sinceStop.elapsed() < 30000) return;
        workersGone.stop();
        // A little of the loop after, so what Stop left behind is measured too.
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
    });
    // The surveyor stops once the last depth is a row: on a busy machine the program may be
    // a second or more behind the sounder. The rows are counted all day from what was appended
    // to the survey file since the last look (the header line is no row), a little at a time:
    // reading a day's survey file at once at the end would be the test's own stall on the GUI
    // thread inside the measured window, not the program's.
    QTimer lastRow;
    lastRow.setInterval(50);
    long long sentCount = 0, rowLines = -1;
    qint64 readUpTo = 0;
    QElapsedTimer sinceDone;
    const auto stopNow = [&] {
        lastRow.stop();
        stopped = true;
        sinceStop.start();
        FNav->bRealtime->click();
        // The surveyor ends the caster connection.
        if (ntrip->Connected()) frmNTRIPSettings->btnConnect->click();
        workersGone.start();
    };
    QObject::connect(&lastRow, &QTimer::timeout, [&] {
        QFile csv(QString::fromStdString(nvs::SurveyCsvPath));
        if (csv.open(QIODevice::ReadOnly) && csv.size() > readUpTo && csv.seek(readUpTo)) {
            const QByteArray more = csv.readAll();
            readUpTo += more.size();
            rowLines += more.count('\n');
        }
        if (done && (rowLines >= sentCount || sinceDone.elapsed() > 20000)) stopNow();
    });
    // The replayer's last line says how many depths it sent.
    const auto stopTheDay = [&](const QByteArray& doneLine) {
        const int at = doneLine.indexOf("depths=");
        if (at >= 0) sentCount = doneLine.mid(at + 7).split(' ').value(0).toLongLong();
        sinceDone.start();
    };
    QObject::connect(&replayer, &QProcess::readyReadStandardOutput, [&] {
        while (replayer.canReadLine()) {
            const QByteArray line = replayer.readLine().trimmed();
            std::printf("replayer: %s\n", line.constData());
            if (line.startsWith("DONE") && !done) {
                stopTheDay(line);
                done = true;
            }
            if (line.startsWith("FINAL corrections_received=")) atReceiver = line.mid(27).toLongLong();
            if (qEnvironmentVariableIsSet("NVS_SOAK_TRACE")) std::printf("at %lld ms\n", static_cast<long long>(run.elapsed()));
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        loop.quit();
    });

    replayer.write("go\n");
    replayer.waitForBytesWritten(1000);
    const bool sleepsWatched = WatchEventLoopSleeps();
    lastPulse = MillisecondsSince(t0, SteadyClock::now());
    lastAccount = ThisThreadAccount();
    lastLateWake = g_sleeps.lateWakeMs;
    g_sleeps.pulseDue = SteadyClock::now() + std::chrono::milliseconds(10);
    pulse.start();
    if (stall == "busy-slow-append")
        QTimer::singleShot(static_cast<int>(kSettleMs) + 5000, &loop, [&] {
            machine.HoldNextAppend(200);
            stallOnPulse = true;
        });
    else if (!stall.isEmpty())
        QTimer::singleShot(static_cast<int>(kSettleMs) + 5000, &loop, [&] {
            stallFrom = MillisecondsSince(t0, SteadyClock::now());
            StallTheGuiThread(stall);
            stallTo = MillisecondsSince(t0, SteadyClock::now());
            std::printf("put in a stall (%s) from %.0f ms to %.0f ms\n", stall.constData(), stallFrom, stallTo);
        });
    run.start();
    memory.start();
    lastRow.start();
    deadline.start(static_cast<int>(wallSeconds * 1000) + 150000);
    loop.exec();
    memory.stop();
    pulse.stop();
    g_sleeps.pulseDue = SteadyClock::time_point::max();
    UnwatchEventLoopSleeps();
    // Without a look at the event loop's sleeps no late wake is taken off: the judgement is then
    // only stricter.
    if (!sleepsWatched) std::printf("soak: the GUI thread's event-loop sleeps could not be watched\n");
    machine.Stop();
    ASSERT_FALSE(timedOut) << (done ? "Stop did not end the caster connection" : "the replayer did not finish");
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(FNav->RealtimeRunning());
    EXPECT_EQ(ntrip->WorkersEnding(), 0);
    const int64_t correctionBytes = ntrip->TotalBytesReceived();
    const int64_t delivered = frmNTRIPSettings->BytesDelivered();
    const int64_t notDelivered = frmNTRIPSettings->BytesNotDelivered();
    replayer.write("end\n");
    replayer.waitForFinished(10000);
    nvs::test::StopProcess(caster);

    // Every depth once and in order.
    std::vector<std::string> sent;
    {
        QFile f(depthLog);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        while (!f.atEnd()) sent.push_back(f.readLine().trimmed().toStdString());
    }
    const std::vector<std::string> rows = RowDepths(QString::fromStdString(nvs::SurveyCsvPath));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(rows.size(), sent.size()) << "survey rows against depths sent";
    size_t firstDifference = 0;
    while (firstDifference < std::min(rows.size(), sent.size()) &&
           std::stod(rows[firstDifference]) == std::stod(sent[firstDifference]))
        ++firstDifference;
    EXPECT_EQ(firstDifference, sent.size()) << "first row that differs from the depth sent";

    const long long growth = peak - baseline;
    EXPECT_LE(growth, 50LL * 1024 * 1024) << "resident memory growth after the first tenth";
    // Each long stall judged against what the machine did to the control thread meanwhile.
    double machineWorstLateness = 0, machineStretchSum = 0;
    for (const nvs::test::MachineSample& m : machine.Samples()) {
        machineWorstLateness = std::max(machineWorstLateness, m.lateness);
        machineStretchSum += m.stretch;
    }
    const double machineMeanStretch =
        machine.Samples().empty() ? 1.0 : machineStretchSum / double(machine.Samples().size());
    std::vector<nvs::test::StallVerdict> verdicts;
    for (const nvs::test::GuiGap& g : longGaps) verdicts.push_back(nvs::test::Judge(g, machine.Samples()));
    const auto worstVerdict = std::max_element(verdicts.begin(), verdicts.end(),
                                               [](const auto& a, const auto& b) { return a.own < b.own; });
    std::string stallSeen = "no GUI stall over 50 ms";
    if (worstVerdict != verdicts.end()) {
        char text[640];
        std::snprintf(text, sizeof text,
                      "%s: GUI stall of %.0f ms at %.0f ms, %.0f ms of it on a processor (%.0f ms of that while the "
                      "processor itself did not run), %.0f ms waiting for one and %.0f ms asleep in its event loop "
                      "past the pulse's due moment, so %.0f ms the program's own; meanwhile the control thread "
                      "woke up to %.0f ms late, took up to %.0f ms to write a line and ran %.2f times slower than "
                      "alone",
                      worstVerdict->BlockedGui(kStallBoundMs) ? "the GUI thread blocked" : "the machine was busy",
                      worstVerdict->gap, worstVerdict->start, worstVerdict->guiOnCpu, worstVerdict->processorHeld,
                      worstVerdict->guiRunQueueWait, worstVerdict->guiLateWake, worstVerdict->own,
                      worstVerdict->machineLateness, worstVerdict->machineFileWrite, worstVerdict->machineStretch);
        stallSeen = text;
    }
    for (const nvs::test::StallVerdict& v : verdicts)
        std::printf("gap of %.0f ms at %.0f ms: on a processor %.0f ms, waiting for one %.0f ms, asleep past the pulse %.0f ms, "
                    "processor %d then %d, which did not run for %.0f ms of it (%.0f ms taken off), own %.0f ms; "
                    "the GUI thread waited for: %s\n",
                    v.gap, v.start, v.guiOnCpu, v.guiRunQueueWait, v.guiLateWake, v.processorAtStart,
                    v.processorAtEnd, v.processorMissing, v.processorHeld, v.own,
                    v.waitedFor.empty() ? "(no look fell inside it)" : v.waitedFor.c_str());
    // With NVS_SOAK_TRACE, every look of the control thread inside each long gap.
    if (qEnvironmentVariableIsSet("NVS_SOAK_TRACE"))
        for (const nvs::test::StallVerdict& v : verdicts)
            for (const nvs::test::MachineSample& m : machine.Samples()) {
                if (m.at <= v.start || m.at >= v.start + v.gap) continue;
                const int cpu = m.gui.processor;
                std::printf("  look at %.1f ms (reads %.2f ms): GUI thread %c on processor %d, %.1f ms on one so far; "
                            "that processor's accounted time %.0f ms\n",
                            m.at, m.readSpan, m.gui.state, cpu, m.gui.onCpu,
                            cpu >= 0 && static_cast<size_t>(cpu) < m.processorMs.size() ? m.processorMs[cpu] : -1.0);
            }
    for (const nvs::test::StallVerdict& v : verdicts)
        EXPECT_FALSE(v.BlockedGui(kStallBoundMs))
            << "GUI stall of " << v.gap << " ms at " << v.start << " ms, " << v.own
            << " ms of it the program's own (GUI thread on a processor " << v.guiOnCpu << " ms, waited "
            << v.guiRunQueueWait << " ms for a processor, asleep in its event loop " << v.guiLateWake
            << " ms past the pulse's due moment; on processor " << v.processorAtStart << " then "
            << v.processorAtEnd << ", which did not run for " << v.processorMissing << " ms of it ("
            << v.processorHeld << " ms taken off); another thread waited up to " << v.otherThreadsWait
            << " ms; control thread " << v.machineLateness << " ms late, " << v.machineFileWrite
            << " ms to write a line, " << v.machineStretch << " times slower; the GUI thread waited for: "
            << (v.waitedFor.empty() ? "(no look fell inside it)" : v.waitedFor) << ")"
            << (stallFrom >= 0 && v.start <= stallFrom && v.start + v.gap >= stallTo ? " - the stall put in on purpose"
                                                                                    : "");
    EXPECT_GT(correctionBytes, 0) << "corrections from the caster";
    // The receiver got the corrections: what arrived at its pty is what was received less
    // what the program counted as not delivered.
    EXPECT_EQ(atReceiver, correctionBytes - notDelivered) << "bytes at the receiver's pty";
    EXPECT_EQ(atReceiver, delivered);
    EXPECT_GT(atReceiver, correctionBytes / 2) << "most corrections arrived while realtime ran";
    const QStringList open = OpenFilesUnder(data);
    EXPECT_TRUE(open.isEmpty()) << open.join(", ").toStdString();

    std::printf("soak: %.1f h of data at %.0fx in %.0f s; %zu depths sent, %zu rows; "
                "RSS baseline %.1f MB, peak %.1f MB, growth %.1f MB; worst GUI stall %.0f ms at %.0f ms "
                "(%.0f ms in the first %.0f ms); control thread: worst wake-up lateness %.0f ms, %.2f times slower "
                "than alone on average; %s; corrections received %lld bytes, %lld at the receiver, "
                "%lld not delivered\n",
                hours, speed, run.elapsed() / 1000.0, sent.size(), rows.size(), baseline / 1048576.0,
                peak / 1048576.0, growth / 1048576.0, worstGap, worstGapAt, startupGap, kSettleMs,
                machineWorstLateness, machineMeanStretch, stallSeen.c_str(),
                static_cast<long long>(correctionBytes), atReceiver, static_cast<long long>(notDelivered));
    FNav->close();
    nvs::DestroyWindows(table);
    // The Events log told the surveyor the same figures.
    const auto [reportedDelivered, reportedLost] =
        nvs::test::ReportedNtripDelivery(nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())));
    EXPECT_EQ(reportedDelivered, delivered);
    EXPECT_EQ(reportedLost, notDelivered);
}

}  // namespace
