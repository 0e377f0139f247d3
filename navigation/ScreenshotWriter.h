#pragma once
// Writes the screenshots of the monitors as PNG files on a worker thread, so the GUI thread
// only copies the screen and never waits for the encoding or the disk. Images are written in
// the order they were handed in; when the disk falls behind by more than kMaxPending images,
// the oldest waiting image is dropped rather than letting memory grow.
//
// Outcome of each file comes back on the owner's thread as Written or WriteFailed.
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace nvs {

class ScreenshotWriter : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxPending = 8;

    explicit ScreenshotWriter(QObject* parent = nullptr);
    // Finishes the image being written, drops the rest, and joins the worker.
    ~ScreenshotWriter() override;

    // "Primary" for a lone monitor, else by where the others lie: "Left", "Right", "Middle",
    // then "Top", "Bottom", else "Monitor<index + 1>". Only left and top edges are compared.
    static QString MonitorLabel(const std::vector<QRect>& monitors, int index);
    // "NVS <date> <time> <label>.png".
    static QString FileName(const QString& date, const QString& time, const QString& label);

    void Submit(const QString& path, const QImage& image);
    std::size_t Pending() const;
    // Images dropped because the disk fell behind.
    std::size_t Dropped() const;

signals:
    void Written(const QString& path);
    void WriteFailed(const QString& path, const QString& reason);

private:
    void Run();
    struct Job {
        QString path;
        QImage image;
    };
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t dropped_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace nvs
