#pragma once
// The project drawing file of the map canvas: the world window, the layers by name and every
// shape with its geometry and look. TNorvikCanvas::SaveDrawing and LoadDrawing forward here.
//
// Saving builds the whole text first, then writes "NVP1" and its zlib stream to a temporary
// file beside the target, flushes it and renames it over the old file: a crash or a full disk
// leaves the old drawing or the new one, never a short one.
//
// Loading reads and checks the whole file before the canvas is touched: a missing, unreadable,
// damaged or oversized file, or one that holds no drawing record at all, gives false and
// leaves the canvas as it was. Lines the reader does not understand are skipped one by one.
#include <string>

#include "canvas/DrawingText.h"

namespace nvs {

class CanvasModel;

class DrawingFile {
public:
    // fileName is UTF-8. selectedOnly writes every layer but only the selected shapes, each
    // in the selection colour (255).
    static bool SaveDrawing(const CanvasModel& canvas, const std::string& fileName, bool selectedOnly);
    // createdOn replaces the time stamp of the header (tests compare files byte for byte);
    // plain writes the drawing text without compression.
    static bool SaveDrawing(const CanvasModel& canvas, const std::string& fileName, bool selectedOnly,
                            const std::string& createdOn, bool plain);
    // Without merge the drawing replaces the canvas's; with merge the file's layers join the
    // canvas's layers of the same names and its shapes are added on top.
    // A file that would make more than MaxShapes shapes or MaxVertices polyline vertices is
    // refused with a message: a small compressed file can unpack into millions of records,
    // and each shape costs far more memory than its line of text.
    static bool LoadDrawing(CanvasModel& canvas, const std::string& fileName, bool merge);
    static constexpr long long MaxShapes = 3000000;
    static constexpr long long MaxVertices = 30000000;

    // The records of the canvas's drawing, in file order.
    static DrawingDocument Capture(const CanvasModel& canvas, bool selectedOnly);
    // Puts the records onto the canvas (emptying it first without merge).
    static void Apply(CanvasModel& canvas, const DrawingDocument& document, bool merge);
};

}  // namespace nvs
