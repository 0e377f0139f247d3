#pragma once
// A folder in which nothing can be made or renamed while this lives, as a read-only folder is
// to the program: its write permission is taken away and, for a process that runs as root (who
// passes over permissions), it is also marked immutable. ok() is false when neither held (a
// file system without the immutable mark); the folder is put back as it was at the end.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nvs::test {

class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& folder) : path_(QFile::encodeName(folder).toStdString()) {
        ::chmod(path_.c_str(), 0555);
        if (!Writable()) {
            ok_ = true;
            return;
        }
        SetImmutable(true);
        ok_ = !Writable();
    }
    ~UnwritableFolder() { Restore(); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool ok() const { return ok_; }
    // Writable again, as it was.
    void Restore() {
        if (immutable_) SetImmutable(false);
        ::chmod(path_.c_str(), 0755);
        ok_ = false;
    }

private:
    bool Writable() const {
        const std::string probe = path_ + "/.probe-unwritable";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }
    void SetImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
        }
        ::close(fd);
    }

    std::string path_;
    bool ok_ = false;
    bool immutable_ = false;
};

}  // namespace nvs::test
