#pragma once
// The drawing text of a project drawing file, free of the canvas and of Qt: a list of records
// in file order, parsed from text and formatted back. The canvas side (DrawingFile) turns the
// canvas into records and records into shapes.
//
// One record per line: a keyword and its fields, each field after one blank. Reals are fixed
// point with six decimals and '.', integers plain decimal, colours 0x00BBGGRR as signed
// decimals. Lines end with LF only. Texts are UTF-8 on writing; a text that is not valid UTF-8
// is read as Windows-1254 (older files). Records:
//   WORLD left right bottom top
//   LAYER id name...
//   LINE x1 y1 x2 y2 layer colour width
//   RECTANGLE x1 y1 x2 y2 layer colour width brushColour brushStyle value
//   ELLIPSE x1 y1 x2 y2 layer colour width
//   CIRCLE cx cy r layer colour width
//   POINT x y layer colour width value
//   ARC x1 y1 x2 y2 x3 y3 layer colour width
//   TEXT x y layer style colour fontSize angle bold italic fontName text...
//   POLYLINE|POLYGON|SPLINE|ARC3P layer count colour width, then count lines "x y"
// A font name is one word: blanks, tabs and '%' in it are written as %20, %09 and %25; an
// empty one as "0" (keep the style's font). Line breaks in names and texts become blanks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nvs {

enum class DrawingKeyword : std::uint8_t {
    World, Layer, Line, Rectangle, Ellipse, Circle, Point, Arc, Text, Polyline, Polygon, Spline, Arc3P
};

struct DrawingVertex {
    double x = 0, y = 0;
};

struct DrawingRecord {
    DrawingKeyword keyword = DrawingKeyword::Line;
    // Geometry in the record's order: WORLD left, right, bottom, top; LINE, RECTANGLE and
    // ELLIPSE x1, y1, x2, y2; CIRCLE cx, cy, r; POINT and TEXT x, y; ARC three points.
    double g[6] = {0, 0, 0, 0, 0, 0};
    int id = 0;  // LAYER: the file's id; shapes: the layer field
    std::int32_t colour = 0;
    int width = 1;
    std::int32_t brushColour = 0;
    int brushStyle = 0;
    double value = 0.0;
    int styleIndex = 0;
    double fontSize = 10.0;
    double angle = 0.0;
    bool bold = false, italic = false;
    std::string fontName;  // empty: none given (or "0")
    std::string text;      // LAYER name, TEXT text
    std::vector<DrawingVertex> vertices;
};

struct DrawingDocument {
    std::vector<DrawingRecord> records;
};

// Reads records one at a time from decoded text (see DrawingText::Decode), so a large drawing
// is never held twice in memory.
class DrawingReader {
public:
    explicit DrawingReader(std::string_view decodedText) : text_(decodedText) {}
    // The next record; false at the end of the text. r is overwritten whole.
    bool Next(DrawingRecord& r);
    // Where the last record read starts and where the reading goes on (offsets into the text).
    size_t RecordStart() const { return start_; }
    size_t Position() const { return pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t start_ = 0;
};

class DrawingText {
public:
    // File text to UTF-8: a byte-order mark is dropped; text that is not valid UTF-8 is read
    // as Windows-1254.
    static std::string Decode(std::string_view raw);
    // The same text without a copy where none is needed: a view into raw when it is UTF-8
    // already (a drawing the program wrote is), else Decode's result, kept in converted.
    static std::string_view DecodedView(std::string_view raw, std::string& converted);
    static void AppendHeader(std::string& out, const std::string& createdOn);
    static void AppendRecord(std::string& out, const DrawingRecord& r);
    // The bytes AppendRecord writes for r, counted without writing them: exact but for a
    // real on the edge of rounding up to one more digit, which may count a byte long.
    static std::size_t RecordLengthBound(const DrawingRecord& r);
    // At least the bytes AppendHeader writes with a stamp of up to 60 bytes.
    static constexpr std::size_t kHeaderLengthBound = 160;
    // Reads the text; records missing their required fields are skipped, unknown lines too.
    static DrawingDocument Parse(std::string_view text);
    // The drawing text: the four comment lines (createdOn as "YYYY-MM-DD hh:mm:ss.cc"), then
    // the records in order.
    static std::string Format(const DrawingDocument& document, const std::string& createdOn);
    // Local time of now in the header's form.
    static std::string Timestamp();
    static void AppendReal(std::string& out, double v);
};

}  // namespace nvs
