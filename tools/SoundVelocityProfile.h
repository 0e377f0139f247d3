#pragma once
// The sound-velocity profile pipeline: a cast file (velocity samples against depth or
// pressure) becomes the SV column, one mean velocity per whole metre from the surface down
// to the maximum depth, which the depth correction reads while the profile is in use.
//
//   source lines --Extract--> "13,1502.310"      depth rounded to whole metres, SV 3 decimals
//                --Average--> line d: "d,SV,n"   samples of metre d; n = 0 marks a metre
//                                                padded below the deepest sample
//                --MakeColumn--> line d: "1501.37" mean SV of the water 0..d m, 2 decimals
// Lists of Max Depth + 1 lines (metres 0 to Max Depth). Velocities in m/s, depths in metres
// (pressure is taken as metres). SV accepted by Extract: [1350, 1600]; by MakeColumn:
// strictly inside (1300, 1700).
//
// Every stage computes its whole result first and reports a failure with the message the
// window shows (English and Turkish); on a failure the window keeps its lists and the
// profile in use as they were, so a bad file never replaces a good profile.
// MakeColumn places each averaged value at the depth written on its line, whatever the
// line's position (a list written back by the graph editor has no empty lines), repeats a
// value down to the next sampled metre and below the deepest one, and refuses depths that
// go backwards. Plain C++, no Qt; never throws.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nvs {

struct SvMessage {
    std::string english;
    std::string turkish;
    bool empty() const { return english.empty(); }
    const std::string& Text(bool englishLanguage) const { return englishLanguage ? english : turkish; }
};

class SoundVelocityProfile {
public:
    using Lines = std::vector<std::string>;

    static constexpr std::string_view kDefaultPattern = "%*23s %lf,%lf";
    static constexpr int kDefaultMaxDepth = 200;
    // The deepest Max Depth taken: deeper than any ocean, and the lists stay a size the
    // window can hold (one line per metre).
    static constexpr int kMaxDepthLimit = 12000;
    static constexpr double kExtractLowest = 1350.0, kExtractHighest = 1600.0;
    static constexpr double kColumnLowLimit = 1300.0, kColumnHighLimit = 1700.0;

    struct Parameters {
        std::string pattern{kDefaultPattern};
        bool svFirst = true;  // the first number read is the SV, else the depth
        int maxDepth = kDefaultMaxDepth;
    };
    // The Max Depth edit: a decimal integer from 0 to kMaxDepthLimit (blanks around allowed).
    static std::optional<int> ParseMaxDepth(std::string_view text);
    // Why ParseMaxDepth refused the text: not a whole number, or beyond the limit (named).
    static SvMessage MaxDepthMessage(std::string_view text);

    struct StageResult {
        bool ok = false;
        Lines lines;        // the stage's output list (only when ok)
        SvMessage failure;  // why it stopped (empty after a Cancel: the user chose it)
    };

    // Stage 1. askOutOfRange is called with the range warning of each SV outside
    // [1350, 1600]: true (OK) skips that line, false (Cancel) stops the stage. nullptr skips
    // every such line without asking.
    static StageResult Extract(const Lines& source, const Parameters& parameters,
                               const std::function<bool(const SvMessage&)>& askOutOfRange);
    // Stage 2: bins the extracted lines by whole metre; the mean of n >= 2 samples is the
    // exact mean of their velocities.
    static StageResult Average(const Lines& extracted, int maxDepth);
    // Stage 3. On success `velocities` holds the column's numbers (line d = metre d).
    struct ColumnResult : StageResult {
        std::vector<double> velocities;
        int failedLine = -1;  // ReadColumn: the line that does not read, when one is to blame
    };
    static ColumnResult MakeColumn(const Lines& averaged, int maxDepth);

    // A column list as text (a file or the window's list) back to velocities, checked:
    // every line up to the last non-blank one a number strictly inside (1300, 1700).
    static ColumnResult ReadColumn(const Lines& column);
    // Blank after trimming blanks and control characters, or no line at all.
    static bool ColumnIsEmpty(const Lines& column);

    static SvMessage OutOfRangeMessage(double sv, int lineNumber);  // stage 1 warning
    static SvMessage BlankSurfaceMessage();
    // A velocity at a depth of the column outside (1300, 1700): the value and the range named.
    // mean: the value is the column's mean down to that depth, not the sample there.
    static SvMessage ColumnRangeMessage(int depth, double velocity, bool mean = false);
    // A depth of the averaged list that does not go below the one before it.
    static SvMessage ColumnDepthOrderMessage(int depth, long previous);
    // A hand-typed column line that is no velocity at all: empty, or not a number.
    static SvMessage ColumnBlankLineMessage(int depth);
    static SvMessage ColumnNotANumberMessage(int depth, std::string_view text);
    static SvMessage EmptyColumnMessage();
    static SvMessage PatternMessage(const std::string& patternError);
};

}  // namespace nvs
