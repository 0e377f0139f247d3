/*
 * Appends survey rows to a CSV file and, on request, an XYZ file, checking before each line that
 * the file is still open at its path. WriteLine gets each file ready through EnsureCsv or
 * EnsureXyz, puts a header before the row when the file is empty, and closes a file whose append
 * failed. Both results then go to the lost-line counter, which supplies the last fields of the
 * outcome.
 */
#include "navigation/SurveyFileWriter.h"

namespace nvs {

SurveyFileWriter::SurveyFileWriter(std::string csvPath, std::string xyzPath)
    : csvPath_(std::move(csvPath)), xyzPath_(std::move(xyzPath)) {}

std::string SurveyFileWriter::AlternativeName(const std::string& path, int n) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: "a/line.csv" with 1 gives "a/line_1.csv", but
    // "a.b/line" gives "a.b/line_1".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();
    return stem + "_" + std::to_string(n) + extension;
}

void SurveyFileWriter::Close() {
    csv_.Close();
    xyz_.Close();
}

bool SurveyFileWriter::EnsureCsv(std::string& failure, long long& size) {
    // The path comparison fails while an alternative is open, which is what sends the next line
    // back to the main name.
    if (csv_.IsOpen() && csv_.Path() == csvPath_ && csv_.StillAtPath(&size)) return true;
    // The main name first, at every line; an alternative only while the main one fails.
    if (csv_.Open(csvPath_)) return (size = csv_.Size()), true;
    const std::string mainError = csv_.Error();
    for (int n = 1; n <= 99; ++n)
        if (csv_.Open(AlternativeName(csvPath_, n))) return (size = csv_.Size()), true;
    failure = mainError + " Neither could any of its 99 alternative names.";
    return false;
}

bool SurveyFileWriter::EnsureXyz(std::string& failure, long long& size) {
    if (xyz_.IsOpen() && xyz_.StillAtPath(&size)) return true;
    if (xyz_.Open(xyzPath_)) return (size = xyz_.Size()), true;
    failure = xyz_.Error();
    return false;
}

SurveyFileWriter::Outcome SurveyFileWriter::WriteLine(const SurveyRow* row, bool withXyz) {
    Outcome out;
    std::string failure;
    buffer_.clear();
    // Not 0, because 0 means an empty file that needs a header.
    long long size = -1;
    bool csvOpen = EnsureCsv(failure, size);
    if (csvOpen && size == 0) buffer_ += SurveyRow::CsvHeader();
    if (csvOpen && row) row->AppendCsv(buffer_);
    if (csvOpen && !buffer_.empty()) {
        if (csv_.Append(buffer_)) {
            // A null row writes at most the header and never counts as a written row.
            out.csvWritten = row != nullptr;
        } else {
            failure = csv_.Error();
            csv_.Close();  // opened again, and checked, at the next line
        }
    }
    // The XYZ row does not depend on the CSV: a depth that reached one file is not held
    // back from the other.
    if (row && withXyz) {
        std::string xyzFailure;
        if (EnsureXyz(xyzFailure, size)) {
            buffer_.clear();
            if (size == 0) buffer_ += SurveyRow::XyzHeader();
            row->AppendXyz(buffer_);
            if (xyz_.Append(buffer_)) {
                out.xyzWritten = true;
            } else {
                xyzFailure = xyz_.Error();
                xyz_.Close();
            }
        }
        if (!xyzFailure.empty()) failure += failure.empty() ? xyzFailure : " " + xyzFailure;
    }
    out.failure = std::move(failure);
    // A row is lost if any file it was meant for missed it: with withXyz set, a good CSV write and
    // a failed XYZ write still count as a loss.
    const bool rowLost = row != nullptr && (!out.csvWritten || (withXyz && !out.xyzWritten));
    const LostLineCount::Note note = lost_.Record(!out.failure.empty(), rowLost);
    out.firstFailure = note.firstFailure;
    out.rowsLostBefore = note.lostBefore;
    return out;
}

}  // namespace nvs
