#pragma once
// The geodesy log: at every realtime start the datum and projection parameters stored in
// the settings file are appended, as one block, to "<LOG folder><date> Geodesy.txt", so the
// geodetic set-up in force for each run stays on record beside its data.
//
// Values are taken as stored (texts character for character, the three switches as "Yes" or
// "No"), never as typed into a window and not yet saved. A new file starts with a dated
// heading. Lines end in CR LF. The file is only ever appended to: a failed write leaves the
// earlier blocks as they were.
#include <string>
#include <vector>

namespace nvs {

class IniFile;

class GeodesyLog {
public:
    // "<logFolder><dateText> Geodesy.txt".
    static std::string FilePath(const std::string& logFolder, const std::string& dateText);
    // The three lines a new file starts with.
    static std::vector<std::string> Heading(const std::string& dateText);
    // The 26 lines of one session block; timeText is the start time "hhnnsszzz".
    static std::vector<std::string> SessionBlock(const IniFile& settings, const std::string& timeText);
    // Appends the block (after the heading when the file is new or empty). False with a
    // reason in *error when the file cannot be opened or written.
    static bool Append(const std::string& path, const std::string& dateText, const std::vector<std::string>& block,
                       std::string* error);
};

}  // namespace nvs
