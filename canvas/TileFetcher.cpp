/*
 * Moves tiles through two queues served by the object's own threads: Request fills diskQueue_,
 * DiskWorker delivers what it finds and passes misses to netQueue_, and DownloadWorker empties
 * that. mutex_ guards the queues, settings, failure records and counters, and the workers release
 * it around file access, downloads and the signal. A tile's key stays in pending_ from Request
 * until the tile is delivered, fails or is dropped, which keeps it from being queued twice.
 */
#include "canvas/TileFetcher.h"

#include <algorithm>

#include "canvas/TileAcceptance.h"
#include "canvas/TileDiskCache.h"
#include "platform/HttpsGet.h"

namespace nvs {

TileSource TileSource::FromEnvironment() {
    TileSource s;
    // A variable that is set but empty counts as unset and leaves the default in place.
    if (const char* host = std::getenv("NVS_TILE_HOST"); host != nullptr && *host != '\0') s.host = host;
    if (const char* ca = std::getenv("NVS_TILE_CA_FILE"); ca != nullptr && *ca != '\0') s.caFile = ca;
    return s;
}

std::string TileSource::UrlFor(const TileId& tile) const { return "https://" + host + TileUrlPath(tile); }

// Passing the folder through TileDiskCache resolves an empty name and adds the trailing '/', so
// DiskFolder returns the path really used. The threads start in the body, once the members they
// use exist.
TileFetcher::TileFetcher(TileCache& memory, const TileSource& source, const QString& diskFolder,
                         QObject* parent)
    : QObject(parent), memory_(memory), source_(source), diskFolder_(TileDiskCache(diskFolder).Folder()) {
    workers_.emplace_back([this] { DiskWorker(); });
    // A setting of 0 still gives one download thread, and 20 gives eight.
    const int downloads = std::clamp(source.downloadWorkers, 1, 8);
    for (int i = 0; i < downloads; ++i) workers_.emplace_back([this] { DownloadWorker(); });
}

TileFetcher::~TileFetcher() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a worker between testing the flag and going to sleep cannot
        // miss the wake-up.
        stop_ = true;
    }
    // Running downloads see this through request.cancel without taking the lock, hence an atomic.
    // The joins must finish before the members go away.
    cancel_ = true;
    diskWake_.notify_all();
    netWake_.notify_all();
    for (auto& w : workers_) w.join();
}

void TileFetcher::Request(const std::vector<TileId>& wanted, bool replace) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    if (replace) {
        std::unordered_set<std::string> keep;
        for (const TileId& t : wanted) keep.insert(Key(t));
        auto drop = [&](std::deque<TileId>& queue) {
            queue.erase(std::remove_if(queue.begin(), queue.end(),
                                       [&](const TileId& t) {
                                           const std::string k = Key(t);
                                           if (keep.count(k) != 0) return false;
                                           // The key must go with the queue entry, or later
                                           // requests would take the tile for queued and skip it
                                           // for good.
                                           pending_.erase(k);
                                           return true;
                                       }),
                        queue.end());
        };
        drop(diskQueue_);
        drop(netQueue_);
    }
    bool added = false;
    for (const TileId& t : wanted) {
        const std::string k = Key(t);
        // This also takes care of a tile listed twice in wanted.
        if (pending_.count(k) != 0) continue;
        // A record whose time has passed is kept, so another failure goes on doubling from the old
        // count.
        if (const auto f = failures_.find(k); f != failures_.end() && now < f->second.retryAt) continue;
        if (memory_.Contains(t)) continue;
        pending_.insert(k);
        diskQueue_.push_back(t);
        added = true;
    }
    // One wake-up is enough: there is a single disk worker, and it goes on until the queue is
    // empty.
    if (added) diskWake_.notify_one();
}

void TileFetcher::SetSource(const TileSource& source) {
    std::lock_guard lock(mutex_);
    // Each download works on its own copy, so those already running finish with the old source.
    // Back-off stays until ResetBackoff.
    source_ = source;
}

TileSource TileFetcher::Source() const {
    std::lock_guard lock(mutex_);
    return source_;
}

void TileFetcher::SetDiskFolder(const QString& folder) {
    std::lock_guard lock(mutex_);
    diskFolder_ = TileDiskCache(folder).Folder();
}

QString TileFetcher::DiskFolder() const {
    std::lock_guard lock(mutex_);
    return diskFolder_;
}

void TileFetcher::ResetBackoff() {
    std::lock_guard lock(mutex_);
    failures_.clear();
    hostFailures_ = 0;
    hostRetryAt_ = {};
    // Workers sleeping out a host pause wake and read the cleared time. Failed tiles are not
    // queued again here; that takes a new Request.
    netWake_.notify_all();
}

TileFetcher::Stats TileFetcher::GetStats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

bool TileFetcher::Idle() const {
    std::lock_guard lock(mutex_);
    // A tile leaves pending_ before TileArrived is emitted, so this can be true while the signal
    // is still on its way.
    return pending_.empty();
}

