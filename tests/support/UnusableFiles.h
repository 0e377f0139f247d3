#pragma once
// What a user may pick in an open dialog that is no file to read: a missing file, a folder, a
// named pipe that no program writes, a device that gives bytes without end (/dev/zero), and a
// file the user may not read. Each is made under a name with the extension asked for, so the
// program takes it for the kind of file the extension says, together with the words the
// system's reason holds.
//
// The permission case means something also when the tests run as root: the reading thread
// takes an ordinary user's file-system identity while the program opens the file (Linux keeps
// it per thread, and root's right to pass over permissions goes with it), so the open fails
// as it would for the surveyor.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cerrno>
#include <string>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TestSupport.h"

namespace nvs::test {

struct UnusableFile {
    const char* name;
    QString path;
    QString reason;       // words the refusal holds
    bool asUser = false;  // open it as an ordinary user (the permission case)
};

// The five cases in dir, named <case><extension>.
inline std::vector<UnusableFile> MakeUnusableFiles(const QString& dir, const QString& extension) {
    QDir().mkpath(dir);
    // An ordinary user must reach the folder to be refused the file itself.
    // Only the tests' own folders are opened up.
    const QString home = TempHome();
    for (QString d = dir; d.startsWith(home) && d.size() >= home.size(); d = QFileInfo(d).path())
        ::chmod(QFile::encodeName(d).constData(), 0755);
    std::vector<UnusableFile> files = {
        {"a missing file", dir + "/missing" + extension, QStringLiteral("No such file or directory")},
        {"a folder", dir + "/folder" + extension, QStringLiteral("is a folder")},
        {"a named pipe no program writes", dir + "/pipe" + extension, QStringLiteral("named pipe")},
        {"a device", dir + "/device" + extension, QStringLiteral("character device")},
        {"a file the user may not read", dir + "/private" + extension, QStringLiteral("Permission denied"), true},
    };
    QDir().mkpath(files[1].path);
    ::mkfifo(QFile::encodeName(files[2].path).constData(), 0644);
    QFile::link(QStringLiteral("/dev/zero"), files[3].path);
    QFile f(files[4].path);
    if (f.open(QIODevice::WriteOnly)) f.write("500000 4500000 12\n");
    f.close();
    ::chmod(QFile::encodeName(files[4].path).constData(), 0000);
    return files;
}

// While it lives, the calling thread opens files as the user "nobody" when the process runs
// as root, and as itself otherwise. Refused() tells whether the file is then really refused,
// so a test can say so instead of passing for nothing.
class AsOrdinaryUser {
public:
    explicit AsOrdinaryUser(bool on) : on_(on && ::geteuid() == 0) {
        if (!on_) return;
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    ~AsOrdinaryUser() {
        if (!on_) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    static bool Refused(const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return fd < 0 && errno == EACCES;
    }

private:
    bool on_;
};

// A program that waits in the open of a named pipe with no writer would hold the test for
// good: should the step not have ended long after it began, this writer opens the pipe and
// closes it again, so the open returns and the test fails on what the program said.
class PipeRescue {
public:
    explicit PipeRescue(const QString& pipe) : pipe_(QFile::encodeName(pipe).toStdString()) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (cv_.wait_for(lock, std::chrono::seconds(120), [this] { return done_; })) return;
            const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            rescued_ = true;
        });
    }
    ~PipeRescue() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    PipeRescue(const PipeRescue&) = delete;
    PipeRescue& operator=(const PipeRescue&) = delete;

private:
    std::string pipe_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};

}  // namespace nvs::test
