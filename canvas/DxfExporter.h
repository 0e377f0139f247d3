#pragma once
// R12 (AC1009) ASCII DXF export of the canvas's visible shapes, geometry only: every layer
// gets colour 7 and line type CONTINUOUS, every entity its layer's look. The map canvas
// forwards ExportDXF here.
//
// Texts and layer names are written in Windows-1254, declared as $DWGCODEPAGE ANSI_1254, the
// code page the importer reads them back in; characters it lacks are written as \U+XXXX.
// Canvas layer names become valid R12 names (letters, digits, "$", "-" and "_", at most 31,
// upper case; Turkish letters lose their marks; clashes get a number), so CAD programs and
// strict readers accept the file. Line ends are CR LF. The file is written to a temporary
// file beside the target and renamed over it.
#include <string>

namespace nvs {

class CanvasModel;

class DxfExporter {
public:
    static bool ExportDXF(const CanvasModel& canvas, const std::string& fileName);
    // The file's bytes.
    static std::string Format(const CanvasModel& canvas);
    // A canvas layer name as an R12 layer name (before clashes are numbered).
    static std::string CleanLayerName(const std::string& utf8);
};

}  // namespace nvs
