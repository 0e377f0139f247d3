// File > Import: KML/KMZ placemarks, XYZ point lists and DXF drawings into a layer of the
// map named after the file. The whole file is read (and, for KML, projected) before the map
// is touched: a file that cannot be read leaves the map exactly as it was.
#include <QFileInfo>
#include <QProgressDialog>
#include <algorithm>
#include <memory>
#include <utility>

#include "canvas/DrawingFile.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "navigation/ImportedXyzFiles.h"
#include "navigation/KmlReader.h"
#include "navigation/MapImport.h"
#include "navigation/TFNav.h"
#include "navigation/XyzReader.h"
#include "platform/FileDialog.h"
#include "platform/MappedFile.h"
#include "platform/MessageSink.h"

namespace {

// The XYZ files imported in this run, so a file imported again while nothing changed, the
// file or what it gave the map, is not read again.
nvs::ImportedXyzFiles& ImportedFiles() {
    static nvs::ImportedXyzFiles files;
    return files;
}

// From this many points on, an import takes seconds and shows its progress.
constexpr std::size_t kXyzProgressPoints = 100000;

void KmlGeodeticToGrid(void* context, double latitude, double longitude, double* x, double* y) {
    const auto* projector = static_cast<const nvs::GridProjector*>(context);
    if (const auto grid = projector->Forward(latitude, longitude)) {
        *x = grid->easting;
        *y = grid->northing;
    }
}

void Show(const std::string& text, nvs::MessageKind kind = nvs::MessageKind::Warning) {
    nvs::MessageSink::Show(QString::fromStdString(text), kind);
}

}  // namespace

const nvs::GridProjector& TFNav::MapProjection() {
    if (Position.Projector().Usable()) return Position.Projector();
    // Not drawn in yet: the projection the settings describe.
    static nvs::GridProjector current;
    current.Setup(CurrentInputs().geodetic);
    return current;
}

namespace {

bool Skipped(const nvs::XyzResult& read) { return read.badLines > 0 || read.beyondMap > 0 || read.zeroPoints > 0; }

// Every line of a point list that said something and gave no point, in one sentence.
std::string SkippedXyzLines(const std::string& path, const nvs::XyzResult& read) {
    std::string text;
    if (read.badLines > 0)
        text = std::to_string(read.badLines) + " lines of " + path +
               " do not hold easting, northing and height and were skipped (the first is line " +
               std::to_string(read.firstBadLine) + ").";
    if (read.beyondMap > 0) {
        static_assert(nvs::MapLimits::kMaxCoordinate == 1e15, "the message names the map's limit");
        if (!text.empty()) text += "\n";
        text += std::to_string(read.beyondMap) + " lines of " + path +
                " hold an easting, northing or height beyond the map's limit of 1e15 and were skipped (the first is line " +
                std::to_string(read.firstBeyondLine) + ").";
    }
    if (read.zeroPoints > 0) {
        if (!text.empty()) text += "\n";
        text += std::to_string(read.zeroPoints) + " lines of " + path +
                " hold a point at easting 0, northing 0, which is no position, and were skipped.";
    }
    return text;
}

// The coordinates of a KML/KMZ that projected beyond the map's limit, in one sentence.
std::string BeyondKmlCoordinates(const std::string& path, const nvs::MapImport::KmlCounts& counts) {
    static_assert(nvs::MapLimits::kMaxCoordinate == 1e15, "the message names the map's limit");
    return std::to_string(counts.beyond) + " coordinates of " + path +
           " lie beyond the map's limit of 1e15 in its projection and were skipped (the first is in the placemark \"" +
           counts.firstBeyond + "\").";
}

}  // namespace

