#pragma once
// A full disk as the writer meets it: a limit on how large a file this process may make
// (RLIMIT_FSIZE), past which writes fail with EFBIG. The limit is per process, so tests that
// must not leak it into others run their writer in a child process.
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nvs::test {

class FileSizeLimit {
public:
    // Files may grow to `bytes` from now on; the signal the kernel sends past it is ignored,
    // as the program ignores it, so a write past the limit is a failed write.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ok_ = getrlimit(RLIMIT_FSIZE, &was_) == 0;
        rlimit limit = was_;
        limit.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return ok_; }
    // Space again: the limit as it was before.
    bool Lift() {
        if (!ok_) return false;
        ok_ = false;
        return setrlimit(RLIMIT_FSIZE, &was_) == 0;
    }

private:
    rlimit was_{};
    bool ok_ = false;
};

// Runs body in a forked child and returns the code it ends with; -1 when the child did not end
// on its own (a crash) or could not be started. The child leaves with _exit: nothing of the
// parent's state is torn down twice.
inline int RunInChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(body());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace nvs::test
