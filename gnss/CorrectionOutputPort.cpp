#include "gnss/CorrectionOutputPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace nvs {

CorrectionOutputPort::~CorrectionOutputPort() { Close(0); }

int CorrectionOutputPort::BaudForIndex(int index) {
    static const int kRates[] = {4800, 9600, 19200, 38400, 57600, 115200};
    return index >= 0 && index < 6 ? kRates[index] : 115200;
}

std::string CorrectionOutputPort::DevicePath(const std::string& portName, const std::string& settingsFolder) {
    if (!portName.empty() && portName[0] == '/') return portName;
    std::string folder = settingsFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string upper = portName;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (upper.rfind("COM", 0) == 0) {
        std::string link = folder + "ports/" + upper;
        struct stat st{};
        if (!folder.empty() && lstat(link.c_str(), &st) == 0) return link;
        int n = std::atoi(upper.c_str() + 3);
        if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
    return portName;
}

std::vector<std::string> CorrectionOutputPort::AvailablePorts(const std::string& settingsFolder) {
    std::vector<std::string> names;
    std::string folder = settingsFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    auto list = [](const std::string& dir, auto accept) {
        std::vector<std::string> found;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (accept(std::string(e->d_name))) found.push_back(e->d_name);
            closedir(d);
        }
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return found;
    };
    if (!folder.empty())
        for (auto& n : list(folder + "ports", [](const std::string& s) { return s.rfind("COM", 0) == 0; }))
            names.push_back(n);
    for (auto& n : list("/dev", [](const std::string& s) {
             return s.rfind("ttyUSB", 0) == 0 || s.rfind("ttyACM", 0) == 0;
         }))
        names.push_back("/dev/" + n);
    return names;
}

bool CorrectionOutputPort::Open(const std::string& devicePath, int baudRate, std::string* error) {
    Close(0);
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    speed_t speed;
    switch (baudRate) {
    case 4800: speed = B4800; break;
    case 9600: speed = B9600; break;
    case 19200: speed = B19200; break;
    case 38400: speed = B38400; break;
    case 57600: speed = B57600; break;
    case 115200: speed = B115200; break;
    default:
        if (error) *error = "Unsupported baud rate " + std::to_string(baudRate);
        return false;
    }
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail("Cannot open " + devicePath);
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("Cannot lock " + devicePath);
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("Cannot configure " + devicePath);
    }
    cfmakeraw(&t);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("Cannot configure " + devicePath);
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);  // a pty has no modem lines; that is fine
    fd_ = fd;
    stop_ = false;
    queue_.clear();
    queuedBytes_ = 0;
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool CorrectionOutputPort::Write(const uint8_t* data, size_t size) {
    if (fd_ < 0 || size == 0) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queuedBytes_ + size > kMaxQueuedBytes) {
            bytesDropped_ += size;
            return false;
        }
        queue_.emplace_back(reinterpret_cast<const char*>(data), size);
        queuedBytes_ += size;
    }
    wake_.notify_one();
    return true;
}

bool CorrectionOutputPort::WaitUntilWritten(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return drained_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return (queue_.empty() && !writing_) || fd_ < 0; });
}

void CorrectionOutputPort::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) break;
        std::string block = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        size_t done = 0;
        while (done < block.size()) {
            ssize_t n = ::write(fd_, block.data() + done, block.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                bytesWritten_ += static_cast<uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Wait for room in short slices so Close is never held up for long.
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 50);
                std::lock_guard<std::mutex> check(mutex_);
                if (stop_) break;
                continue;
            }
            break;  // the device went away; the rest of this block is lost
        }
        lock.lock();
        queuedBytes_ -= block.size();
        writing_ = false;
        if (queue_.empty()) drained_.notify_all();
    }
}

void CorrectionOutputPort::Close(int flushTimeoutMs) {
    if (fd_ < 0) return;
    if (flushTimeoutMs > 0) WaitUntilWritten(flushTimeoutMs);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
        queuedBytes_ = 0;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    fd_ = -1;
    drained_.notify_all();
}

}  // namespace nvs
