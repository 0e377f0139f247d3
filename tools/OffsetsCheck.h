#pragma once
// The checks the offsets window makes before it lets realtime start, and the block it then
// appends to the day's offsets log. Plain C++, no Qt.
//
// Order of the checks (the first failure wins; its field gets the focus):
//   - A, B, C, SV and tide each begin with a number ("%lf" reads one);
//   - location, survey boat and surveyor are not empty (blanks count as text);
//   - A, B, C, SV and tide are numbers as a whole ("1500abc" is refused here, so a text
//      that is logged and stored is one the depth correction can use);
//   - |(A + C) - B| <= 0.025 m (A + C formed first), the pole's three lengths agreeing;
//   - 1300 <= SV <= 1700 m/s.
// The log block is the surveyor's record of the values in force: LF inside, written with
// CR LF on disk; English labels are padded with dots to 34 characters, Turkish to 44.
#include <string>

namespace nvs {

struct OffsetsTexts {
    std::string offsetA, offsetB, offsetC, soundVelocity, tideHeight;
    std::string location, surveyBoat, surveyor;
    std::string time;  // the window's clock label
};

enum class OffsetsField { None, OffsetA, OffsetB, OffsetC, SV, TideHt, Location, SurveyBoat, Surveyor };

class OffsetsCheck {
public:
    static constexpr double kPoleTolerance = 0.025;  // metres
    static constexpr double kLowestVelocity = 1300.0, kHighestVelocity = 1700.0;

    struct Outcome {
        bool ok = true;
        OffsetsField field = OffsetsField::None;  // the edit to focus on failure
        std::string english, turkish;
        const std::string& Text(bool englishLanguage) const { return englishLanguage ? english : turkish; }
    };
    static Outcome Check(const OffsetsTexts& texts);
    // The pole's three lengths agree: |(A + C) - B| <= kPoleTolerance, A + C formed first.
    static bool PoleAgrees(double a, double b, double c);
    // The message of a pole that does not agree.
    static const char* PoleMessage(bool englishLanguage);

    // The clock label holds ':' when the program's own date-time text is not in use.
    static bool TimeFormatWrong(const std::string& time) { return time.find(':') != std::string::npos; }
    static const char* TimeFormatMessage(bool englishLanguage);

    // The block as text with LF line breaks; profileInUse puts the profile note in place of SV.
    static std::string LogBlock(const OffsetsTexts& texts, bool englishLanguage, bool profileInUse);
    // logFolder ends with '/': logFolder + date + " Offsets.log".
    static std::string LogPath(const std::string& logFolder, const std::string& date);
    // Appends the block (LF turned into CR LF), creating the file and its folder. False when
    // any byte could not be written; *error says why.
    static bool AppendLog(const std::string& path, const std::string& block, std::string* error = nullptr);
};

}  // namespace nvs
