/*
 * Hands pictures from the submitting thread to one worker through a bounded queue. Submit adds a
 * job under the mutex and wakes Run, which takes the oldest job, encodes it in memory, writes the
 * file and queues a signal back through InvokeQueued. The mutex guards the queue, the drop count
 * and the stop flag, and is never held during encoding or disk work.
 */
#include "navigation/ScreenshotWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include "platform/ThreadHandOff.h"

namespace nvs {

ScreenshotWriter::ScreenshotWriter(QObject* parent) : QObject(parent) {
    // Started in the body, when all members are already built, because Run uses the mutex and
    // queue at once.
    worker_ = std::thread([this] { Run(); });
}

ScreenshotWriter::~ScreenshotWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that the worker cannot test its wait condition, miss the change
        // and then sleep through the notification.
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// The index must be valid when there are several monitors. Horizontal position wins over vertical:
// left edges 0, 1920 and 3840 give Left, Middle and Right. With equal left edges, tops 0 and 1080
// give Top and Bottom, while the centre one of three stacked monitors gets its number.
QString ScreenshotWriter::MonitorLabel(const std::vector<QRect>& monitors, int index) {
    if (monitors.size() == 1) return QStringLiteral("Primary");
    const QRect& me = monitors[static_cast<std::size_t>(index)];
    bool left = false, right = false, above = false, below = false;
    for (std::size_t j = 0; j < monitors.size(); ++j) {
        if (static_cast<int>(j) == index) continue;
        left |= monitors[j].left() < me.left();
        right |= monitors[j].left() > me.left();
        above |= monitors[j].top() < me.top();
        below |= monitors[j].top() > me.top();
    }
    if (!left && right) return QStringLiteral("Left");
    if (!right && left) return QStringLiteral("Right");
    if (left && right) return QStringLiteral("Middle");
    if (!above && below) return QStringLiteral("Top");
    if (!below && above) return QStringLiteral("Bottom");
    return QStringLiteral("Monitor%1").arg(index + 1);
}

QString ScreenshotWriter::FileName(const QString& date, const QString& time, const QString& label) {
    return QStringLiteral("NVS %1 %2 %3.png").arg(date, time, label);
}

void ScreenshotWriter::Submit(const QString& path, const QImage& image) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked before adding, so at most eight jobs wait; the one being written has already
        // left the queue and is not counted.
        if (jobs_.size() >= kMaxPending) {
            jobs_.pop_front();
            ++dropped_;
        }
        jobs_.push_back({path, image});
    }
    wake_.notify_one();
}

std::size_t ScreenshotWriter::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

std::size_t ScreenshotWriter::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void ScreenshotWriter::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Encoding to memory first means that a failed encoding leaves an existing file untouched.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter encoder(&buffer, "png");
        QString reason;
        // Screens are stored as plain 24-bit colour, whatever format the screen was copied in.
        if (job.image.format() != QImage::Format_RGB888) job.image.convertTo(QImage::Format_RGB888);
        if (!encoder.write(job.image)) reason = QStringLiteral("the picture could not be encoded: ") + encoder.errorString();
        if (reason.isEmpty()) {
            // Written in place: a file of the same name from an earlier tick is replaced.
            QFile file(job.path);
            // QFile buffers its writes, so a full disk may show only at the flush; a short write
            // counts as a failure too.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                reason = file.errorString();
            else if (file.write(bytes) != bytes.size() || !file.flush())
                reason = file.errorString();
            file.close();
        }
        if (reason.isEmpty())
            nvs::InvokeQueued(this, [this, p = job.path] { emit Written(p); });
        else
            nvs::InvokeQueued(this, [this, p = job.path, reason] { emit WriteFailed(p, reason); });
    }
}

}  // namespace nvs
