// Map files: importing a 50 MB DXF written by ezdxf (target: at least 50 MB/s), and saving
// and loading a project drawing of 100,000 shapes (target: within 1 s each).
// The DXF is made at the first run in the temporary folder and kept for later runs.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "canvas/CanvasModel.h"
#include "canvas/DrawingFile.h"
#include "canvas/DxfImporter.h"
#include "canvas/MapLimits.h"
#include "canvas/NPoint.h"
#include "canvas/NText.h"
#include "canvas/ShapePool.h"

namespace {

const char* kMakeDxf = R"PY(
import sys, ezdxf, math
path = sys.argv[1]
doc = ezdxf.new('R2010')
msp = doc.modelspace()
for layer in ('COAST', 'DEPTHS', 'PLAN'):
    doc.layers.add(layer)
# Survey-sized coordinates: lines, contour polylines, arcs, circles and soundings as texts.
for i in range(180000):
    x, y = 500000 + (i % 1000) * 2.5, 4500000 + (i // 1000) * 2.5
    msp.add_line((x, y), (x + 2.0, y + 1.5), dxfattribs={'layer': 'PLAN'})
    if i % 4 == 0:
        msp.add_lwpolyline([(x + k, y + math.sin(k)) for k in range(12)], dxfattribs={'layer': 'COAST'})
    if i % 8 == 0:
        msp.add_text('%.2f' % (i / 100.0), dxfattribs={'insert': (x, y), 'height': 1.0, 'layer': 'DEPTHS'})
    if i % 16 == 0:
        msp.add_arc((x, y), 3.0, 10, 200)
        msp.add_circle((x, y), 1.0)
doc.saveas(path)
)PY";

QString BenchFolder() {
    const QString dir = QDir::tempPath() + "/nvs-bench-mapfiles";
    QDir().mkpath(dir);
    return dir;
}

QString BigDxf() {
    const QString path = BenchFolder() + "/big-50mb.dxf";
    if (QFileInfo(path).size() >= 50'000'000) return path;
    std::fprintf(stderr, "writing %s with ezdxf (once)...\n", path.toUtf8().constData());
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kMakeDxf, path});
    p.waitForFinished(-1);
    return path;
}

