#pragma once
// Reads an ASCII DXF file into plain records, free of the canvas and of Qt so it can be
// fuzzed; DxfImporter turns them into shapes. Only plane geometry is taken.
//
// The file is cut into group pairs (a code line read as atoi does, a value line; both trimmed
// of blanks, tabs and CRs). A record starts at each pair with code 0 and runs to the next.
// Read are: the header's $ACADVER and $DWGCODEPAGE; the LAYER entries of the first TABLES
// section (the colour of the last one with a colour); the BLOCK definitions of the first
// BLOCKS section with their LINEs; and the entities of the first ENTITIES section: LINE,
// CIRCLE, ARC, ELLIPSE, SOLID, TRACE, POINT, SPLINE, LWPOLYLINE, POLYLINE with its VERTEXes,
// TEXT, MTEXT and INSERT. Everything else is skipped and counted (DxfLeftOut), so the user
// can be told what the map does not show; a bad number reads as atof/atoi would.
//
// Texts come back as UTF-8: files of release 2007 and later are UTF-8; older ones are read in
// the code page $DWGCODEPAGE names (Windows-1254 when it names none we know, or when the file
// has none and is not valid UTF-8), and \U+XXXX escapes become their characters.
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nvs {

struct DxfPoint {
    double x = 0, y = 0;
};

struct DxfSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Entity types, by name, with how many of each. Names come from the file: at most
// kMostKinds different ones are kept (each cut to kLongestName bytes), the rest are counted
// under "other".
struct DxfKindCount {
    static constexpr size_t kMostKinds = 16;
    static constexpr size_t kLongestName = 32;
    std::map<std::string, long long> counts;
    void Add(std::string_view kind, long long n = 1);
    void Add(const DxfKindCount& other, long long times);
    long long Total() const;
    bool Empty() const { return counts.empty(); }
};

struct DxfBlockDef {
    std::string name;
    double baseX = 0, baseY = 0;
    std::vector<DxfSegment> lines;
    DxfKindCount otherEntities;  // what the block holds besides lines: an insert draws none of it
};

// What the drawing holds that the import does not take.
struct DxfLeftOut {
    DxfKindCount kinds;   // entities of types the import does not read
    long long bulges = 0;  // polyline vertices with a bulge: the arc to the next is drawn straight
    long long splines = 0;  // splines without control points to draw through (fit points only)
};

enum class DxfEntityKind { Line, Circle, Polyline, Point, Text, Insert };

struct DxfEntity {
    DxfEntityKind kind = DxfEntityKind::Line;
    int colour = -1;  // group 62 as a TColor (AciToColor), -1 when the entity has none
    std::string layer = "0";
    // Line: x1 y1 x2 y2. Circle: cx cy radius. Point, Text, Insert: x y.
    double g[4] = {0, 0, 0, 0};
    std::vector<DxfPoint> vertices;  // Polyline
    bool closed = false;             // Polyline
    std::string text;                // Text (UTF-8, codes stripped); Insert: block name
    bool mtext = false;              // Text: from an MTEXT (else a TEXT)
    double height = 2.5, angle = 0;  // Text
    double scaleX = 1, scaleY = 1;   // Insert (angle is its rotation)
    long long line = 0;              // the line of the file its record begins at (its code 0)
};

struct DxfDrawing {
    bool hasEntities = false;  // an ENTITIES section was found
    // The bytes ended inside a section (no ENDSEC after its SECTION): the file was cut
    // short, and what was read of the section is a fragment.
    bool truncated = false;
    int layerColour = -1;      // from the LAYER table, -1 when none had a colour
    std::string version;       // $ACADVER
    std::string codePage;      // $DWGCODEPAGE
    std::vector<DxfBlockDef> blocks;
    std::deque<DxfEntity> entities;  // grows without moving what it holds
    DxfLeftOut leftOut;
};

class DxfReader {
public:
    static DxfDrawing Read(std::string_view fileBytes);
};

// Removes blanks, tabs and carriage returns at both ends.
std::string_view TrimDxfLine(std::string_view line);
// The AutoCAD colour index to 0x00BBGGRR; -1 for 0 (by block), 256 (by layer) and anything
// out of range.
int AciToColor(int index);
// Removes the inline formatting of an MTEXT, as a CAD program reads it: braces that group
// formatting; the switches "\L" "\l" "\O" "\o" "\K" "\k"; "\f" "\F" (a font, whose name may
// hold blanks) and "\p" (paragraph settings) with their argument up to and including its ";";
// "\H" "\W" "\T" "\Q" with their number (and "x"), "\C" "\c" with their digits and "\A" with
// one character, each with a ";" that follows. A paragraph break "\P" becomes one blank
// between words; "\\", "\{" and "\}" give the character itself, "\~" (a non-breaking space) a
// blank, and a stacked fraction "\S1/2;" its parts ("1/2"). A backslash before anything
// else stays, with what follows it. TEXT entities have none of these codes.
std::string StripMTextCodes(std::string_view text);
// The control codes of TEXT and MTEXT for the degree, plus-minus and diameter signs, "%%d",
// "%%p" and "%%c" in either case, as those signs (UTF-8 in and out). In a TEXT (textEntity)
// also "%%%", a percent sign written so it begins no code, and the under-, over- and
// strike-through switches "%%u", "%%o" and "%%k", which leave nothing.
std::string DecodeSpecialCharacters(std::string_view text, bool textEntity);

}  // namespace nvs
