#pragma once
// Writes the survey CSV and the simple XYZ file while the sounder delivers depths.
//
// Both files stay open between lines and every line is one append straight to the kernel
// (platform/AppendFile), so other programs can read them while the survey runs and a killed
// process loses at most the row it was writing. Before each line the writer checks that
// each path still names its open file and opens it again otherwise (a file deleted or moved
// away by the user is made again, with its header). Folders are created before a file is
// opened. An empty file gets its header first.
//
// When the survey CSV cannot be opened, "<name>_1<ext>" ... "<name>_99<ext>" are tried in
// turn; the main name is tried again at every line. Every write is checked: a failure is
// returned in the line's Outcome, and `firstFailure` is set on the first failing line after
// a good one, so the window warns once per failure, not once per row. A write that fails
// part-way leaves no cut row behind (the file is cut back to its last whole row); the rows
// lost while writing failed are counted, and the first line that writes again returns
// that count once, so the surveyor learns how many rows the gap holds.
// Plain C++ (no Qt); GUI thread only.
#include <string>

#include "navigation/SurveyRow.h"
#include "platform/AppendFile.h"
#include "platform/LostLineCount.h"

namespace nvs {

class SurveyFileWriter {
public:
    struct Outcome {
        bool csvWritten = false;  // the row reached the survey CSV
        bool xyzWritten = false;  // the row reached the XYZ file
        std::string failure;      // "" when everything asked for was written
        bool firstFailure = false;
        // Set on the first line written after a failure: the rows lost in between.
        long long rowsLostBefore = 0;
    };

    SurveyFileWriter(std::string csvPath, std::string xyzPath);

    // One sounder line that carried its format's marker, parsed or corrupt. The CSV is
    // opened (and given its header) for every such line; row is nullptr when the raw
    // high-frequency depth is 0, and then nothing else is written. withXyz false: the row
    // goes to the CSV only (a line with a raw depth but no corrected depth is recorded, but
    // is no sounding for the XYZ file).
    Outcome WriteLine(const SurveyRow* row, bool withXyz = true);
    // Realtime stopped or the program closes.
    void Close();

    const std::string& CsvPath() const { return csvPath_; }
    const std::string& XyzPath() const { return xyzPath_; }
    // The CSV path the last line went to (an alternative name while the main one fails).
    const std::string& CsvPathInUse() const { return csv_.Path(); }
    static std::string AlternativeName(const std::string& path, int n);

private:
    // Open at the path, with the file's size (for the header) from the same look-up.
    bool EnsureCsv(std::string& failure, long long& size);
    bool EnsureXyz(std::string& failure, long long& size);

    std::string csvPath_;
    std::string xyzPath_;
    AppendFile csv_;
    AppendFile xyz_;
    LostLineCount lost_;  // rows not written since writing last failed
    std::string buffer_;
};

}  // namespace nvs
