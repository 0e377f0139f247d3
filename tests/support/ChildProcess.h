#pragma once
// Other programs for tests (peers that check our output, servers on 127.0.0.1), started with
// posix_spawn. QProcess is not used for them: on Linux it starts a child with vfork semantics
// and the child runs ThreadSanitizer's interceptors on the parent's own thread state before
// it execs, which leaves the sanitizer blind to that thread's locks for the rest of the test
// program, so every later threaded test would report races that are not there.
// Header-only so any test program can use it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace nvs::test {

class ChildProcess {
public:
    // What becomes of one of the child's output streams.
    enum class Stream { Pipe, Discard, Inherit };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    // Starts program (looked up on PATH) with args. With input true, the child's standard input
    // is a pipe fed by Write and ended by CloseInput; else it reads /dev/null.
    bool Start(const QString& program, const QStringList& args, bool input = false, Stream out = Stream::Pipe,
               Stream err = Stream::Pipe) {
        Stop();
        int in[2] = {-1, -1}, o[2] = {-1, -1}, e[2] = {-1, -1};
        if (input && pipe2(in, O_CLOEXEC) != 0) return false;
        if (out == Stream::Pipe && pipe2(o, O_CLOEXEC) != 0) return false;
        if (err == Stream::Pipe && pipe2(e, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (input)
            posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        else
            posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        const auto route = [&fa](Stream s, const int* p, int fd) {
            if (s == Stream::Pipe) posix_spawn_file_actions_adddup2(&fa, p[1], fd);
            if (s == Stream::Discard) posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", O_WRONLY, 0);
        };
        route(out, o, 1);
        route(err, e, 2);
        // The test programs ignore SIGPIPE (a write to a child that has gone is an error, not
        // the end of the test program); the child gets the default back.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t def;
        sigemptyset(&def);
        sigaddset(&def, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &def);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

        const std::string prog = program.toStdString();
        std::vector<std::string> store{prog};
        for (const QString& a : args) store.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& s : store) argv.push_back(s.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, prog.c_str(), &fa, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        for (int fd : {in[0], o[1], e[1]})
            if (fd >= 0) close(fd);
        in_ = in[1];
        if (in_ >= 0) fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
        pendingIn_.clear();
        closeIn_ = false;
        out_ = o[0];
        err_ = e[0];
        if (rc != 0) {
            pid_ = -1;
            CloseAll();
            return false;
        }
        exited_ = false;
        exitCode_ = -1;
        return true;
    }

    bool Running() {
        Reap(false);
        return pid_ > 0 && !exited_;
    }
    pid_t Pid() const { return pid_; }

    // Queues bytes for the child's standard input; they are written as it reads them, while
    // its outputs are read (so neither side waits on a full pipe).
    void Write(const QByteArray& bytes) {
        pendingIn_.append(bytes);
        FlushInput();
    }
    // Ends the child's input once everything queued has been written.
    void CloseInput() {
        closeIn_ = true;
        FlushInput();
    }

    // One line of standard output without its line end; empty when none came in time.
    QByteArray ReadLine(int timeoutMs) {
        const auto end = Deadline(timeoutMs);
        for (;;) {
            const qsizetype nl = outBuf_.indexOf('\n');
            if (nl >= 0) {
                QByteArray line = outBuf_.left(nl);
                outBuf_.remove(0, nl + 1);
                if (line.endsWith('\r')) line.chop(1);
                return line;
            }
            if (!Pump(end)) return {};
        }
    }

    // Waits for the child to end, reading its piped outputs meanwhile; false on time-out.
    bool WaitForExit(int timeoutMs) {
        const auto end = Deadline(timeoutMs);
        while (out_ >= 0 || err_ >= 0 || (in_ >= 0 && !pendingIn_.isEmpty()))
            if (!Pump(end)) break;
        for (;;) {
            if (Reap(false)) return true;
            if (pid_ <= 0) return exited_;
            if (std::chrono::steady_clock::now() >= end) return false;
            usleep(2000);
        }
    }
    // The exit status when the child ended normally; -1 when it was killed or still runs.
    int ExitCode() const { return exitCode_; }

    // What the child wrote and nobody has read yet (what is already in the pipe, too).
    QByteArray TakeOutput() {
        Drain(out_, outBuf_);
        return std::exchange(outBuf_, {});
    }
    QByteArray TakeError() {
        Drain(err_, errBuf_);
        return std::exchange(errBuf_, {});
    }

    void Signal(int sig) {
        if (Running()) ::kill(pid_, sig);
    }
    // Asks the child to end (SIGTERM), kills it after graceMs, and reaps it.
    void Stop(int graceMs = 3000) {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            if (!WaitForExit(graceMs)) {
                ::kill(pid_, SIGKILL);
                Reap(true);
            }
        }
        CloseAll();
    }

private:
    static std::chrono::steady_clock::time_point Deadline(int ms) {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    }
    static void CloseFd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void CloseAll() {
        CloseFd(in_);
        CloseFd(out_);
        CloseFd(err_);
    }
    bool Reap(bool block) {
        if (pid_ <= 0 || exited_) return exited_;
        int status = 0;
        pid_t r;
        do r = waitpid(pid_, &status, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r != pid_) return false;
        exited_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    // Reads what is in the pipe without waiting.
    static void Drain(int& fd, QByteArray& buf) {
        if (fd < 0) return;
        char chunk[65536];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) return;
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                CloseFd(fd);
                return;
            }
            buf.append(chunk, n);
        }
    }
    // Reads from whichever output pipe has bytes, until the deadline; false when the deadline
    // passed or both pipes are closed.
    bool Pump(std::chrono::steady_clock::time_point end) {
        FlushInput();
        pollfd p[3];
        int* which[3];
        int n = 0;
        if (out_ >= 0) which[n] = &out_, p[n++] = {out_, POLLIN, 0};
        if (err_ >= 0) which[n] = &err_, p[n++] = {err_, POLLIN, 0};
        if (in_ >= 0 && !pendingIn_.isEmpty()) which[n] = &in_, p[n++] = {in_, POLLOUT, 0};
        if (n == 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int r = poll(p, static_cast<nfds_t>(n), static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) return true;
        if (r <= 0) return false;
        char chunk[65536];
        for (int i = 0; i < n; ++i) {
            if (p[i].revents == 0) continue;
            if (which[i] == &in_) {
                FlushInput();
                if (p[i].revents & (POLLERR | POLLHUP)) CloseFd(in_);
                continue;
            }
            int& fd = *which[i];
            QByteArray& buf = which[i] == &out_ ? outBuf_ : errBuf_;
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0)
                buf.append(chunk, got);
            else if (got == 0 || errno != EINTR)
                CloseFd(fd);
        }
        return true;
    }

    void FlushInput() {
        while (in_ >= 0 && !pendingIn_.isEmpty()) {
            const ssize_t n = ::write(in_, pendingIn_.constData(), static_cast<size_t>(pendingIn_.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            if (n <= 0) {
                pendingIn_.clear();
                CloseFd(in_);
                return;
            }
            pendingIn_.remove(0, n);
        }
        if (closeIn_ && pendingIn_.isEmpty()) CloseFd(in_);
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    QByteArray outBuf_, errBuf_, pendingIn_;
    bool closeIn_ = false;
};

struct ProcessResult {
    int exitCode = -1;  // -1 when it could not start, was killed or ran past the time-out
    QByteArray out, err;
};

// Runs a program to its end with input on its standard input.
inline ProcessResult RunProcess(const QString& program, const QStringList& args, const QByteArray& input = {},
                                int timeoutMs = 120000) {
    ProcessResult r;
    ChildProcess p;
    if (!p.Start(program, args, true)) return r;
    p.Write(input);
    p.CloseInput();
    const bool ended = p.WaitForExit(timeoutMs);
    if (!ended) p.Stop(0);
    r.exitCode = ended ? p.ExitCode() : -1;
    r.out = p.TakeOutput();
    r.err = p.TakeError();
    return r;
}

}  // namespace nvs::test
