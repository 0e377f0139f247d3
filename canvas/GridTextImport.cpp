#include "canvas/GridTextImport.h"

#include <memory>

#include "canvas/CanvasModel.h"
#include "canvas/ColourRamp.h"
#include "canvas/DrawingFile.h"
#include "canvas/GridTextLoader.h"
#include "platform/MappedFile.h"
#include "platform/MessageSink.h"

namespace nvs {

bool GridTextImport::LoadXyzGrid(CanvasModel& canvas, const std::string& fileName, int layerId, double zMin,
                                 double zMax) {
    try {
        // Only a regular file, and no more of it than the map could take.
        MappedFile f;
        if (!f.Open(fileName, canvas.Limits.maxFileBytes)) return false;
        const GridText g = GridTextLoader::Parse(f.Bytes());
        f.Close();
        if (g.triples.empty()) return false;
        if (zMin == 0 && zMax == 0) {
            zMin = g.zMin;
            zMax = g.zMax;
        }
        auto make = [&](const GridTriple& t) {
            const TColor colour = ColorRamp(t.z, zMin, zMax);
            std::unique_ptr<TNShape> s;
            if (g.grid) {
                auto r = std::make_unique<TNRectangle>(t.x - g.dx / 2, t.y - g.dy / 2, t.x + g.dx / 2, t.y + g.dy / 2,
                                                       layerId, false, t.z);
                r->SetBrushColor(colour);
                r->SetBrushStyle(0);
                s = std::move(r);
            } else {
                auto p = std::make_unique<TNPoint>(t.x, t.y, layerId);
                p->Value = t.z;
                p->SetSize(1);
                p->UpdateBounds();
                s = std::move(p);
            }
            s->SetPenColor(colour);
            s->SetPenWidth(0);
            return s;
        };
        // The map keeps no more than it can save: the cells are counted as saving would count
        // them before the first is added.
        MapSize size = DrawingFile::SizeOf(canvas);
        // A layer id that names nothing puts the shapes on "Default", made when missing.
        const int fallback = canvas.FindLayer("Default");
        const int target = canvas.LayerById(layerId) ? layerId : fallback >= 0 ? fallback : canvas.NextLayerId();
        if (target != layerId && fallback < 0) {
            DrawingRecord layer;
            layer.keyword = DrawingKeyword::Layer;
            layer.id = target;
            layer.text = "Default";
            DrawingFile::AddRecordSize(size, layer);
        }
        for (const GridTriple& t : g.triples) {
            std::unique_ptr<TNShape> s = make(t);
            s->LayerId = target;
            DrawingFile::AddShapeSize(size, *s);
        }
        if (const std::string why = canvas.Limits.Refusal(size); !why.empty()) {
            MessageSink::Show(QStringLiteral("The grid file %1 was not loaded and the map is unchanged. %2")
                                  .arg(QString::fromStdString(fileName), QString::fromStdString(why)),
                              MessageKind::Error);
            return false;
        }
        canvas.ReserveShapes(g.triples.size());
        for (const GridTriple& t : g.triples) canvas.TakeShape(make(t));
        canvas.Dirty = true;
        canvas.Invalidate();
        canvas.ZoomExtents();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace nvs
