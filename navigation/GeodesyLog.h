#pragma once
// The geodesy log: at every realtime start the datum and projection that Start took for the
// run are appended, as one block, to "<LOG folder><date> Geodesy.txt", so the grid of each
// run's rows stays on record beside its data.
//
// Values are those the run uses, texts character for character and switches as "Yes" or
// "No"; when they are not what the settings file stores (edits not saved, which the next
// program start would not know), the block says so, value by value. A new file starts with
// a dated heading. Lines end in CR LF. The file is only ever appended to: a failed write
// leaves the earlier blocks as they were.
#include <string>
#include <vector>

#include "gnss/GeodeticSetup.h"

namespace nvs {

class GeodesyLog {
public:
    // "<logFolder><dateText> Geodesy.txt".
    static std::string FilePath(const std::string& logFolder, const std::string& dateText);
    // The three lines a new file starts with.
    static std::vector<std::string> Heading(const std::string& dateText);
    // The lines of one session block: 27, and when notSaved holds differences from the stored
    // settings (GeodeticDifferences), a heading and one line for each before the closing
    // line. timeText is the start time "hhnnsszzz".
    static std::vector<std::string> SessionBlock(const GeodeticParameters& taken, const std::vector<std::string>& notSaved,
                                                 const std::string& timeText);
    // Appends the block (after the heading when the file is new or empty). False with a
    // reason in *error when the file cannot be opened or written.
    static bool Append(const std::string& path, const std::string& dateText, const std::vector<std::string>& block,
                       std::string* error);
};

}  // namespace nvs
