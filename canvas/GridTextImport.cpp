#include "canvas/GridTextImport.h"

#include <QFile>

#include <memory>

#include "canvas/CanvasModel.h"
#include "canvas/ColourRamp.h"
#include "canvas/GridTextLoader.h"

namespace nvs {

bool GridTextImport::LoadXyzGrid(CanvasModel& canvas, const std::string& fileName, int layerId, double zMin,
                                 double zMax) {
    try {
        QFile f(QString::fromUtf8(fileName));
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = f.readAll();
        f.close();
        const GridText g = GridTextLoader::Parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (g.triples.empty()) return false;
        if (zMin == 0 && zMax == 0) {
            zMin = g.zMin;
            zMax = g.zMax;
        }
        for (const GridTriple& t : g.triples) {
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
            canvas.TakeShape(std::move(s));
        }
        canvas.Dirty = true;
        canvas.Invalidate();
        canvas.ZoomExtents();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace nvs
