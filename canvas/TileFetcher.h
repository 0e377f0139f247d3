#pragma once
// Fetches map tiles off the GUI thread, so a paint never waits for a disk or a network.
//
// Request() only queues and returns. One worker reads tiles from the disk cache (quick, so a
// stopped or hanging server never delays tiles already on disk); tiles not on disk move on to
// the download workers, which GET them over HTTPS with connect and transfer time-outs. A tile
// is kept only when it passes the tile acceptance rule; it is then written to the disk cache,
// put in the memory cache, and TileArrived is emitted (from a worker thread: a receiver that
// lives on the GUI thread gets it queued there, which is what the map's repaint wants).
//
// Failures back off: a tile that failed is not asked for again until its back-off has passed
// (first delay, doubling per failure, capped); a server that cannot be reached or times out
// pauses all downloads the same way, so a boat out of coverage does not keep a hundred
// connections timing out one after the other. Any success clears the host's back-off.
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "canvas/TileCache.h"
#include "canvas/TileMath.h"

namespace nvs {

// Where tiles come from and how long a download may take.
struct TileSource {
    // Host name, optionally with ":port". The default public server answers the World Imagery
    // tile path with 256-pixel Web Mercator JPEG tiles.
    std::string host = "services.arcgisonline.com";
    // Certificate authority file to trust for the server; empty: the system's default bundle.
    std::string caFile;
    long connectTimeoutMs = 5000;
    long transferTimeoutMs = 15000;
    int backoffFirstMs = 5000;
    int backoffMaxMs = 300000;
    int downloadWorkers = 2;  // read when the fetcher is made; later changes keep the count

    // The defaults, with NVS_TILE_HOST and NVS_TILE_CA_FILE from the environment when set.
    static TileSource FromEnvironment();
    std::string UrlFor(const TileId& tile) const;
};

inline constexpr const char* kTileUserAgent = "NorvikVS/1.0";

class TileFetcher : public QObject {
    Q_OBJECT
public:
    // `memory` must outlive the fetcher. An empty disk folder means the default one.
    TileFetcher(TileCache& memory, const TileSource& source, const QString& diskFolder,
                QObject* parent = nullptr);
    // Abandons running downloads and joins the workers.
    ~TileFetcher() override;

    // Queues the tiles that are neither in memory, already queued or running, nor backing off.
    // With replace set, queued tiles not in `wanted` are dropped first (the view moved on).
    // Never blocks on I/O. Tiles are fetched in the order given.
    void Request(const std::vector<TileId>& wanted, bool replace = true);

    void SetSource(const TileSource& source);
    TileSource Source() const;
    void SetDiskFolder(const QString& folder);
    QString DiskFolder() const;

    // Forgets all back-off (tiles and host), for example when the user changes the server.
    void ResetBackoff();

    struct Stats {
        int diskHits = 0;
        int downloads = 0;        // GETs started
        int accepted = 0;         // downloads kept
        int rejected = 0;         // complete answers that failed the acceptance rule
        int transportErrors = 0;  // connect, TLS, time-out, incomplete
    };
    Stats GetStats() const;
    // True when nothing is queued or running.
    bool Idle() const;

signals:
    void TileArrived(int zoom, int x, int y);

private:
    using Clock = std::chrono::steady_clock;
    struct Failure {
        int count = 0;
        Clock::time_point retryAt;
    };

    void DiskWorker();
    void DownloadWorker();
    std::chrono::milliseconds BackoffFor(int failures) const;
    // Called with the lock held; it lets go of it while TileArrived is emitted.
    void Delivered(const TileId& tile, const QImage& image, std::unique_lock<std::mutex>& lock);

    static std::string Key(const TileId& tile) { return TileKey(tile); }

    TileCache& memory_;
    mutable std::mutex mutex_;
    std::condition_variable diskWake_;
    std::condition_variable netWake_;
    TileSource source_;
    QString diskFolder_;
    std::deque<TileId> diskQueue_;
    std::deque<TileId> netQueue_;
    std::unordered_set<std::string> pending_;  // queued or running in either lane
    std::unordered_set<std::string> running_;
    std::unordered_map<std::string, Failure> failures_;
    int hostFailures_ = 0;
    Clock::time_point hostRetryAt_{};
    Stats stats_;
    bool stop_ = false;
    std::atomic<bool> cancel_{false};
    std::vector<std::thread> workers_;
};

}  // namespace nvs