// Reads source_, so the lock must be held. With the defaults, failure 1 gives 5000 ms, failure 2
// gives 10000, and failure 7 reaches 320000 and is capped at 300000. Doubling stops at the cap, so
// a large count cannot overflow.
std::chrono::milliseconds TileFetcher::BackoffFor(int failures) const {
    long long ms = std::max(1, source_.backoffFirstMs);
    for (int i = 1; i < failures && ms < source_.backoffMaxMs; ++i) ms *= 2;
    return std::chrono::milliseconds(std::min<long long>(ms, std::max(1, source_.backoffMaxMs)));
}

void TileFetcher::Delivered(const TileId& tile, const QImage& image, std::unique_lock<std::mutex>& lock) {
    // The tile enters the memory cache and stops being pending in one step: a request in
    // between (after the cache was cleared) would otherwise find it still pending, skip it,
    // and the tile would come neither from memory nor from a fetch.
    memory_.Insert(tile, image);
    pending_.erase(Key(tile));
    // A directly connected receiver runs inside the emit and may call Request, which takes this
    // mutex. The caller gets the lock back held, but the shared state may have changed.
    lock.unlock();
    emit TileArrived(tile.zoom, tile.x, tile.y);
    lock.lock();
}

void TileFetcher::DiskWorker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        diskWake_.wait(lock, [this] { return stop_ || !diskQueue_.empty(); });
        if (stop_) return;
        const TileId tile = diskQueue_.front();
        diskQueue_.pop_front();
        const std::string key = Key(tile);
        running_.insert(key);
        // The folder is copied under the lock, so SetDiskFolder takes effect from the next tile
        // on.
        const TileDiskCache disk(diskFolder_);
        lock.unlock();

        QImage image;
        const bool found = disk.Load(tile, image);

        lock.lock();
        running_.erase(key);
        if (found) {
            stats_.diskHits++;
            Delivered(tile, image, lock);
        } else if (pending_.count(key) != 0) {
            // The key stays in pending_ while the tile changes queues, so Request keeps skipping
            // it.
            netQueue_.push_back(tile);
            netWake_.notify_one();
        }
    }
}

void TileFetcher::DownloadWorker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_) return;
        if (netQueue_.empty()) {
            // No predicate is needed: after any wake-up the loop tests stop_, the queue and the
            // host pause afresh.
            netWake_.wait(lock);
            continue;
        }
        if (Clock::now() < hostRetryAt_) {
            // The tile stays in the queue during the pause, so a Request with replace can still
            // drop it.
            netWake_.wait_until(lock, hostRetryAt_);
            continue;
        }
        const TileId tile = netQueue_.front();
        netQueue_.pop_front();
        const std::string key = Key(tile);
        running_.insert(key);
        stats_.downloads++;
        const TileSource source = source_;
        const TileDiskCache disk(diskFolder_);
        lock.unlock();

        HttpsRequest request;
        request.url = source.UrlFor(tile);
        request.userAgent = kTileUserAgent;
        request.caFile = source.caFile;
        request.connectTimeoutMs = source.connectTimeoutMs;
        request.transferTimeoutMs = source.transferTimeoutMs;
        request.maxBodyBytes = kMaxTileBytes;
        request.cancel = &cancel_;
        const HttpsResponse response = HttpsGet::Fetch(request);

        bool accepted = false;
        // Only a failed exchange counts against the host. A complete answer that is refused, say
        // for a status other than 200, backs off that tile alone.
        bool transportError = !response.ok;
        QImage image;
        if (response.ok) {
            JpegImage jpeg;
            if (TileAcceptance::Check(response.status, response.body.data(), response.body.size(), &jpeg) ==
                TileVerdict::Accepted) {
                image = TileCache::ImageFrom(jpeg);
                if (!image.isNull()) {
                    // A full disk only costs the next session a download; the tile is still shown.
                    disk.Store(tile, response.body);
                    accepted = true;
                }
            }
        }

        lock.lock();
        running_.erase(key);
        // Delivered lets go of the lock while it announces the tile: a request made then (the
        // cache cleared meanwhile) is pending anew and must stay so.
        if (accepted)
            Delivered(tile, image, lock);
        else
            pending_.erase(key);
        // A download cut short by the destructor is no failure to record. stop_ was set before
        // cancel_, so the loop ends at its top.
        if (cancel_) continue;
        // Taken after the transfer, so time spent waiting for a time-out does not use up the
        // back-off.
        const Clock::time_point now = Clock::now();
        if (accepted) {
            stats_.accepted++;
            failures_.erase(key);
            hostFailures_ = 0;
            hostRetryAt_ = {};
        } else {
            Failure& f = failures_[key];
            f.count++;
            f.retryAt = now + BackoffFor(f.count);
            if (transportError) {
                stats_.transportErrors++;
                hostFailures_++;
                // All download workers test this time before taking a tile, so one failure pauses
                // them all. Downloads already running go on, and each that fails raises the count
                // again.
                hostRetryAt_ = now + BackoffFor(hostFailures_);
            } else {
                stats_.rejected++;
            }
        }
    }
}

}  // namespace nvs
