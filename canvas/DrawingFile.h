#pragma once
// The project drawing file of the map canvas: the world window, the layers by name and every
// shape with its geometry and look. TNorvikCanvas::SaveDrawing and LoadDrawing forward here.
//
// Saving writes the file as its text is made: "NVP1" and its zlib stream (or the plain text)
// go to a temporary file beside the target, which is flushed and renamed over the old file: a
// crash or a full disk leaves the old drawing or the new one, never a short one. Only a few
// megabytes of text are held at a time, however big the map, and given back when the save ends.
//
// Loading reads and checks the whole file before the canvas is touched: a missing, unreadable,
// damaged or oversized file, or one that holds no drawing record at all, gives false and
// leaves the canvas as it was. Lines the reader does not understand are skipped one by one,
// and so are shape records whose positions or sizes lie beyond the map's limit of coordinates
// (CoordinateLimit): those are counted, and the load says how many, with the first one's line.
#include <string>

#include "canvas/DrawingText.h"
#include "canvas/MapLimits.h"

namespace nvs {

class CanvasModel;
class TNShape;

class DrawingFile {
public:
    // fileName is UTF-8. selectedOnly writes every layer but only the selected shapes, each
    // in the selection colour (255).
    static bool SaveDrawing(const CanvasModel& canvas, const std::string& fileName, bool selectedOnly);
    // createdOn replaces the time stamp of the header (tests compare files byte for byte);
    // plain writes the drawing text without compression.
    static bool SaveDrawing(const CanvasModel& canvas, const std::string& fileName, bool selectedOnly,
                            const std::string& createdOn, bool plain, const MapLimits& limits = {});
    // Without merge the drawing replaces the canvas's; with merge the file's layers join the
    // canvas's layers of the same names and its shapes are added on top.
    // Saving and opening keep one rule, the map's limits (canvas/MapLimits.h): a drawing
    // beyond them is not written (the old file stays), and a file that would make more (with
    // merge, together with what the map holds) is refused with a message naming the limit:
    // a small compressed file can unpack into millions of records, and each shape costs far
    // more memory than its line of text. `limits` is for tests of the rule at small sizes.
    static bool LoadDrawing(CanvasModel& canvas, const std::string& fileName, bool merge);
    static bool LoadDrawing(CanvasModel& canvas, const std::string& fileName, bool merge, const MapLimits& limits);
    static constexpr long long MaxShapes = MapLimits::kMaxShapes;
    static constexpr long long MaxVertices = MapLimits::kMaxVertices;
    // What the drawing of the canvas would hold (all of it, or the selection), its text
    // counted at most; a layer's shapes are left out when leftOut names it (an import that
    // replaces them). Saving refuses a drawing whose size the map's limits refuse, and every
    // way into the map adds its own size to this one and asks the same limits first.
    static MapSize SizeOf(const CanvasModel& canvas, bool selectedOnly = false, int leftOut = -1);
    // One shape as its record would count there; false for a kind the file does not hold.
    static bool AddShapeSize(MapSize& size, const TNShape& shape);
    // The record a shape is written as; false for a kind the file does not hold.
    static bool RecordOf(const TNShape& shape, DrawingRecord& record);
    // One record as it would count.
    static void AddRecordSize(MapSize& size, const DrawingRecord& record);
    // Why the last SaveDrawing or LoadDrawing of this thread failed, for the caller's message
    // (empty after a success).
    static const std::string& LastFailure();

    // The records of the canvas's drawing, in file order.
    static DrawingDocument Capture(const CanvasModel& canvas, bool selectedOnly);
    // Puts the records onto the canvas (emptying it first without merge).
    static void Apply(CanvasModel& canvas, const DrawingDocument& document, bool merge);
};

}  // namespace nvs
