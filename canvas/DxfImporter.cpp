#include "canvas/DxfImporter.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "canvas/CanvasModel.h"
#include "canvas/CoordinateLimit.h"
#include "canvas/DrawingFile.h"
#include "platform/MappedFile.h"
#include "platform/MessageSink.h"

Q_LOGGING_CATEGORY(lcDxf, "nvs.dxf", QtWarningMsg)

namespace nvs {

namespace {

struct Made {
    std::unique_ptr<TNShape> shape;
    bool point = false;
    bool layerLook = false;  // takes the import layer's pen width (LINE, CIRCLE)
    bool layerColour = false;  // takes the import layer's colour
};

std::vector<std::unique_ptr<TNDxfBlock>> MakeBlocks(const std::vector<DxfBlockDef>& defs) {
    std::vector<std::unique_ptr<TNDxfBlock>> blocks;
    for (const DxfBlockDef& def : defs) {
        auto b = std::make_unique<TNDxfBlock>();
        b->Name = def.name;
        b->BaseX = def.baseX;
        b->BaseY = def.baseY;
        for (const DxfSegment& s : def.lines) {
            auto l = std::make_unique<TNLine>(s.x1, s.y1, s.x2, s.y2, 0);
            l->SetPenColor(0);
            l->SetPenWidth(1);
            b->Lines.push_back(std::move(l));
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// What the drawing will make on the map, counted from its records before anything is made:
// a block inserted many times makes its lines many times over.
struct MadeCount {
    long long shapes = 0;
    long long vertices = 0;  // of polylines
};

MadeCount CountMade(const DxfDrawing& drawing) {
    // The first block of a name is the one an insert takes.
    std::unordered_map<std::string_view, long long> blockLines;
    for (const DxfBlockDef& b : drawing.blocks)
        blockLines.emplace(b.name, static_cast<long long>(b.lines.size()));
    MadeCount n;
    for (const DxfEntity& e : drawing.entities) {
        if (e.kind == DxfEntityKind::Insert) {
            const auto found = blockLines.find(e.text);
            if (found != blockLines.end()) n.shapes += found->second;
            continue;
        }
        ++n.shapes;
        if (e.kind == DxfEntityKind::Polyline) n.vertices += static_cast<long long>(e.vertices.size());
    }
    return n;
}

// What the import leaves out of the drawing, in one message ("" when it takes everything).
// A block inserted many times leaves its other entities out as many times.
std::string LeftOutMessage(const DxfDrawing& drawing, const std::string& fileName) {
    std::unordered_map<std::string_view, const DxfBlockDef*> blocks;
    for (const DxfBlockDef& b : drawing.blocks) blocks.emplace(b.name, &b);
    DxfKindCount inBlocks;
    long long missingBlocks = 0;
    for (const DxfEntity& e : drawing.entities) {
        if (e.kind != DxfEntityKind::Insert) continue;
        const auto found = blocks.find(e.text);
        if (found == blocks.end())
            ++missingBlocks;
        else
            inBlocks.Add(found->second->otherEntities, 1);
    }
    const DxfLeftOut& out = drawing.leftOut;
    if (out.kinds.Empty() && out.bulges == 0 && out.splines == 0 && inBlocks.Empty() && missingBlocks == 0) return {};
    const auto list = [](const DxfKindCount& kinds) {
        std::string text;
        for (const auto& [kind, n] : kinds.counts) text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
        return text;
    };
    const size_t slash = fileName.find_last_of('/');
    std::string text = "Not all of " + (slash == std::string::npos ? fileName : fileName.substr(slash + 1)) +
                       " is shown on the map:";
    if (!out.kinds.Empty())
        text += "\n- " + std::to_string(out.kinds.Total()) + " entities of kinds the import does not read (" +
                list(out.kinds) + ")";
    if (out.bulges > 0)
        text += "\n- " + std::to_string(out.bulges) +
                " polyline vertices with a bulge: the arc to the next vertex is drawn as a straight line";
    if (out.splines > 0)
        text += "\n- " + std::to_string(out.splines) +
                " splines given by fit points alone, without control points to draw them through";
    if (!inBlocks.Empty())
        text += "\n- " + std::to_string(inBlocks.Total()) + " entities inside inserted blocks (" + list(inBlocks) +
                "): only a block's lines are drawn";
    if (missingBlocks > 0)
        text += "\n- " + std::to_string(missingBlocks) + " inserts of a block the file does not define";
    return text;
}

// The entities whose shapes lie beyond the map's limit of coordinates, skipped, with the line
// the first begins at.
struct Beyond {
    long long entities = 0;
    long long firstLine = 0;

    // Drops the shapes made[from..] that lie beyond the limit; the entity counts once.
    void Keep(std::vector<Made>& made, std::size_t from, long long line) {
        const auto beyond = [](const Made& m) { return !CoordinateLimit::Holds(*m.shape); };
        const auto first = std::remove_if(made.begin() + static_cast<std::ptrdiff_t>(from), made.end(), beyond);
        if (first == made.end()) return;
        made.erase(first, made.end());
        Count(line);
    }
    void Count(long long line) {
        if (entities++ == 0) firstLine = line;
    }

    // A polyline's vertices are held in single precision: one beyond the limit is told before
    // it is made, as no single-precision number holds a double beyond its range.
    static bool VerticesWithin(const DxfEntity& e) {
        if (e.kind != DxfEntityKind::Polyline) return true;
        for (const DxfPoint& v : e.vertices)
            if (!CoordinateLimit::Within(v.x, v.y)) return false;
        return true;
    }

    std::string Message(const std::string& fileName) const {
        static_assert(MapLimits::kMaxCoordinate == 1e15, "the message names the map's limit");
        return std::to_string(entities) + " entities of " + fileName +
               " lie beyond the map's limit of 1e15 and were skipped (the first is at line " +
               std::to_string(firstLine) + ").";
    }
};

const TNDxfBlock* FindIn(const std::vector<std::unique_ptr<TNDxfBlock>>& blocks, const std::string& name) {
    for (const auto& b : blocks)
        if (b->Name == name) return b.get();
    return nullptr;
}

void Convert(const DxfEntity& e, const std::vector<std::unique_ptr<TNDxfBlock>>& blocks, std::vector<Made>& out) {
    Made m;
    m.layerColour = e.colour == -1;
    switch (e.kind) {
        case DxfEntityKind::Line:
            m.shape = std::make_unique<TNLine>(e.g[0], e.g[1], e.g[2], e.g[3], 0);
            m.layerLook = true;
            break;
        case DxfEntityKind::Circle:
            m.shape = std::make_unique<TNCircle>(e.g[0], e.g[1], e.g[2], 0);
            m.layerLook = true;
            break;
        case DxfEntityKind::Polyline: {
            auto p = std::make_unique<TNPolyline>(0, e.closed ? 1 : 0);
            p->Vertices.reserve(e.vertices.size());
            for (const DxfPoint& v : e.vertices) p->Vertices.push_back({v.x, v.y});
            p->UpdateBounds();
            m.shape = std::move(p);
            break;
        }
        case DxfEntityKind::Point:
            m.shape = std::make_unique<TNPoint>(e.g[0], e.g[1], 0);
            m.point = true;
            break;
        case DxfEntityKind::Text: {
            auto t = std::make_unique<TNText>(e.g[0], e.g[1], e.text, -1, 0);
            t->SetFontName("Arial");
            t->SetFontSize(e.height > 0.1 ? e.height : 2.5);
            t->SetAngle(e.angle);
            t->SetHAlign(0);
            t->SetVAlign(2);
            t->UpdateBounds();
            m.shape = std::move(t);
            m.layerColour = true;
            break;
        }
        case DxfEntityKind::Insert: {
            const TNDxfBlock* b = FindIn(blocks, e.text);
            if (!b) return;
            const double a = e.angle * 3.141592653589793 / 180, c = std::cos(a), s = std::sin(a);
            auto place = [&](double x, double y, double& ox, double& oy) {
                const double sx = (x - b->BaseX) * e.scaleX, sy = (y - b->BaseY) * e.scaleY;
                ox = e.g[0] + c * sx - s * sy;
                oy = e.g[1] + s * sx + c * sy;
            };
            for (const auto& l : b->Lines) {
                double x1, y1, x2, y2;
                place(l->X1, l->Y1, x1, y1);
                place(l->X2, l->Y2, x2, y2);
                Made part;
                part.shape = std::make_unique<TNLine>(x1, y1, x2, y2, 0);
                part.shape->SetPenColor(e.colour != -1 ? static_cast<TColor>(e.colour) : l->PenColor());
                part.shape->SetPenWidth(1);
                out.push_back(std::move(part));
            }
            return;
        }
    }
    if (!m.layerColour) m.shape->SetPenColor(static_cast<TColor>(e.colour));
    out.push_back(std::move(m));
}

// The import layer as the shapes will find it: its id and the colour and pen width they take.
struct Look {
    int layer = 0;
    TColor colour = 0;
    int width = 1;
};

Look LayerLook(const CanvasModel& canvas, int oldLayer, int fileLayerColour) {
    Look look;
    const TNLayer fresh;
    look.layer = oldLayer >= 0 ? oldLayer : canvas.NextLayerId();
    look.colour = fileLayerColour != -1 ? static_cast<TColor>(fileLayerColour)
                  : oldLayer >= 0       ? canvas.GetLayerColor(oldLayer)
                                        : fresh.Color;
    look.width = oldLayer >= 0 ? canvas.GetLayerPenWidth(oldLayer) : fresh.PenWidth;
    return look;
}

// Gives a made shape the import layer's id and the look it takes from it (a point takes the
// layer's colour and pen width, as the map gives a point added to a layer).
void Place(Made& m, const Look& look) {
    m.shape->LayerId = look.layer;
    if (m.layerColour || m.point) m.shape->SetPenColor(look.colour);
    if (m.layerLook || m.point) m.shape->SetPenWidth(look.width);
}

}  // namespace

std::string DxfImporter::ImportLayerName(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    return "_dxf_" + (slash == std::string::npos ? fileName : fileName.substr(slash + 1));
}

TNDxfBlock* DxfImporter::FindDxfBlock(const std::string& name) const {
    return const_cast<TNDxfBlock*>(FindIn(DxfBlocks, name));
}

bool DxfImporter::ImportDXF(CanvasModel& canvas, const std::string& fileName) {
    std::vector<Made> made;
    std::vector<std::unique_ptr<TNDxfBlock>> blocks;
    int fileLayerColour = -1;
    std::string leftOut;
    Beyond beyond;
    try {
        DxfDrawing drawing;
        {
            // Read whole before a record is taken, into memory that goes when the reading ends;
            // a file that changes meanwhile (another program writing it) is refused.
            MappedFile f;
            if (!f.Open(fileName, canvas.Limits.maxFileBytes, MappedFile::Empty::Refused)) {
                MessageSink::Show(QStringLiteral("DXF load failed: the file %1 could not be read: %2. The map is "
                                                 "unchanged.")
                                      .arg(QString::fromStdString(fileName), QString::fromStdString(f.Failure())),
                                  MessageKind::Error);
                return false;
            }
            drawing = DxfReader::Read(f.Bytes());
        }
        if (drawing.truncated) {
            MessageSink::Show(QString::fromLatin1(TruncatedMessage), MessageKind::Error);
            return false;
        }
        if (!drawing.hasEntities) {
            MessageSink::Show(QString::fromLatin1(NoEntitiesMessage), MessageKind::Error);
            return false;
        }
        // The map keeps no more than a project file can hold and open again; the shapes
        // of an earlier import of this file are replaced, so they do not count. The shapes
        // are counted before any is made (an insert of a block makes as many as the block
        // holds), then their drawing text, one entity at a time, as the map would save it.
        const std::string layerName = ImportLayerName(fileName);
        const int oldLayer = canvas.FindLayer(layerName);
        MapSize size = DrawingFile::SizeOf(canvas, false, oldLayer);
        const MadeCount count = CountMade(drawing);
        auto refuse = [&](const std::string& why) {
            MessageSink::Show(QStringLiteral("DXF load failed: the file would make %1 shapes with %2 polyline vertices. "
                                             "%3 It was not loaded and the map is unchanged.")
                                  .arg(count.shapes)
                                  .arg(count.vertices)
                                  .arg(QString::fromStdString(why)),
                              MessageKind::Error);
            return false;
        };
        if (std::string why = canvas.Limits.Refusal(size.shapes + count.shapes, size.vertices + count.vertices);
            !why.empty())
            return refuse(why);
        leftOut = LeftOutMessage(drawing, fileName);
        blocks = MakeBlocks(drawing.blocks);
        const Look look = LayerLook(canvas, oldLayer, drawing.layerColour);
        if (oldLayer < 0) {
            DrawingRecord layerRecord;
            layerRecord.keyword = DrawingKeyword::Layer;
            layerRecord.id = look.layer;
            layerRecord.text = layerName;
            DrawingFile::AddRecordSize(size, layerRecord);
        }
        {
            // A block insert makes as many shapes as its block holds, from one record: those
            // are counted one insert at a time before any is kept. The other records make
            // one shape each and are counted as they are made.
            std::vector<Made> one;
            Beyond counted;  // told once, from the pass that keeps the shapes
            for (const DxfEntity& e : drawing.entities) {
                if (e.kind != DxfEntityKind::Insert) continue;
                Convert(e, blocks, one);
                counted.Keep(one, 0, e.line);
                for (Made& m : one) {
                    Place(m, look);
                    DrawingFile::AddShapeSize(size, *m.shape);
                }
                one.clear();
                if (std::string why = canvas.Limits.Refusal(size); !why.empty()) return refuse(why);
            }
        }
        made.reserve(drawing.entities.size());
        int diagnostics = 0;
        // Each record is let go once converted, so the shapes reuse its memory and the
        // import never holds the whole drawing twice.
        std::deque<DxfEntity>& entities = drawing.entities;
        for (; !entities.empty(); entities.pop_front()) {
            DxfEntity& e = entities.front();
            if (e.kind == DxfEntityKind::Line && made.size() < 5 && diagnostics++ < 5)
                qCDebug(lcDxf).noquote() << "DXF LINE: layer='" + QString::fromStdString(e.layer) + "'";
            const std::size_t from = made.size();
            const bool insert = e.kind == DxfEntityKind::Insert;
            if (!Beyond::VerticesWithin(e)) {
                beyond.Count(e.line);
                continue;
            }
            Convert(e, blocks, made);
            beyond.Keep(made, from, e.line);
            if (!insert)
                for (std::size_t k = from; k < made.size(); ++k) {
                    Place(made[k], look);
                    DrawingFile::AddShapeSize(size, *made[k].shape);
                }
        }
        if (std::string why = canvas.Limits.Refusal(size); !why.empty()) return refuse(why);
        fileLayerColour = drawing.layerColour;
    } catch (const std::bad_alloc&) {
        MessageSink::Show(QStringLiteral("DXF load failed: there is not enough memory to load %1. The map is unchanged.")
                              .arg(QString::fromStdString(fileName)),
                          MessageKind::Error);
        return false;
    }
    // Said once the import is done, with or without shapes made: what the map does not show
    // and what lies beyond its limit, in one message.
    if (beyond.entities > 0) leftOut += (leftOut.empty() ? "" : "\n") + beyond.Message(fileName);
    const auto tellLeftOut = [&leftOut] {
        if (!leftOut.empty()) MessageSink::Show(QString::fromStdString(leftOut), MessageKind::Warning);
    };
    // Nothing to show: the layer and its earlier import stay as they were.
    if (made.empty()) {
        tellLeftOut();
        return false;
    }

    const std::string layerName = ImportLayerName(fileName);
    if (canvas.FindLayer(layerName) >= 0) canvas.DeleteLayerShapes(canvas.FindLayer(layerName));
    const int layer = canvas.AddLayer(layerName);
    DxfLayerId = layer;
    canvas.SetLayerVisible(layer, true);
    canvas.SetLayerLocked(layer, true);
    if (fileLayerColour != -1) canvas.SetLayerColor(layer, static_cast<TColor>(fileLayerColour));
    DxfBlocks = std::move(blocks);
    const Look look{layer, canvas.GetLayerColor(layer), canvas.GetLayerPenWidth(layer)};
    canvas.ReserveShapes(made.size());
    for (Made& m : made) {
        if (m.point) {
            canvas.AddPoint(static_cast<TNPoint*>(m.shape.get())->X, static_cast<TNPoint*>(m.shape.get())->Y, layer);
            continue;
        }
        Place(m, look);
        canvas.TakeShape(std::move(m.shape));
    }
    canvas.ZoomExtents();
    canvas.Dirty = true;
    canvas.Invalidate();
    tellLeftOut();
    return true;
}

}  // namespace nvs
