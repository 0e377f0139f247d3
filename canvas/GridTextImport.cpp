/*
 * Turns parsed grid text into map shapes in two passes over the same triples. The first pass
 * builds each shape, tests it against the coordinate limit, adds its size to a running total and
 * drops it; the second builds the accepted ones again and hands them to the canvas. The refusals
 * that call the map unchanged come before the canvas is first altered, so that order must stay.
 * LoadXyzGrid wraps Load and turns its result into at most one message.
 */
#include "canvas/GridTextImport.h"

#include <memory>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/ColourRamp.h"
#include "canvas/CoordinateLimit.h"
#include "canvas/DrawingFile.h"
#include "canvas/GridTextLoader.h"
#include "platform/MappedFile.h"
#include "platform/MessageSink.h"

namespace nvs {

std::string GridTextLoad::Beyond(const std::string& fileName) const {
    if (beyondMap == 0) return {};
    // The sentence below spells the limit out by hand, so a change of kMaxCoordinate stops the
    // build here until the wording follows.
    static_assert(MapLimits::kMaxCoordinate == 1e15, "the message names the map's limit");
    return std::to_string(beyondMap) + " lines of " + fileName +
           " hold an x, y or z beyond the map's limit of 1e15 and were skipped (the first is line " +
           std::to_string(firstBeyondLine) + ").";
}

GridTextLoad GridTextImport::Load(CanvasModel& canvas, const std::string& fileName, int layerId, double zMin,
                                  double zMax) {
    GridTextLoad out;
    // Returns a copy of out, so counts gathered before the failure reach the caller along with the
    // reason.
    const auto fail = [&out](std::string why) {
        out.failure = std::move(why);
        return out;
    };
    try {
        // Only a regular file, and no more of it than the map could take; a file of no bytes
        // is said to be empty.
        MappedFile f;
        if (!f.Open(fileName, canvas.Limits.maxFileBytes, MappedFile::Empty::Refused))
            return fail("The grid file " + fileName + " could not be read: " + f.Failure() + ". The map is unchanged.");
        const GridText g = GridTextLoader::Parse(f.Bytes());
        // The triples hold numbers and no views into the text, so the file can be let go before
        // any shape is made.
        f.Close();
        out.beyondMap = g.beyondMap;
        out.firstBeyondLine = g.firstBeyondLine;
        // Only a pair of zeros asks for the file's own range: 0 and 50 are used as given.
        if (zMin == 0 && zMax == 0) {
            zMin = g.zMin;
            zMax = g.zMax;
        }
        // Runs twice for an accepted triple and depends only on values that stay fixed between the
        // passes, so the shape added has the size that was counted.
        auto make = [&](const GridTriple& t) {
            const TColor colour = ColorRamp(t.z, zMin, zMax);
            std::unique_ptr<TNShape> s;
            if (g.grid) {
                // The point is the centre of its cell: with dx and dy of 10, a point at 100, 200
                // covers 95 to 105 by 195 to 205.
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
        // them before the first is added. A cell as wide as its lattice's spacing may reach
        // past the map's limit where its point does not: it is skipped with the lines beyond.
        MapSize size = DrawingFile::SizeOf(canvas);
        // A layer id that names nothing puts the shapes on "Default", made when missing.
        const int fallback = canvas.FindLayer("Default");
        // The given layer wins if it exists, then an existing "Default", then the next free id.
        // Only that last case adds a layer, so only then is a layer record counted in the size.
        const int target = canvas.LayerById(layerId) ? layerId : fallback >= 0 ? fallback : canvas.NextLayerId();
        if (target != layerId && fallback < 0) {
            DrawingRecord layer;
            layer.keyword = DrawingKeyword::Layer;
            layer.id = target;
            layer.text = "Default";
            DrawingFile::AddRecordSize(size, layer);
        }
        // One flag per triple carries the verdict of the first pass to the second.
        std::vector<char> within(g.triples.size(), 1);
        for (std::size_t i = 0; i < g.triples.size(); ++i) {
            std::unique_ptr<TNShape> s = make(g.triples[i]);
            if (!CoordinateLimit::Holds(*s)) {
                within[i] = 0;
                if (out.beyondMap++ == 0 || g.triples[i].line < out.firstBeyondLine) out.firstBeyondLine = g.triples[i].line;
                continue;
            }
            s->LayerId = target;
            DrawingFile::AddShapeSize(size, *s);
            ++out.shapes;
        }
        if (out.shapes == 0) {
            std::string why = "The grid file " + fileName + " holds no line of three numbers x, y and z";
            why += out.beyondMap > 0 ? " within the map's limit. " + out.Beyond(fileName) : ".";
            return fail(why + " The map is unchanged.");
        }
        // Checked once on the full total, while the canvas still has none of the new shapes.
        if (const std::string why = canvas.Limits.Refusal(size); !why.empty())
            return fail("The grid file " + fileName + " was not loaded and the map is unchanged. " + why);
        canvas.ReserveShapes(static_cast<std::size_t>(out.shapes));
        for (std::size_t i = 0; i < g.triples.size(); ++i)
            if (within[i]) canvas.TakeShape(make(g.triples[i]));
        canvas.Dirty = true;
        canvas.Invalidate();
        canvas.ZoomExtents();
        return out;
    } catch (const std::bad_alloc&) {
        return fail("The grid file " + fileName + " could not be loaded: there is not enough memory for it.");
    }
}

bool GridTextImport::LoadXyzGrid(CanvasModel& canvas, const std::string& fileName, int layerId, double zMin,
                                 double zMax) {
    const GridTextLoad load = Load(canvas, fileName, layerId, zMin, zMax);
    if (!load.Loaded()) {
        MessageSink::Show(QString::fromStdString(load.failure), MessageKind::Error);
        return false;
    }
    // A failed load shows its reason alone; skipped lines get their own warning only when the
    // other shapes went in.
    if (load.beyondMap > 0) MessageSink::Show(QString::fromStdString(load.Beyond(fileName)), MessageKind::Warning);
    return true;
}

}  // namespace nvs
