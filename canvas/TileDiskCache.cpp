/*
 * Turns a tile into a file path under one folder, reads it back through the acceptance check and
 * writes bodies as whole files. An object holds only its folder name, so it is cheap to make for
 * one operation, and two objects for the same folder see the same tiles.
 */
#include "canvas/TileDiskCache.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "canvas/TileAcceptance.h"
#include "canvas/TileCache.h"
#include "platform/AppPaths.h"

namespace nvs {

QString TileDiskCache::DefaultFolder() { return CacheFolder() + QStringLiteral("MapCache/"); }

TileDiskCache::TileDiskCache(const QString& folder) : folder_(folder.isEmpty() ? DefaultFolder() : folder) {
    // FilePath joins the folder and the relative path without adding a separator.
    if (!folder_.endsWith('/')) folder_ += '/';
}

QString TileDiskCache::FilePath(const TileId& tile) const {
    return folder_ + QString::fromStdString(TileRelativePath(tile));
}

bool TileDiskCache::Load(const TileId& tile, QImage& image) const {
    // Cleared first, so that each early return leaves a null image.
    image = QImage();
    QFile file(FilePath(tile));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // An oversized file is refused before any of it is read; the bound on the read holds even if
    // the file grows in between.
    if (file.size() <= 0 || file.size() >= qint64(kMaxTileBytes)) return false;
    const QByteArray bytes = file.read(qint64(kMaxTileBytes));
    JpegImage jpeg;
    if (TileAcceptance::CheckBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()), &jpeg) != TileVerdict::Accepted)
        return false;
    image = TileCache::ImageFrom(jpeg);
    return !image.isNull();
}

// The body is not checked here: the caller must have had it accepted first, as the download worker
// does.
bool TileDiskCache::Store(const TileId& tile, const std::vector<unsigned char>& body) const {
    const QString path = FilePath(tile);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    return WriteWholeFile(path.toStdString(),
                          std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

}  // namespace nvs

namespace nvs {

int TileDiskCache::Clear(int* failed) const {
    int deleted = 0, notDeleted = 0;
    QDir root(folder_);
    // Only what this cache writes: <zoom>/<x>_<y>.jpg and the temporary files beside them.
    for (const QString& zoom : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isZoom = false;
        // Only whether the name reads as a number matters: "12" is entered, "old" is left alone.
        zoom.toInt(&isZoom);
        if (!isZoom) continue;
        QDir level(root.filePath(zoom));
        // Without Hidden, dot files would be missing from the list and would keep the folder from
        // being removed.
        for (const QString& name : level.entryList(QDir::Files | QDir::Hidden)) {
            if (QFile::remove(level.filePath(name)))
                ++deleted;
            else
                ++notDeleted;
        }
        root.rmdir(zoom);  // stays when something could not be deleted
    }
    if (failed) *failed = notDeleted;
    return deleted;
}

}  // namespace nvs