void TFNav::Import1Click() {
    auto closing = [this] {
        EnsureCanvasLayers();
        CloneCanvasToHelm(true);
    };
    QStringList filters;
    for (const nvs::MapImport::Format& f : nvs::MapImport::Formats()) filters << QString::fromStdString(f.filter);
    filters << QStringLiteral("All Files (*)");
    const nvs::FileDialogAnswer answer = nvs::FileDialog::Open(this, QStringLiteral("Dialog Open"), filters);
    if (answer.Cancelled() || fcad == nullptr) {
        closing();
        return;
    }
    const std::string path = answer.path.toStdString();
    const nvs::MapImport::Kind kind = nvs::MapImport::KindFor(path);
    bool renamed = false;
    const std::string layerName = nvs::MapImport::LayerNameFor(path, renamed);
    const bool xyz = kind == nvs::MapImport::Kind::Xyz;
    const bool kml = kind == nvs::MapImport::Kind::Kml;
    auto announceRename = [&] {
        if (renamed)
            Show("The name \"" + layerName.substr(7) + "\" belongs to a layer of the program; the file was imported into the layer \"" +
                     layerName + "\".",
                 nvs::MessageKind::Information);
    };

    if (xyz) {
        nvs::FileStamp now;
        if (nvs::MappedFile::StampOf(path, now) && ImportedFiles().Unchanged(path, now, *fcad)) {
            Show("File unchanged since last import. Skipping.", nvs::MessageKind::Information);
            return;
        }
        // Read whole into memory of its own, the file leaves the process's size again before
        // the map takes the points, and a file changed meanwhile by another program is refused.
        nvs::MappedFile file;
        if (!file.Open(path, fcad->Limits.maxFileBytes, nvs::MappedFile::Empty::Refused)) {
            Show("Failed to open XYZ file: " + path + ": " + file.Failure() + ". Nothing was imported.");
            closing();
            return;
        }
        const std::string_view text = file.Bytes();
        // Every point is a point and a label on the map, which keeps no more shapes than a
        // project file holds and opens again. The lines that may hold a point are counted
        // before any number is read; the layer's earlier import is replaced, so it does not
        // count.
        const int oldLayer = fcad->FindLayer(layerName);
        const long long kept =
            fcad->ShapeCount() - (oldLayer >= 0 ? static_cast<long long>(fcad->Shapes().LayerCount(oldLayer)) : 0);
        const long long room = std::max(0LL, (fcad->Limits.maxShapes - kept) / 2);
        const long long most = static_cast<long long>(nvs::XyzReader::MostPoints(text));
        if (most > room) {
            file.Close();
            Show("The XYZ file " + path + " has " + std::to_string(most) +
                 " lines of points. Each point is a point and its height on the map, which holds at most " +
                 std::to_string(fcad->Limits.maxShapes) + " shapes (" + std::to_string(kept) +
                 " are there now), so at most " + std::to_string(room) +
                 " points can be imported. Nothing was imported.");
            closing();
            return;
        }
        const nvs::FileStamp stamp = file.Stamp();
        nvs::XyzResult read = nvs::XyzReader::Parse(text);
        file.Close();
        if (read.points.empty()) {
            std::string text = "No points could be read from the XYZ file: " + path;
            if (Skipped(read)) text += "\n" + SkippedXyzLines(path, read);
            Show(text);
            closing();
            return;
        }
        // What was read is counted as a saved map would hold it: a map that cannot be saved
        // would lose the survey's work from then on.
        if (const std::string why = nvs::MapImport::XyzRefusal(*fcad, layerName, read.points); !why.empty()) {
            Show("The XYZ file " + path + " was not imported and the map is unchanged. " + why);
            closing();
            return;
        }
        // A long import shows how far it got and can be stopped; stopped, the map is as it was.
        std::unique_ptr<QProgressDialog> progress;
        if (read.points.size() >= kXyzProgressPoints) {
            const int total = static_cast<int>(read.points.size());
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Importing %1 points of %2...")
                                                             .arg(total)
                                                             .arg(QFileInfo(answer.path).fileName()),
                                                         QStringLiteral("Cancel"), 0, total, this);
            progress->setObjectName(QStringLiteral("XyzImportProgress"));
            progress->setWindowTitle(QStringLiteral("Import"));
            // It blocks every window, as any dialog that waits does: a dialog modal for the
            // main window alone is stacked with it, under the windows that stay on top.
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->setValue(0);
        }
        const auto going = [&progress](std::size_t done) {
            if (!progress) return true;
            progress->setValue(static_cast<int>(done));  // runs the window's events: Cancel is seen
            return !progress->wasCanceled();
        };
        // The list is handed over: its points leave memory as they reach the map, and none is
        // left by the time the helmsman's copy of the map is made.
        const int count = nvs::MapImport::ReplaceWithXyzPoints(*fcad, layerName, std::move(read.points), going);
        progress.reset();
        if (count < 0) {
            Show("The import of " + path + " was cancelled; the map is as it was.", nvs::MessageKind::Information);
            closing();
            return;
        }
        ImportedFiles().Imported(path, stamp, *fcad, fcad->FindLayer(layerName));
        nvs::AppendEventLog("Imported XYZ: " + path + " (" + std::to_string(count) + " points) to layer: " + layerName,
                            nvs::EventsLogPath());
        SetCurrentProjectFile(path);
        fcad->ZoomExtents();
        announceRename();
        if (Skipped(read)) Show(SkippedXyzLines(path, read));
        closing();
        return;
    }

    if (kml) {
        const nvs::GridProjector& projector = MapProjection();
        const nvs::GeodeticTexts& t = projector.Texts();
        const std::string& meridian = t.useLambert ? t.lccCentralMeridian : t.centralMeridian;
        if (t.semiMajorAxis.empty() || meridian.empty() || !projector.Usable()) {
            std::string text = "Please configure datum parameters in GPS Settings before importing KML/KMZ files.";
            if (!t.semiMajorAxis.empty() && !meridian.empty()) text += "\n" + projector.Reason();
            Show(text);
            return;
        }
        KmlReader reader;
        reader.Projection = KmlGeodeticToGrid;
        reader.ProjectionContext = const_cast<nvs::GridProjector*>(&projector);
        if (!reader.LoadFile(path)) {
            Show("Failed to load KML/KMZ file: " + reader.LastError);
            closing();
            return;
        }
        const nvs::MapImport::KmlCounts counts = nvs::MapImport::CountPlacemarks(reader.Placemarks);
        if (counts.Total() == 0) {
            std::string text = "Failed to load KML/KMZ file: no coordinate of " + path + " lies within the map's projection";
            if (counts.beyond > 0) text += "\n" + BeyondKmlCoordinates(path, counts);
            Show(text);
            closing();
            return;
        }
        if (const std::string why = nvs::MapImport::KmlRefusal(*fcad, layerName, reader.Placemarks); !why.empty()) {
            Show("The KML/KMZ file " + path + " was not imported and the map is unchanged. " + why);
            closing();
            return;
        }
        const int layer = nvs::MapImport::ReplaceLayer(*fcad, layerName);
        nvs::MapImport::AddPlacemarks(*fcad, layer, reader.Placemarks);
        nvs::AppendEventLog("Imported KML/KMZ: " + path + " to layer: " + layerName, nvs::EventsLogPath());
        SetCurrentProjectFile(path);
        fcad->ZoomExtents();
        announceRename();
        if (counts.beyond > 0) Show(BeyondKmlCoordinates(path, counts));
        closing();
        return;
    }

    // Everything else goes to the map's DXF reader, which puts the drawing into a layer of
    // its own and says itself why a file could not be read.
    if (fcad->LoadDXF(path)) {
        SetCurrentProjectFile(path);
        nvs::AppendEventLog("Imported DXF: " + path, nvs::EventsLogPath());
    }
    closing();
}