void BM_ImportDxf50MB(benchmark::State& state) {
    const QString path = BigDxf();
    const qint64 size = QFileInfo(path).size();
    if (size < 50'000'000) {
        state.SkipWithError("could not write the DXF with ezdxf");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<nvs::CanvasModel>();
        nvs::DxfImporter importer;
        state.ResumeTiming();
        if (!importer.ImportDXF(*canvas, path.toStdString())) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(canvas->ShapeCount());
        state.PauseTiming();
        canvas.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ImportDxf50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 shapes of the kinds a survey holds: lines, track polylines, soundings, points.
void Fill(nvs::CanvasModel& c) {
    const int plan = c.AddLayer("Plan"), track = c.AddLayer("Track"), depths = c.AddLayer("Depths");
    for (int i = 0; i < 100000; ++i) {
        const double x = 500000 + (i % 1000) * 2.5, y = 4500000 + (i / 1000) * 2.5;
        switch (i % 4) {
            case 0: c.AddLine(x, y, x + 2, y + 1.5, plan); break;
            case 1: {
                std::vector<nvs::TNPoint2> v;
                for (int k = 0; k < 10; ++k) v.push_back({x + k * 0.5, y + k * 0.25});
                c.AddPolyline(v, track, 0);
                break;
            }
            case 2: c.AddText(depths, std::to_string(i / 100.0), x, y, 0); break;
            default: c.AddPoint(x, y, depths); break;
        }
    }
}

void BM_SaveDrawing100k(benchmark::State& state) {
    nvs::CanvasModel c;
    Fill(c);
    const std::string path = (BenchFolder() + "/save.nvpx").toStdString();
    for (auto _ : state)
        if (!nvs::DrawingFile::SaveDrawing(c, path, false)) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveDrawing100k)->Unit(benchmark::kMillisecond);

void BM_LoadDrawing100k(benchmark::State& state) {
    const std::string path = (BenchFolder() + "/load.nvpx").toStdString();
    {
        nvs::CanvasModel c;
        Fill(c);
        nvs::DrawingFile::SaveDrawing(c, path, false);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<nvs::CanvasModel>();
        state.ResumeTiming();
        if (!nvs::DrawingFile::LoadDrawing(*c, path, false)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(c->ShapeCount());
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadDrawing100k)->Unit(benchmark::kMillisecond);

}  // namespace

// What a sounding costs the map in memory (a point and its depth text, with their store
// entries and spatial index), the figure the map's limits are sized from (canvas/MapLimits.h).
//
// The change of resident size is only that cost in a process whose heap holds no freed memory
// to reuse: after other benchmarks freed heap, the map would fill it without growing. So the map
// is built in a fresh run of this program, which reports its resident growth and what the
// allocator handed out for it (the shape pools' slabs included); the figure stands only when
// the growth is most of what was handed out (nothing was reused) and the heap held almost
// nothing free before. Counters "bytes_per_sounding" (resident) and "allocated_bytes_per_sounding".
namespace {

constexpr char kMeasureVariable[] = "NVS_BENCH_SOUNDING_MEMORY";
constexpr int kSoundings = 200000;

long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// What the C heap and the shape pools (whose slabs come straight from the system) hand out.
long long AllocatorInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd + nvs::PoolOf<nvs::TNPoint>().HeldBytes() +
                                  nvs::PoolOf<nvs::TNText>().HeldBytes());
}

// The fresh run: builds the soundings and prints "resident allocated free_before".
int MeasureSoundingMemory() {
    const long long freeBefore = static_cast<long long>(mallinfo2().fordblks);
    const long residentBefore = ResidentKiB();
    const long long allocatedBefore = AllocatorInUse();
    auto c = std::make_unique<nvs::CanvasModel>();
    const int l = c->AddLayer("soundings");
    for (int i = 0; i < kSoundings; ++i) {
        const double x = 500000 + (i % 1000) * 0.5, y = 4500000 + (i / 1000) * 0.5;
        c->AddPoint(x, y, l);
        c->AddText(l, "12.34", x, y, 0);
    }
    benchmark::DoNotOptimize(c->ShapeCount());
    const long long resident = (ResidentKiB() - residentBefore) * 1024LL;
    const long long allocated = AllocatorInUse() - allocatedBefore;
    std::printf("%lld %lld %lld\n", resident, allocated, freeBefore);
    return 0;
}

void BM_MapMemoryPerSounding(benchmark::State& state) {
    long long resident = 0, allocated = 0, freeBefore = 0;
    for (auto _ : state) {
        QProcess fresh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kMeasureVariable), QStringLiteral("1"));
        fresh.setProcessEnvironment(env);
        fresh.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {});
        if (!fresh.waitForFinished(120000) || fresh.exitStatus() != QProcess::NormalExit || fresh.exitCode() != 0) {
            state.SkipWithError("the fresh run that builds the soundings did not finish");
            return;
        }
        const QList<QByteArray> figures = fresh.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3) {
            state.SkipWithError("the fresh run reported no figures");
            return;
        }
        resident = figures[0].toLongLong();
        allocated = figures[1].toLongLong();
        freeBefore = figures[2].toLongLong();
    }
    // The premise: the resident growth is the map's own. Memory handed out for the map but
    // not seen as growth was reused from before (a vector's capacity not yet written is the
    // only other part, well under half), and free heap before the build could be.
    if (allocated <= 0 || resident < allocated / 2) {
        state.SkipWithError(("resident growth " + std::to_string(resident) + " bytes is less than the " +
                             std::to_string(allocated) + " bytes handed out for the map: memory was reused")
                                .c_str());
        return;
    }
    if (freeBefore > allocated / 20) {
        state.SkipWithError(("the heap held " + std::to_string(freeBefore) +
                             " free bytes before the map was built, which it could reuse without growing")
                                .c_str());
        return;
    }
    const double perSounding = double(resident) / kSoundings;
    state.counters["bytes_per_sounding"] = perSounding;
    state.counters["allocated_bytes_per_sounding"] = double(allocated) / kSoundings;
    state.counters["map_at_limit_GB"] = perSounding / 2 * double(nvs::MapLimits::kMaxShapes) / 1e9;
}
BENCHMARK(BM_MapMemoryPerSounding)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kMeasureVariable)) return MeasureSoundingMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
