#pragma once
// Reader for the scanf-style patterns the user types for sounder sentences and cast files.
//
// A user pattern must never reach sscanf as a format: a "%s" or "%n" there writes through
// pointers the caller never passed. This interpreter understands only what those patterns
// need and refuses everything else when the pattern is compiled:
//   - literal characters, matched exactly ("%%" is a literal '%');
//   - white space, matching any run of white space in the text, including none;
//   - %lf and %f (a decimal number), %d (a decimal integer), each with an optional width;
//   - the skipping forms %*lf, %*f, %*d, %*s / %*Ns (a token of non-blank characters) and
//     %*[set] / %*N[set] (a run of characters of the set, "^" negating it).
// Numbers are read without the C locale ('.' is always the decimal separator); "nan" and
// "inf" are not numbers here, and neither is a value outside the range of a double, so a
// reader of depths never meets a non-finite value. Hexadecimal numbers are not read.
//
// Scan follows sscanf's result: the number of values assigned, or -1 when the text ended
// before the first conversion completed. Plain C++, no Qt: the fuzzers build it alone.
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace nvs {

class ScanPattern {
public:
    explicit ScanPattern(std::string_view pattern = {});

    // False when the pattern holds a conversion this reader refuses; Error() then says which.
    bool Valid() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Text() const { return text_; }
    // The number of conversions that assign a value (%lf, %f, %d).
    int Assignments() const { return assignments_; }

    // Reads text with the pattern. The assigned values, integers included, go to values in
    // pattern order; at most capacity of them are stored, but all are counted. An invalid
    // pattern reads nothing and gives 0.
    int Scan(std::string_view text, double* values, int capacity) const;
    int Scan(std::string_view text, std::vector<double>& values) const;

private:
    enum class Kind { Space, Literal, Number, Integer, Token, Set };
    struct Directive {
        Kind kind;
        bool assign = false;
        int width = 0;  // 0: no limit
        char literal = 0;
        int set = -1;  // index into sets_
    };

    void Compile(std::string_view pattern);
    void Fail(std::string_view conversion);

    std::string text_;
    std::string error_;
    std::vector<Directive> directives_;
    std::vector<std::bitset<256>> sets_;
    int assignments_ = 0;
};

}  // namespace nvs
