#pragma once
// A number typed into an edit (draft, sound velocity, antenna height, tide, depth alert),
// checked when it is edited. A half-typed or wrong text keeps the last good value, so a
// sounder line is never lost to a field the user is still typing into.
// Text: optional blanks, an optional sign, digits with '.' as the decimal point, optional
// exponent, optional blanks; nothing else, and finite. Plain C++, no Qt.
#include <limits>
#include <optional>
#include <string_view>

namespace nvs {

class LastGoodNumber {
public:
    explicit LastGoodNumber(double initial = 0.0) : value_(initial) {}
    // Only numbers from lowest to highest count as good (a sound velocity of real water).
    LastGoodNumber(double initial, double lowest, double highest)
        : value_(initial), lowest_(lowest), highest_(highest) {}

    // Takes the text's number when it is one within the bounds; returns whether it was.
    bool Update(std::string_view text);

    // What a finished text is worth: a number within the bounds, or why it is not.
    enum class Verdict { Accepted, Empty, NotANumber, OutOfRange };
    static Verdict Judge(std::string_view text, double lowest, double highest);
    // A finished text: its number becomes the value when it is Accepted; otherwise the value
    // stays. TextIsGood follows the verdict.
    Verdict Finish(std::string_view text);
    double Value() const { return value_; }
    double Lowest() const { return lowest_; }
    double Highest() const { return highest_; }
    // Whether the last text given to Update was a number.
    bool TextIsGood() const { return good_; }

    static std::optional<double> Parse(std::string_view text);

private:
    double value_;
    double lowest_ = -std::numeric_limits<double>::infinity();
    double highest_ = std::numeric_limits<double>::infinity();
    bool good_ = true;
};

}  // namespace nvs
