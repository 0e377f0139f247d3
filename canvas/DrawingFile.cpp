#include "canvas/DrawingFile.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "platform/MessageSink.h"
#include "platform/ParallelFor.h"
#include "platform/SystemPages.h"
#include "platform/MappedFile.h"
#include "platform/WholeFileWriter.h"


#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "canvas/CanvasModel.h"
#include "canvas/CoordinateLimit.h"
#include "canvas/DrawingCodec.h"
#include "canvas/DrawingDeflater.h"

namespace nvs {

namespace {

// The record that holds the map's world window, as a save writes it.
DrawingRecord WorldRecordOf(const CanvasModel& canvas) {
    DrawingRecord world;
    world.keyword = DrawingKeyword::World;
    world.g[0] = canvas.ViewLeft;
    world.g[1] = canvas.ViewRight;
    world.g[2] = canvas.ViewBottom;
    world.g[3] = canvas.ViewTop;
    return world;
}

DrawingKeyword PolylineKeyword(const TNPolyline& p) {
    if (p.Closed == 1) return DrawingKeyword::Polygon;
    if (p.ShapeType == ShapeSpline) return DrawingKeyword::Spline;
    if (p.ShapeType == ShapeArc3P) return DrawingKeyword::Arc3P;
    return DrawingKeyword::Polyline;
}

bool CaptureShape(const TNShape& s, DrawingRecord& r) {
    switch (s.ShapeType) {
        case ShapeRectangle: {
            auto* q = dynamic_cast<const TNRectangle*>(&s);
            if (!q) return false;
            r.keyword = DrawingKeyword::Rectangle;
            r.g[0] = q->X1; r.g[1] = q->Y1; r.g[2] = q->X2; r.g[3] = q->Y2;
            r.brushColour = static_cast<std::int32_t>(q->BrushColor());
            r.brushStyle = q->BrushStyle();
            r.value = q->Value;
            return true;
        }
        case ShapeLine: {
            auto* q = dynamic_cast<const TNLine*>(&s);
            if (!q) return false;
            r.keyword = DrawingKeyword::Line;
            r.g[0] = q->X1; r.g[1] = q->Y1; r.g[2] = q->X2; r.g[3] = q->Y2;
            return true;
        }
        case ShapeEllipse: {
            auto* q = dynamic_cast<const TNEllipse*>(&s);
            if (!q) return false;
            r.keyword = DrawingKeyword::Ellipse;
            r.g[0] = q->X1; r.g[1] = q->Y1; r.g[2] = q->X2; r.g[3] = q->Y2;
            return true;
        }
        case ShapeCircle: {
            auto* q = dynamic_cast<const TNCircle*>(&s);
            if (!q) return false;
            r.keyword = DrawingKeyword::Circle;
            r.g[0] = q->CX; r.g[1] = q->CY; r.g[2] = q->Radius;
            return true;
        }
        case ShapePoint: {
            auto* q = dynamic_cast<const TNPoint*>(&s);
            if (!q) return false;
            r.keyword = DrawingKeyword::Point;
            r.g[0] = q->X; r.g[1] = q->Y;
            r.value = q->Value;
            return true;
        }
        case ShapeText: {
            auto* q = dynamic_cast<const TNText*>(&s);
            if (!q) return false;
            r.keyword = DrawingKeyword::Text;
            r.g[0] = q->X; r.g[1] = q->Y;
            r.styleIndex = q->StyleIndex();
            r.fontSize = q->FontSize();
            r.angle = q->Angle();
            r.bold = q->Bold();
            r.italic = q->Italic();
            if (q->FontName() != "0") r.fontName = q->FontName();
            r.text = q->Text();
            return true;
        }
        case ShapePolyline:
        case ShapePolygon:
        case ShapeSpline:
        case ShapeArc3P: {
            if (auto* q = dynamic_cast<const TNPolyline*>(&s)) {
                r.keyword = PolylineKeyword(*q);
                r.vertices.reserve(q->Vertices.size());
                for (const TNVertex& v : q->Vertices) r.vertices.push_back({v.x, v.y});
                return true;
            }
            // A three-point arc of the arc class has a record of its own, so it survives.
            if (auto* a = dynamic_cast<const TNArc*>(&s)) {
                r.keyword = DrawingKeyword::Arc;
                r.g[0] = a->X1; r.g[1] = a->Y1; r.g[2] = a->X2; r.g[3] = a->Y2; r.g[4] = a->X3; r.g[5] = a->Y3;
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

thread_local std::string lastFailure;

bool Fail(std::string why) {
    lastFailure = std::move(why);
    return false;
}

std::size_t IntLength(long long v) { return std::to_string(v).size(); }

// Whether a record's shape lies within the map's limit of coordinates, as CoordinateLimit
// holds a shape to it: its positions and its sizes. A shape record beyond it is skipped,
// counted with the drawing and left out when the drawing is put on the map.
bool RecordWithin(const DrawingRecord& r) {
    using Limit = CoordinateLimit;
    switch (r.keyword) {
        case DrawingKeyword::World:
        case DrawingKeyword::Layer:
            return true;
        case DrawingKeyword::Line:
        case DrawingKeyword::Rectangle:
        case DrawingKeyword::Ellipse:
            return Limit::Within(r.g[0], r.g[1]) && Limit::Within(r.g[2], r.g[3]);
        case DrawingKeyword::Circle:
            return Limit::Within(r.g[0], r.g[1]) && Limit::Within(r.g[2]);
        case DrawingKeyword::Point:
            return Limit::Within(r.g[0], r.g[1]);
        case DrawingKeyword::Text:
            return Limit::Within(r.g[0], r.g[1]) && Limit::Within(r.fontSize);
        case DrawingKeyword::Arc:
            return Limit::Within(r.g[0], r.g[1]) && Limit::Within(r.g[2], r.g[3]) && Limit::Within(r.g[4], r.g[5]);
        case DrawingKeyword::Polyline:
        case DrawingKeyword::Polygon:
        case DrawingKeyword::Spline:
        case DrawingKeyword::Arc3P:
            for (const DrawingVertex& v : r.vertices)
                if (!Limit::Within(v.x, v.y)) return false;
            return true;
    }
    return true;
}

// The shape records of a drawing skipped for the map's limit, and where the first begins in
// the drawing text.
struct BeyondRecords {
    long long count = 0;
    std::size_t first = 0;
};

// What one stretch of a drawing's text holds, counted on its own thread. A shape's record
// counts its layer, and the colour and pen width a record without a colour takes from its
// layer, one digit long: which layer that is depends on the layer records before it, which
// only the whole text in order tells. So its shapes are kept apart by the file's layer id and
// by how many layer and world records came before them in the stretch, and settled in order
// afterwards (OpenCount).
struct StretchCount {
    struct Shapes {
        long long count = 0;
        long long takeLayerLook = 0;    // lines and circles: colour and pen width
        long long takeLayerColour = 0;  // texts: colour
    };
    MapSize size;
    std::vector<DrawingRecord> heads;  // layers and world windows, in order
    std::map<std::pair<std::size_t, int>, Shapes> shapes;  // by (heads before, file layer id)
    bool any = false;
    std::size_t end = 0;  // where the last record counted ends
    BeyondRecords beyond;
};

void CountStretch(std::string_view text, std::size_t begin, std::size_t end, const CanvasModel& canvas,
                  StretchCount& out) {
    const std::vector<TNTextStyle>& styles = canvas.TextStyles();
    DrawingReader reader(text.substr(begin));
    DrawingRecord r;
    StretchCount::Shapes* last = nullptr;
    std::pair<std::size_t, int> lastKey{~std::size_t(0), 0};
    out.end = begin;
    while (reader.Next(r) && begin + reader.RecordStart() < end) {
        out.any = true;
        out.end = begin + reader.Position();
        if (r.keyword == DrawingKeyword::World || r.keyword == DrawingKeyword::Layer) {
            out.heads.push_back(r);
            continue;
        }
        if (!RecordWithin(r)) {
            if (out.beyond.count++ == 0) out.beyond.first = begin + reader.RecordStart();
            continue;
        }
        const std::pair<std::size_t, int> key{out.heads.size(), r.id};
        if (key != lastKey) {
            last = &out.shapes[key];
            lastKey = key;
        }
        ++last->count;
        r.id = 0;
        if (r.colour == 0) {
            switch (r.keyword) {
                case DrawingKeyword::Line:
                case DrawingKeyword::Circle:
                    r.width = 0;
                    ++last->takeLayerLook;
                    break;
                case DrawingKeyword::Text:
                    ++last->takeLayerColour;
                    break;
                case DrawingKeyword::Ellipse:
                case DrawingKeyword::Arc:
                case DrawingKeyword::Polyline:
                case DrawingKeyword::Polygon:
                case DrawingKeyword::Spline:
                case DrawingKeyword::Arc3P:
                    r.width = ShapeLook().PenWidth;  // what the shape is made with
                    break;
                default:
                    break;
            }
        }
        if (r.keyword == DrawingKeyword::Text && r.fontName.empty()) {
            // The text takes its style's font.
            r.fontName = r.styleIndex >= 0 && r.styleIndex < static_cast<int>(styles.size())
                             ? styles[static_cast<std::size_t>(r.styleIndex)].FontName
                             : std::string(ShapeLook().FontName.view());
            if (r.fontName == "0") r.fontName.clear();
        }
        DrawingFile::AddRecordSize(out.size, r);
    }
}

// Settles the stretches of a drawing in order, as the map would save the drawing once it is
// on it: a layer only when its name is new, with the id the map gives it; a shape on the
// map's id of its layer, with the look the map gives a record that names none; the world
// window once, the last.
class OpenCount {
public:
    OpenCount(const CanvasModel& canvas, bool merge, MapSize& size) : canvas_(canvas), merge_(merge), size_(size) {
        if (merge) {
            for (const TNLayer& l : canvas.Layers()) layers_.push_back({l.Name, l.Id, l.Color, l.PenWidth});
            next_ = canvas.NextLayerId();
        } else {
            // Opening empties the map down to its "Default" layer.
            layers_.push_back({"Default", 0, TNLayer().Color, TNLayer().PenWidth});
            next_ = 1;
            AddLayerRecord(0, "Default");
        }
    }

    void Add(StretchCount& stretch) {
        size_ += stretch.size;
        auto shapes = stretch.shapes.begin();
        for (std::size_t h = 0; h <= stretch.heads.size(); ++h) {
            for (; shapes != stretch.shapes.end() && shapes->first.first == h; ++shapes) AddShapes(shapes->first.second, shapes->second);
            if (h < stretch.heads.size()) AddHead(stretch.heads[h]);
        }
    }

    // The world window: the file's last, in place of the map's (counted already with merge).
    void Finish() {
        if (merge_ && !haveWorld_) return;
        const DrawingRecord current = WorldRecordOf(canvas_);
        DrawingFile::AddRecordSize(size_, haveWorld_ ? world_ : current);
        if (merge_) size_.textBytes -= static_cast<long long>(DrawingText::RecordLengthBound(current));
    }

private:
    struct Layer {
        std::string name;
        int id;
        TColor colour;
        int width;
    };

    void AddLayerRecord(int id, const std::string& name) {
        DrawingRecord r;
        r.keyword = DrawingKeyword::Layer;
        r.id = id;
        r.text = name;
        DrawingFile::AddRecordSize(size_, r);
    }
    const Layer* Named(const std::string& name) const {
        for (const Layer& l : layers_)
            if (l.name == name) return &l;
        return nullptr;
    }
    const Layer* ById(int id) const {
        for (const Layer& l : layers_)
            if (l.id == id) return &l;
        return nullptr;
    }
    const Layer& NewLayer(const std::string& name) {
        layers_.push_back({name, next_++, TNLayer().Color, TNLayer().PenWidth});
        AddLayerRecord(layers_.back().id, name);
        return layers_.back();
    }

    void AddHead(const DrawingRecord& r) {
        if (r.keyword == DrawingKeyword::World) {
            world_ = r;
            haveWorld_ = true;
            return;
        }
        const Layer* known = Named(r.text);
        fileToMap_[r.id] = (known ? *known : NewLayer(r.text)).id;
    }

    void AddShapes(int fileId, const StretchCount::Shapes& s) {
        const auto mapped = fileToMap_.find(fileId);
        const Layer* layer = ById(mapped == fileToMap_.end() ? fileId : mapped->second);
        // A shape on a layer that names nothing lands on "Default", made when missing.
        if (!layer) layer = Named("Default");
        if (!layer) layer = &NewLayer("Default");
        const long long colour = static_cast<long long>(IntLength(static_cast<std::int32_t>(layer->colour))) - 1;
        const long long width = static_cast<long long>(IntLength(layer->width)) - 1;
        size_.textBytes += s.count * (static_cast<long long>(IntLength(layer->id)) - 1) +
                           s.takeLayerLook * (colour + width) + s.takeLayerColour * colour;
    }

    const CanvasModel& canvas_;
    bool merge_;
    MapSize& size_;
    std::deque<Layer> layers_;
    int next_ = 0;
    std::unordered_map<int, int> fileToMap_;
    DrawingRecord world_;
    bool haveWorld_ = false;
};

// Counts the drawing text in stretches on several threads; a stretch starts at a line that
// begins a record. Where a record runs past the start of the next stretch (a polyline whose
// vertex lines look like records), the text is counted again in one piece. starts gets where
// the stretches begin that read on their own as in one pass (only 0 when they do not).
bool CountDrawing(std::string_view text, const CanvasModel& canvas, OpenCount& count, std::vector<std::size_t>& starts,
                  BeyondRecords& beyond) {
    constexpr std::size_t kStretch = std::size_t(1) << 20;
    starts.assign(1, 0);
    for (std::size_t at = kStretch; at < text.size(); at += kStretch) {
        std::size_t p = text.find('\n', std::max(at, starts.back()));
        while (p != std::string_view::npos && p + 1 < text.size() && !(text[p + 1] >= 'A' && text[p + 1] <= 'Z'))
            p = text.find('\n', p + 1);
        if (p == std::string_view::npos || p + 1 >= text.size()) break;
        starts.push_back(p + 1);
        at = p + 1;
    }
    std::vector<StretchCount> stretches(starts.size());
    auto end = [&](std::size_t i) { return i + 1 < starts.size() ? starts[i + 1] : text.size(); };
    ParallelFor(starts.size(), [&](std::size_t i) { CountStretch(text, starts[i], end(i), canvas, stretches[i]); });
    bool whole = true;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) whole = whole && stretches[i].end <= starts[i + 1];
    if (!whole) {
        starts.assign(1, 0);
        stretches.assign(1, StretchCount());
        CountStretch(text, 0, text.size(), canvas, stretches[0]);
    }
    bool any = false;
    for (StretchCount& s : stretches) {
        any = any || s.any;
        count.Add(s);
        if (s.beyond.count > 0 && beyond.count == 0) beyond.first = s.beyond.first;
        beyond.count += s.beyond.count;
    }
    count.Finish();
    return any;
}

// Only a regular file is read, and no more of it than a project can be: a compressed file
// cannot be larger than its text by more than zlib's framing.
bool ReadAllBytes(const std::string& fileName, MappedFile& file, std::size_t maxText) {
    if (file.Open(fileName, maxText + 4096, MappedFile::Empty::Refused)) return true;
    return Fail("The file " + fileName + " cannot be read: " + file.Failure() + ".");
}

}  // namespace

// Calls sink with the records that open a drawing: the world window, then every layer.
template <typename Emit>
void ForEachHeadRecord(const CanvasModel& canvas, Emit&& sink) {
    sink(WorldRecordOf(canvas));
    DrawingRecord r;
    for (const TNLayer& l : canvas.Layers()) {
        r.keyword = DrawingKeyword::Layer;
        r.id = l.Id;
        r.text = l.Name;
        sink(r);
    }
}

// Fills r with the record of one shape; false when the shape is not written (not selected
// when only the selection is saved, or a kind the file does not hold).
bool ShapeRecord(const TNShape& s, bool selectedOnly, DrawingRecord& r) {
    if (selectedOnly && !s.Selected) return false;
    r.vertices.clear();
    r.text.clear();
    r.fontName.clear();
    if (!CaptureShape(s, r)) return false;
    r.id = s.LayerId;
    r.colour = static_cast<std::int32_t>(selectedOnly ? SelectedColor : s.PenColor());
    r.width = s.PenWidth();
    return true;
}

// Calls sink with each record of the canvas's drawing in file order; one record is reused so
// a large drawing is formatted without a copy of itself in memory.
template <typename Emit>
void ForEachRecord(const CanvasModel& canvas, bool selectedOnly, Emit&& sink) {
    ForEachHeadRecord(canvas, sink);
    DrawingRecord r;
    for (const TNShape* s : canvas.Shapes().Order())
        if (ShapeRecord(*s, selectedOnly, r)) sink(r);
}

// A day's drawing holds a million shapes and more: its shapes are formatted in ranges on
// several threads, a round of a few ranges at a time, each into a text of its own, and the
// texts are handed on in order, so the file is the same as one pass would write. A range ends after
// about kRangeBytes of text, counted from its shapes before they are formatted, so a few
// ranges' texts are all the memory the formatting takes, whatever the map holds.
static constexpr std::size_t kRangeBytes = std::size_t(1) << 20;

// What a shape's record may take, roughly: enough to keep a range's text near kRangeBytes.
static std::size_t RecordEstimate(const TNShape& s) {
    constexpr std::size_t kRecord = 128, kVertex = 64;
    switch (s.ShapeType) {
        case ShapeText:
            if (auto* t = dynamic_cast<const TNText*>(&s)) return kRecord + t->Text().size();
            return kRecord;
        case ShapePolyline:
        case ShapePolygon:
        case ShapeSpline:
        case ShapeArc3P:
            if (auto* p = dynamic_cast<const TNPolyline*>(&s)) return kRecord + kVertex * p->Vertices.size();
            return kRecord;
        default:
            return kRecord;
    }
}

// Where the ranges of the shapes begin, and the end of the last.
static std::vector<std::size_t> FormattingRanges(const std::vector<TNShape*>& order) {
    std::vector<std::size_t> starts{0};
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (bytes >= kRangeBytes) {
            starts.push_back(k);
            bytes = 0;
        }
        bytes += RecordEstimate(*order[k]);
    }
    starts.push_back(order.size());
    return starts;
}

// Calls put with the drawing's text in order, in parts: the header and the head records, then
// the texts of the shapes' ranges. Stops at the first part put refuses (false).
template <typename Put>
bool PutRecordsText(const CanvasModel& canvas, bool selectedOnly, const std::string& createdOn, Put&& put) {
    {
        std::string head;
        DrawingText::AppendHeader(head, createdOn);
        ForEachHeadRecord(canvas, [&](const DrawingRecord& r) { DrawingText::AppendRecord(head, r); });
        if (!put(std::string_view(head))) return false;
    }
    const std::vector<TNShape*>& order = canvas.Shapes().Order();
    const std::vector<std::size_t> ranges = FormattingRanges(order);
    const std::size_t count = ranges.size() - 1;
    const std::size_t lanes = std::min<std::size_t>(count, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Two sets of a round's texts: while the texts of one round are handed on (and deflated),
    // the next round is formatted into the other. Made on this thread, so they are the same
    // few buffers every round.
    struct Round {
        std::vector<std::string> parts;
        std::vector<char> failed;
    };
    Round rounds[2];
    for (Round& round : rounds) {
        round.parts.resize(lanes);
        for (std::string& p : round.parts) p.reserve(kRangeBytes + (std::size_t(64) << 10));
    }
    const auto format = [&](Round& round, std::size_t first) {
        const std::size_t n = std::min(lanes, count - first);
        round.failed.assign(n, 0);
        ParallelFor(n, [&](std::size_t i) {
            try {
                std::string& out = round.parts[i];
                out.clear();
                DrawingRecord r;
                for (std::size_t k = ranges[first + i]; k < ranges[first + i + 1]; ++k)
                    if (ShapeRecord(*order[k], selectedOnly, r)) DrawingText::AppendRecord(out, r);
            } catch (const std::bad_alloc&) {
                round.failed[i] = 1;
            }
        });
    };
    // A future of std::async waits for its round when it is destroyed, so a return or an
    // exception here leaves no thread formatting into the texts.
    std::future<void> next;
    const auto formatNext = [&](Round& round, std::size_t first) {
        try {
            next = std::async(std::launch::async, format, std::ref(round), first);
        } catch (const std::system_error&) {
            next = std::async(std::launch::deferred, format, std::ref(round), first);  // no thread to spare
        }
    };
    formatNext(rounds[0], 0);
    for (std::size_t first = 0, which = 0; first < count; first += lanes, which ^= 1) {
        next.get();
        Round& round = rounds[which];
        if (first + lanes < count) formatNext(rounds[which ^ 1], first + lanes);
        if (std::find(round.failed.begin(), round.failed.end(), 1) != round.failed.end()) throw std::bad_alloc();
        for (std::size_t i = 0; i < round.failed.size(); ++i)
            if (!put(std::string_view(round.parts[i]))) return false;
    }
    return true;
}

void DrawingFile::AddRecordSize(MapSize& size, const DrawingRecord& r) {
    if (r.keyword != DrawingKeyword::World && r.keyword != DrawingKeyword::Layer) ++size.shapes;
    size.vertices += static_cast<long long>(r.vertices.size());
    size.textBytes += static_cast<long long>(DrawingText::RecordLengthBound(r));
}

bool DrawingFile::RecordOf(const TNShape& shape, DrawingRecord& r) { return ShapeRecord(shape, false, r); }

bool DrawingFile::AddShapeSize(MapSize& size, const TNShape& shape) {
    thread_local DrawingRecord r;
    if (!ShapeRecord(shape, false, r)) return false;
    AddRecordSize(size, r);
    return true;
}

MapSize DrawingFile::SizeOf(const CanvasModel& canvas, bool selectedOnly, int leftOut) {
    MapSize size;
    size.textBytes = static_cast<long long>(DrawingText::kHeaderLengthBound);
    ForEachHeadRecord(canvas, [&](const DrawingRecord& r) { AddRecordSize(size, r); });
    const std::vector<TNShape*>& order = canvas.Shapes().Order();
    // A day's map holds a million shapes and more: counted in ranges on several threads.
    constexpr std::size_t kRange = 65536;
    const std::size_t count = (order.size() + kRange - 1) / kRange;
    std::vector<MapSize> parts(count);
    ParallelFor(count, [&](std::size_t i) {
        DrawingRecord r;
        const std::size_t end = std::min(order.size(), (i + 1) * kRange);
        for (std::size_t k = i * kRange; k < end; ++k)
            if (order[k]->LayerId != leftOut || leftOut < 0)
                if (ShapeRecord(*order[k], selectedOnly, r)) AddRecordSize(parts[i], r);
    });
    for (const MapSize& p : parts) size += p;
    return size;
}

DrawingDocument DrawingFile::Capture(const CanvasModel& canvas, bool selectedOnly) {
    DrawingDocument doc;
    ForEachRecord(canvas, selectedOnly, [&](const DrawingRecord& r) { doc.records.push_back(r); });
    return doc;
}

namespace {

struct ApplyState {
    std::unordered_map<int, int> layerMap;
    int lastLayer = -1;
};

void ApplyRecord(CanvasModel& canvas, const DrawingRecord& r, ApplyState& state) {
    auto& layerMap = state.layerMap;
    int& lastLayer = state.lastLayer;
    auto mapped = [&](int id) {
        auto it = layerMap.find(id);
        return it == layerMap.end() ? id : it->second;
    };
    auto look = [](TNShape& s, const DrawingRecord& r) {
        if (r.colour != 0) {
            ShapeLook l = s.Look();
            l.PenColor = static_cast<TColor>(r.colour);
            l.PenWidth = r.width;
            s.SetLook(l);
        }
    };
    if (!RecordWithin(r)) return;
    {
        const int layer = mapped(r.id);
        switch (r.keyword) {
            case DrawingKeyword::World:
                // A file saved from a map of another shape shows all it holds, at one scale.
                canvas.SetWorldWindow(r.g[0], r.g[3], r.g[1], r.g[2]);
                break;
            case DrawingKeyword::Layer:
                layerMap[r.id] = lastLayer = canvas.AddLayer(r.text);
                break;
            case DrawingKeyword::Line:
            case DrawingKeyword::Circle: {
                const int n = r.keyword == DrawingKeyword::Line ? canvas.AddLine(r.g[0], r.g[1], r.g[2], r.g[3], layer)
                                                                : canvas.AddCircle(r.g[0], r.g[1], r.g[2], layer);
                if (r.colour != 0) {
                    canvas.SetShapePenColor(n, static_cast<TColor>(r.colour));
                    canvas.SetShapePenWidth(n, r.width);
                }
                break;
            }
            case DrawingKeyword::Rectangle: {
                auto s = std::make_unique<TNRectangle>(r.g[0], r.g[1], r.g[2], r.g[3], layer, false, r.value);
                ShapeLook look = s->Look();
                look.PenColor = static_cast<TColor>(r.colour);
                look.PenWidth = r.width;
                look.BrushColor = static_cast<TColor>(r.brushColour);
                look.BrushStyle = static_cast<std::uint8_t>(r.brushStyle);
                s->SetLook(look);
                canvas.TakeShape(std::move(s));
                break;
            }
            case DrawingKeyword::Ellipse: {
                auto s = std::make_unique<TNEllipse>(r.g[0], r.g[1], r.g[2], r.g[3], layer);
                look(*s, r);
                canvas.TakeShape(std::move(s));
                break;
            }
            case DrawingKeyword::Point: {
                auto s = std::make_unique<TNPoint>(r.g[0], r.g[1], layer);
                ShapeLook look = s->Look();
                look.Size = 3;
                look.PenColor = static_cast<TColor>(r.colour);
                look.PenWidth = r.width;
                s->SetLook(look);
                s->Value = r.value;
                s->UpdateBounds();
                canvas.TakeShape(std::move(s));
                break;
            }
            case DrawingKeyword::Arc: {
                auto s = std::make_unique<TNArc>(r.g[0], r.g[1], r.g[2], r.g[3], r.g[4], r.g[5], layer);
                look(*s, r);
                canvas.TakeShape(std::move(s));
                break;
            }
            case DrawingKeyword::Polyline:
            case DrawingKeyword::Polygon:
            case DrawingKeyword::Spline:
            case DrawingKeyword::Arc3P: {
                const int kind = r.keyword == DrawingKeyword::Polyline  ? 0
                                 : r.keyword == DrawingKeyword::Polygon ? 1
                                 : r.keyword == DrawingKeyword::Spline  ? 3
                                                                        : 5;
                auto s = std::make_unique<TNPolyline>(layer, kind);
                look(*s, r);
                s->Vertices.reserve(r.vertices.size());
                for (const DrawingVertex& v : r.vertices) s->Vertices.push_back({v.x, v.y});
                s->UpdateBounds();
                canvas.TakeShape(std::move(s));
                break;
            }
            case DrawingKeyword::Text: {
                const int n = canvas.AddText(layer, r.text, r.g[0], r.g[1], r.styleIndex);
                auto* t = dynamic_cast<TNText*>(canvas.ShapeById(n));
                if (!t) break;
                ShapeLook look = t->Look();
                if (r.colour != 0) look.PenColor = static_cast<TColor>(r.colour);
                look.FontSize = r.fontSize;
                look.Angle = r.angle;
                look.Bold = r.bold;
                look.Italic = r.italic;
                if (!r.fontName.empty()) look.FontName = r.fontName;
                t->SetLook(look);
                t->UpdateBounds();
                canvas.ShapeChanged(n);
                break;
            }
        }
    }
}

// The records that start in the stretch [begin, end) of the text, each read whole.
std::vector<DrawingRecord> ReadStretch(std::string_view text, std::size_t begin, std::size_t end) {
    DrawingReader reader(text.substr(begin));
    std::vector<DrawingRecord> records(1);
    while (reader.Next(records.back()) && begin + reader.RecordStart() < end) records.emplace_back();
    records.pop_back();  // none, or the first record past the stretch
    return records;
}

// Puts the text's records onto the canvas in file order. A day's drawing is a million records,
// and reading them takes almost as long as making their shapes: while this thread applies one
// stretch, the next few are read on other threads, so only those few stretches' records are
// held at once. Without stretches (starts only 0) the text is read in one pass.
void ApplyText(CanvasModel& canvas, std::string_view text, const std::vector<std::size_t>& starts, ApplyState& state) {
    if (starts.size() < 2) {
        DrawingReader reader(text);
        DrawingRecord r;
        while (reader.Next(r)) ApplyRecord(canvas, r, state);
        return;
    }
    // Enough stretches ahead that a reader held up on a busy machine does not hold up the
    // map, few enough that their records stay small beside the shapes they make.
    constexpr std::size_t kAhead = 8;
    auto read = [text, &starts](std::size_t k) {
        return ReadStretch(text, starts[k], k + 1 < starts.size() ? starts[k + 1] : text.size());
    };
    // A future of std::async waits for its reader when it is destroyed, so an exception here
    // leaves no reader running on the text.
    std::deque<std::future<std::vector<DrawingRecord>>> reading;
    std::size_t next = 0;
    auto readNext = [&] {
        try {
            reading.push_back(std::async(std::launch::async, read, next));
        } catch (const std::system_error&) {
            reading.push_back(std::async(std::launch::deferred, read, next));  // no thread to spare
        }
        ++next;
    };
    while (next < starts.size() && reading.size() < kAhead) readNext();
    while (!reading.empty()) {
        const std::vector<DrawingRecord> records = reading.front().get();
        reading.pop_front();
        if (next < starts.size()) readNext();
        for (const DrawingRecord& r : records) ApplyRecord(canvas, r, state);
    }
}

// A shape on a layer id that names nothing lands on "Default", which makes that the current
// layer; the last layer the file named is the one the user expects.
void Finish(CanvasModel& canvas, const ApplyState& state) {
    if (state.lastLayer >= 0) canvas.CurrentLayer = state.lastLayer;
    canvas.Dirty = true;
    canvas.Invalidate();
}

}  // namespace

void DrawingFile::Apply(CanvasModel& canvas, const DrawingDocument& doc, bool merge) {
    if (!merge) canvas.ResetDrawing();
    ApplyState state;
    for (const DrawingRecord& r : doc.records) ApplyRecord(canvas, r, state);
    Finish(canvas, state);
}

bool DrawingFile::SaveDrawing(const CanvasModel& canvas, const std::string& fileName, bool selectedOnly) {
    return SaveDrawing(canvas, fileName, selectedOnly, DrawingText::Timestamp(), false, canvas.Limits);
}

const std::string& DrawingFile::LastFailure() { return lastFailure; }

bool DrawingFile::SaveDrawing(const CanvasModel& canvas, const std::string& fileName, bool selectedOnly,
                              const std::string& createdOn, bool plain, const MapLimits& limits) {
    lastFailure.clear();
    // What could not be opened again is not written: the old file stays.
    if (std::string why = limits.Refusal(SizeOf(canvas, selectedOnly)); !why.empty()) return Fail(why);
    // The file is written as its text is made, never held whole; until Commit the old file
    // stays, so a drawing that fails on the way leaves it as it was.
    bool saved = false;
    {
        WholeFileWriter file;
        if (!file.Open(fileName)) return Fail("The file could not be written: " + file.Failure());
        try {
            std::unique_ptr<DrawingDeflater> deflater;
            if (!plain) deflater = std::make_unique<DrawingDeflater>([&file](std::string_view b) { return file.Write(b); });
            std::size_t textBytes = 0;
            const auto put = [&](std::string_view text) {
                textBytes += text.size();
                // Past the limit nothing more is written: the save is refused below.
                if (!limits.TextRefusal(textBytes).empty()) return false;
                return deflater ? deflater->Append(text) : file.Write(text);
            };
            const bool written = PutRecordsText(canvas, selectedOnly, createdOn, put) && (!deflater || deflater->Finish());
            if (std::string why = limits.TextRefusal(textBytes); !why.empty()) {
                Fail(why);
            } else if (!written) {
                Fail(file.Failure().empty() ? "The drawing could not be compressed."
                                            : "The file could not be written: " + file.Failure());
            } else if (!file.Commit()) {
                Fail("The file could not be written: " + file.Failure());
            } else {
                saved = true;
            }
        } catch (const std::bad_alloc&) {
            Fail("There was not enough memory to write the drawing.");
        }
    }
    // The buffers went back to the heap; what the heap holds free goes back to the system, so
    // the save leaves the program no bigger than it found it.
    GiveFreeHeapBack();
    return saved;
}

bool DrawingFile::LoadDrawing(CanvasModel& canvas, const std::string& fileName, bool merge) {
    return LoadDrawing(canvas, fileName, merge, canvas.Limits);
}

bool DrawingFile::LoadDrawing(CanvasModel& canvas, const std::string& fileName, bool merge, const MapLimits& limits) {
    lastFailure.clear();
    try {
        MappedFile bytes;
        if (!ReadAllBytes(fileName, bytes, limits.maxDrawingTextBytes)) return false;
        std::optional<std::string> raw = DrawingCodec::Decode(bytes.Bytes(), limits.maxDrawingTextBytes);
        if (!raw)
            return Fail("The file is damaged or cut short, or its drawing text passes the limit of " +
                        std::to_string(limits.maxDrawingTextBytes >> 20) + " MB.");
        bytes.Close();
        std::string converted;
        const std::string_view text = DrawingText::DecodedView(*raw, converted);
        if (!converted.empty()) raw.reset();
        // A file without one record the reader knows is not a drawing (a binary file, a
        // wrong file picked): it must not wipe the map. Reading cannot fail past this point.
        // What the file would make is counted before anything is made, as saving would count
        // it: a record written back may take more text than it was read from ("1" is written
        // "1.000000"). With merge the map must still fit afterwards, or it could not be saved.
        MapSize size;
        if (merge)
            size = SizeOf(canvas);
        else
            size.textBytes = static_cast<long long>(DrawingText::kHeaderLengthBound);
        const long long had = size.shapes;
        OpenCount count(canvas, merge, size);
        std::vector<std::size_t> starts;
        BeyondRecords beyond;
        const bool any = CountDrawing(text, canvas, count, starts, beyond);
        if (std::string why = limits.Refusal(size); !why.empty()) {
            Fail(why);
            MessageSink::Show(QStringLiteral("The drawing file %1 was not loaded and the map is unchanged. %2")
                                  .arg(QString::fromStdString(fileName), QString::fromStdString(why)),
                              MessageKind::Error);
            return false;
        }
        if (!any) return Fail("The file holds no drawing.");
        if (!merge) canvas.ResetDrawing();
        // The store is sized once instead of regrowing on the way.
        canvas.ReserveShapes(static_cast<std::size_t>(size.shapes - had));
        ApplyState state;
        ApplyText(canvas, text, starts, state);
        Finish(canvas, state);
        if (beyond.count > 0) {
            static_assert(MapLimits::kMaxCoordinate == 1e15, "the message names the map's limit");
            const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(beyond.first), '\n');
            MessageSink::Show(QStringLiteral("%1 shapes of %2 lie beyond the map's limit of 1e15 and were skipped (the "
                                             "first is line %3 of the drawing).")
                                  .arg(beyond.count)
                                  .arg(QString::fromStdString(fileName))
                                  .arg(line),
                              MessageKind::Warning);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return Fail("There was not enough memory to open the drawing.");
    }
}

}  // namespace nvs
