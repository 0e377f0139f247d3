#pragma once
// The sound-velocity window's files and the cast-format detection.
//
// Stage files: each of the four lists is kept as plain text, one list line per file line,
// in two places: the carried-over copies ("mRawSVData.ini", "mRawSVExtracted.ini",
// "mSortedAveragedSV.ini", "mSVPColumn.ini") in the settings folder, and the day's SVP
// folder with the date in front ("2024-05-17 mSVPColumn.ini"). Despite the ending they are
// not settings files. Older versions kept the carried-over copies beside the executable,
// which is read-only once installed; that place is still read when the settings folder has
// no copy of a list yet.
// Reading accepts LF, CR LF and CR line ends, skips a UTF-8 byte-order mark and takes text
// that is not valid UTF-8 as Windows-1254 (Turkish); writing is UTF-8 with CR LF, to a
// temporary file in the same folder that is then renamed over the old one, so a crash
// leaves the old file or the new one, never a short one.
//
// Detection finds the header line of a cast (a line naming SV or VELOCITY and PRESSURE or
// DEPTH), its delimiter (",", TAB or ";") and the two columns, and builds the pattern that
// skips the other fields ("%*[^,],%*[^,],%*[^,],%lf,%lf"). ASCII upper-casing only.
// Plain C++, no Qt.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/SoundVelocityProfile.h"

namespace nvs {

class SoundVelocityFiles {
public:
    using Lines = std::vector<std::string>;
    enum List { RawData = 0, Extracted = 1, Averaged = 2, Column = 3 };
    static constexpr std::array<std::string_view, 4> kListNames = {
        "mRawSVData", "mRawSVExtracted", "mSortedAveragedSV", "mSVPColumn"};

    // "<folder>/mSVPColumn.ini" (the carried-over copy in a folder) and "<svpFolder>/<date> mSVPColumn.ini".
    static std::string ProgramCopyPath(const std::string& programFolder, List list);
    static std::string DatedCopyPath(const std::string& svpFolder, const std::string& date, List list);

    struct Text {
        Lines lines;
        bool hadByteOrderMark = false;
        bool wasUtf8 = true;  // false: read as Windows-1254
    };
    // Bytes of a text file to lines (UTF-8 inside the program).
    static Text DecodeText(std::string_view bytes);
    // Only a regular file of at most kMaxTextFileBytes is read (a profiler's cast is some
    // kilobytes; a device or a named pipe chosen by mistake is refused at once); *error names
    // the file and the reason otherwise. A cast the user picks is refused when it holds no
    // byte (emptyRefused); the program's own lists may be stored empty.
    static constexpr std::size_t kMaxTextFileBytes = std::size_t(64) << 20;
    static std::optional<Text> ReadTextFile(const std::string& path, std::string* error = nullptr,
                                            bool emptyRefused = false);
    // Lines to a file as described above; false and *error on failure.
    static bool WriteTextFile(const std::string& path, const Lines& lines, std::string* error = nullptr);

    // Start-up: each list from its program folder copy, then from its dated copy when that
    // exists; a file that cannot be read leaves the list as it was.
    static std::array<Lines, 4> LoadLists(const std::string& programFolder,
                                          const std::string& svpFolder, const std::string& date);
    // The same with the carried-over copies in carriedOverFolder; a list without a copy there
    // is read from oldFolder (where older versions wrote it) when that has one.
    static std::array<Lines, 4> LoadLists(const std::string& carriedOverFolder, const std::string& oldFolder,
                                          const std::string& svpFolder, const std::string& date);
    // Writes the four dated copies in list order, stopping at the first failure (returned).
    static std::string SaveDatedLists(const std::array<Lines, 4>& lists, const std::string& svpFolder,
                                      const std::string& date);
    // The program folder copies; failures are skipped silently by the window, but returned.
    static std::string SaveProgramLists(const std::array<Lines, 4>& lists,
                                        const std::string& programFolder);

    struct Detection {
        bool found = false;
        std::string pattern;
        bool svFirst = true;
        int headerLine = -1;  // from 0
        char delimiter = ',';
        int svColumn = -1, depthColumn = -1;  // from 0
        SvMessage message;  // the result shown to the user, or why nothing was found
    };
    static Detection DetectFormat(const Lines& source);
};

}  // namespace nvs
