// Map import and export: an XYZ list of 1,000,000 points onto a layer (target: within 0.6 s
// and a peak resident size of the whole process of at most 250 MiB, the first import in a
// fresh process, read from the kernel's count as "peak_MiB"; later imports within 1 s), the
// same list imported through the main window with the map's repaints while it goes in and
// its first whole picture of them (within 3 s),
// a KML of 100,000 placemarks read, projected and put on the map (within 2 s), and a track
// of 1,000,000 points exported as KMZ (within 2 s). Each runs the units the File menu's
// handlers call, on a fresh map, with the settings' datum shift and Transverse Mercator.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "bench/OffscreenBenchMain.h"
#include "canvas/CanvasModel.h"
#include "canvas/NorvikCanvas.h"
#include "navigation/GridProjector.h"
#include "navigation/KmlReader.h"
#include "navigation/KmlWriter.h"
#include "navigation/MapImport.h"
#include "navigation/TFNav.h"
#include "navigation/XyzReader.h"
#include "platform/FileDialog.h"
#include "platform/MappedFile.h"
#include "platform/MessageSink.h"
#include "platform/ZipArchive.h"
#include "tests/support/LocalDatum.h"

namespace {

const nvs::GridProjector& Projector() {
    static nvs::GridProjector p = [] {
        nvs::GridProjector g;
        g.Setup(nvs::test::LocalDatum());
        return g;
    }();
    return p;
}

void ToGrid(void* context, double latitude, double longitude, double* x, double* y) {
    if (const auto g = static_cast<const nvs::GridProjector*>(context)->Forward(latitude, longitude)) {
        *x = g->easting;
        *y = g->northing;
    }
}

// A survey's point list as the instrument writes it: a header, then "E,N,Z" with CR LF. It
// lies in a file, as the program meets it; the text made to write it is gone before any
// import.
class MillionPointFile {
public:
    MillionPointFile() {
        std::string t = "Easting,Northing,Elevation\r\n";
        char line[96];
        for (int i = 0; i < 1'000'000; ++i) {
            std::snprintf(line, sizeof line, "%.2f,%.2f,%.2f\r\n", 500000 + (i % 1000) * 2.5,
                          4500000 + (i / 1000) * 2.5, 5 + (i % 97) * 0.25);
            t += line;
        }
        const char* tmp = std::getenv("TMPDIR");
        // Named as the File menu knows a point list.
        path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nvs-bench-xyz-XXXXXX.xyz";
        std::vector<char> buffer(path_.begin(), path_.end());
        buffer.push_back('\0');
        const int fd = ::mkstemps(buffer.data(), 4);
        if (fd >= 0) {
            path_ = buffer.data();
            ok_ = ::write(fd, t.data(), t.size()) == static_cast<ssize_t>(t.size());
            ::close(fd);
        }
    }
    ~MillionPointFile() {
        if (ok_) ::unlink(path_.c_str());
    }
    bool Ok() const { return ok_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

const MillionPointFile& MillionPoints() {
    static const MillionPointFile file;
    return file;
}

// The process's peak resident size so far, in MiB, as the kernel counts it (VmHWM); 0 where
// it cannot be read.
double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Imports done so far in this process: the first one finds a heap that has never held a
// map, which is what a surveyor's first import of the day meets.
int importsDone = 0;

// The import as the File menu's handler does it: the file mapped, its lines that may hold
// a point counted, the points read, the file let go, and then the points handed over to
// the map, which lets them go as they reach it.
void ImportOnce(benchmark::State& state) {
    auto map = std::make_unique<nvs::CanvasModel>();
    nvs::MappedFile file;
    if (!file.Open(MillionPoints().Path())) {
        state.SkipWithError("the point list cannot be opened");
        return;
    }
    benchmark::DoNotOptimize(nvs::XyzReader::MostPoints(file.Bytes()));
    nvs::XyzResult read = nvs::XyzReader::Parse(file.Bytes());
    file.Close();
    const int layer = nvs::MapImport::ReplaceLayer(*map, "soundings");
    const int added = nvs::MapImport::AddXyzPoints(*map, layer, std::move(read.points));
    map->ZoomExtents();
    ++importsDone;
    // The figure is worth something only for the map the program makes: every sounding a
    // point and its height.
    if (added != 1'000'000 || map->ShapeCount() != 2'000'000 || map->Shapes().LayerCount(layer) != 2'000'000)
        state.SkipWithError("the import did not make a point and a label for each of the million soundings");
    // Taking the map down again is no part of the import.
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
}

// The first import in a fresh process, alone: one iteration, and an error instead of a
// figure when another import ran before it in this process (repetitions, or a filter that
// put another import first), so its figure is never a later import's.
void BM_ImportXyzMillionPointsFirst(benchmark::State& state) {
    if (!MillionPoints().Ok()) state.SkipWithError("the point list cannot be written");
    for (auto _ : state) {
        if (importsDone > 0) {
            state.SkipWithError("not the first import in this process: run it alone in a fresh process");
            break;
        }
        ImportOnce(state);
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
    // The whole process at its largest: the list's pages while it is read, the points read
    // and the map.
    state.counters["peak_MiB"] = PeakResidentMiB();
}
// Registered first, so it runs before every other import of the program.
BENCHMARK(BM_ImportXyzMillionPointsFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

// Later imports, into a heap that held maps before.
void BM_ImportXyzMillionPoints(benchmark::State& state) {
    if (!MillionPoints().Ok()) state.SkipWithError("the point list cannot be written");
    for (auto _ : state) ImportOnce(state);
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_ImportXyzMillionPoints)->Unit(benchmark::kMillisecond);

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the window's events until the map shows a whole picture drawn after `rebuilds`
// pictures: drawn in shares across repaints, it is whole once no share is left and nothing
// waits to be drawn on it. False when it has not come within a minute.
bool WaitForWholePicture(TNorvikCanvas& map, int rebuilds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Wakes the wait while no repaint is asked for (before the first one is).
    QTimer wake;
    wake.start(50);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        nvs::CanvasRenderer& renderer = map.Renderer();
        if (renderer.RebuildCount() > rebuilds && !renderer.PictureUnfinished() && !map.Dirty && map.PendingTail().empty())
            return true;
    }
    return false;
}

// The list imported as the surveyor imports it: File > Import in the main window, the file
// chosen, the progress window up while the points go in and the map repainted meanwhile as
// the window's events come, then the map's first whole picture of them. The window shows
// the list's area beforehand, as it opens on the view of the day before. The time is the
// time that passes (the picture is drawn on helper threads too), the processor time the
// whole process's; "paints" counts the map's repaints from the chosen file to its whole
// picture.
void BM_ImportXyzMillionPointsThroughTheWindow(benchmark::State& state) {
    if (!MillionPoints().Ok()) state.SkipWithError("the point list cannot be written");
    nvs::MessageSink::SetRecording(true);
    int paints = 0, width = 0, height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<TFNav>();
        FNav = window.get();
        window->FormCreate();
        window->resize(1920, 1080);
        window->show();
        TNorvikCanvas& map = *window->fcad;
        map.SetWorldWindow(500000, 4502500, 502500, 4500000);
        if (!WaitForWholePicture(map, map.Renderer().RebuildCount())) {
            state.SkipWithError("the window did not show its map");
            break;
        }
        PaintCounter counter;
        map.installEventFilter(&counter);
        const int rebuilds = map.Renderer().RebuildCount();
        nvs::MessageSink::ClearRecorded();
        nvs::FileDialog::QueueAnswer(QString::fromStdString(MillionPoints().Path()), 4);
        state.ResumeTiming();

        window->Import1Click();
        const bool whole = WaitForWholePicture(map, rebuilds);

        state.PauseTiming();
        map.removeEventFilter(&counter);
        paints = counter.paints;
        width = map.Width();
        height = map.Height();
        const QStringList said = nvs::MessageSink::RecordedTexts();
        bool renamed = false;
        const int layer = map.FindLayer(nvs::MapImport::LayerNameFor(MillionPoints().Path(), renamed));
        const bool imported = layer >= 0 && map.Shapes().LayerCount(layer) == 2'000'000;
        FNav = nullptr;
        window.reset();
        state.ResumeTiming();
        if (!said.isEmpty()) {
            state.SkipWithError(("the import said: " + said.join("|").left(300).toStdString()).c_str());
            break;
        }
        if (!imported) {
            state.SkipWithError("the import did not make a point and a label for each of the million soundings");
            break;
        }
        if (!whole) {
            state.SkipWithError("the map did not show a whole picture of the soundings within a minute");
            break;
        }
    }
    nvs::MessageSink::SetRecording(false);
    state.SetItemsProcessed(state.iterations() * 1'000'000);
    state.counters["paints"] = paints;
    // The map's size in pixels, which the repaints' work grows with.
    state.counters["map_width"] = width;
    state.counters["map_height"] = height;
}
BENCHMARK(BM_ImportXyzMillionPointsThroughTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The reading alone, to tell the reader's share from the map's.
void BM_ParseXyzMillionPoints(benchmark::State& state) {
    nvs::MappedFile file;
    if (!MillionPoints().Ok() || !file.Open(MillionPoints().Path())) state.SkipWithError("the point list cannot be opened");
    for (auto _ : state) benchmark::DoNotOptimize(nvs::XyzReader::Parse(file.Bytes()).points.size());
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_ParseXyzMillionPoints)->Unit(benchmark::kMillisecond);

void BM_ImportKmlHundredThousandPlacemarks(benchmark::State& state) {
    std::string kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    char buffer[512];
    for (int i = 0; i < 100'000; ++i) {
        const double lon = 28.0 + (i % 500) * 0.001, lat = 41.0 + (i / 500) * 0.001;
        if (i % 2 == 0)
            std::snprintf(buffer, sizeof buffer,
                          "<Placemark id=\"p%d\">\n<name>Buoy %d</name>\n<styleUrl>#pointStyle</styleUrl>\n"
                          "<Point>\n<coordinates>%.8f,%.8f,0</coordinates>\n</Point>\n</Placemark>\n",
                          i, i, lon, lat);
        else
            std::snprintf(buffer, sizeof buffer,
                          "<Placemark>\n<name>Line %d</name>\n<LineString>\n<coordinates>\n%.8f,%.8f,0 %.8f,%.8f,0\n"
                          "</coordinates>\n</LineString>\n</Placemark>\n",
                          i, lon, lat, lon + 0.0005, lat + 0.0005);
        kml += buffer;
    }
    kml += "</Document>\n</kml>\n";
    for (auto _ : state) {
        auto map = std::make_unique<nvs::CanvasModel>();
        auto reader = std::make_unique<KmlReader>();
        reader->Projection = ToGrid;
        reader->ProjectionContext = const_cast<nvs::GridProjector*>(&Projector());
        if (!reader->LoadBytes(kml, false)) state.SkipWithError(reader->LastError.c_str());
        const int layer = nvs::MapImport::ReplaceLayer(*map, "buoys");
        benchmark::DoNotOptimize(nvs::MapImport::AddPlacemarks(*map, layer, reader->Placemarks));
        map->ZoomExtents();
        state.PauseTiming();
        map.reset();
        reader.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
    state.counters["MB"] = static_cast<double>(kml.size()) / (1 << 20);
}
BENCHMARK(BM_ImportKmlHundredThousandPlacemarks)->Unit(benchmark::kMillisecond);

void BM_ExportMillionTrackPointsToKmz(benchmark::State& state) {
    nvs::CanvasModel map;
    const int track = map.AddLayer("track_fix");
    map.ReserveShapes(1'000'000);
    double x0 = 650000, y0 = 4540000;
    for (int i = 1; i < 1'000'000; ++i) {
        const double x1 = 650000 + (i % 2000) * 1.5, y1 = 4540000 + (i / 2000) * 3.0 + (i % 7) * 0.1;
        map.AddLine(x0, y0, x1, y1, track);
        x0 = x1;
        y0 = y1;
    }
    const nvs::GridProjector& projector = Projector();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const nvs::KmlWriter::Result kml = nvs::KmlWriter::Build(
            map, "track.kmz",
            [&projector](double e, double n, double& lat, double& lon) {
                const auto g = projector.Inverse(e, n);
                if (!g) return false;
                lat = g->first;
                lon = g->second;
                return true;
            },
            x0, y0, true);
        std::string archive, error;
        if (!nvs::ZipArchive::Write({{"doc.kml", kml.text}}, 1, archive, error)) state.SkipWithError(error.c_str());
        bytes = archive.size();
        benchmark::DoNotOptimize(archive.data());
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
    state.counters["KMZ_MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_ExportMillionTrackPointsToKmz)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return nvs::bench::RunOffscreenBenchmarks(argc, argv); }
