#pragma once
// Keeps count of the lines an appended file (survey rows, NMEA logs) lost while writing to it
// failed, so its owner warns once when writing starts to fail, not at every line, and tells
// once, when writing works again, how many lines the gap in the file holds. Used together
// with AppendFile, which leaves no cut line behind. Plain C++, one thread.
namespace nvs {

class LostLineCount {
public:
    struct Note {
        bool firstFailure = false;  // this line is the first to fail after a good one
        long long lostBefore = 0;   // set on the first good line after a failure: lines lost
    };

    // The outcome of one line: failed or written; lineLost says whether the failure cost a
    // line (a failed header alone costs none).
    Note Record(bool failed, bool lineLost = true);
    bool Failing() const { return failing_; }

private:
    bool failing_ = false;
    long long lost_ = 0;
};

}  // namespace nvs
