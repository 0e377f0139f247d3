/*
 * Moves the four sound-velocity lists between memory and text files, and works out from a cast's
 * header line how its rows are to be read. Loading builds a path per list, reads the file through
 * ReadTextFile and DecodeText, and lets the dated copy replace the one read before it. Saving runs
 * the other way through WriteTextFile and stops at the first error. DetectFormat touches no file:
 * it takes lines already decoded and returns the columns, a scan pattern and the message for the
 * user. The class keeps no state, so the calls depend on each other only through the files.
 */
#include "tools/SoundVelocityFiles.h"

#include "platform/MappedFile.h"
#include "platform/WholeFile.h"

#include "foundation/LanguageFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nvs {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Changes single ASCII bytes only, so the length stays the same and multi-byte UTF-8 characters
// are left whole.
std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

// Drops blanks, tabs and other control bytes at both ends. The cast matters where char is signed:
// bytes from 0x80 up would otherwise be negative and be trimmed as controls, cutting into UTF-8
// letters.
std::string_view TrimControls(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Expects text already upper-cased. It is a substring test, so a field such as "SV (M/S)" or
// "SOUND VELOCITY" counts.
bool HasSv(std::string_view upper) {
    return upper.find("SV") != std::string_view::npos || upper.find("VELOCITY") != std::string_view::npos;
}
bool HasDepth(std::string_view upper) {
    return upper.find("PRESSURE") != std::string_view::npos || upper.find("DEPTH") != std::string_view::npos;
}

}  // namespace

// An empty folder gets no slash, so the result is a relative path and not one at the root. The
// list value indexes kListNames directly and must be 0 to 3.
std::string SoundVelocityFiles::ProgramCopyPath(const std::string& programFolder, List list) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + std::string(kListNames[list]) + ".ini";
}

std::string SoundVelocityFiles::DatedCopyPath(const std::string& svpFolder, const std::string& date,
                                              List list) {
    std::string folder = svpFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + date + " " + std::string(kListNames[list]) + ".ini";
}

SoundVelocityFiles::Text SoundVelocityFiles::DecodeText(std::string_view bytes) {
    Text text;
    // The mark is removed before decoding, or it would end up as part of the first line.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        text.hadByteOrderMark = true;
        bytes.remove_prefix(3);
    }
    std::string decoded;
    // Decided once for all the bytes: a single invalid UTF-8 sequence makes the whole text be read
    // as Windows-1254, not just its own line.
    if (LanguageFile::IsValidUtf8(bytes)) {
        decoded.assign(bytes);
    } else {
        text.wasUtf8 = false;
        decoded = LanguageFile::FromWindows1254(bytes);
    }
    // "a\r\nb\rc" gives "a", "b" and "c": start marks where the current line begins, and each line
    // end closes it.
    size_t start = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] != '\r' && decoded[i] != '\n') continue;
        text.lines.emplace_back(decoded, start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise count as a second line end and
        // add an empty line.
        if (decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end. A text that does end with one gets no extra empty
    // line, so a list written by WriteTextFile comes back with the same number of lines.
    if (start < decoded.size()) text.lines.emplace_back(decoded, start);
    return text;
}

// The lines returned are strings of their own, so they outlast the mapped file, which is local to
// this call. error may be null.
std::optional<SoundVelocityFiles::Text> SoundVelocityFiles::ReadTextFile(const std::string& path,
                                                                         std::string* error, bool emptyRefused) {
    MappedFile file;
    if (!file.Open(path, kMaxTextFileBytes, emptyRefused ? MappedFile::Empty::Refused : MappedFile::Empty::Allowed)) {
        if (error) *error = "The file " + path + " could not be read: " + file.Failure() + ".";
        return std::nullopt;
    }
    return DecodeText(file.Bytes());
}

// The full content is put together in memory before the file is touched. An empty list makes a
// file of no bytes, which ReadTextFile accepts unless emptyRefused is set.
bool SoundVelocityFiles::WriteTextFile(const std::string& path, const Lines& lines,
                                       std::string* error) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    std::string why;
    if (WriteWholeFile(path, bytes, &why)) return true;
    if (error) *error = "The file " + path + " could not be written: " + why;
    return false;
}

std::array<SoundVelocityFiles::Lines, 4> SoundVelocityFiles::LoadLists(
    const std::string& programFolder, const std::string& svpFolder, const std::string& date) {
    std::array<Lines, 4> lists;
    for (int i = 0; i < 4; ++i) {
        const List list = static_cast<List>(i);
        // The order is what gives the dated copy precedence: it is read second and replaces the
        // list as a whole, with no merging of lines.
        for (const std::string& path :
             {ProgramCopyPath(programFolder, list), DatedCopyPath(svpFolder, date, list)}) {
            std::error_code ec;
            // The error_code form reports a failed query as false instead of throwing, so a
            // missing copy is simply passed over.
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            if (auto text = ReadTextFile(path)) lists[size_t(i)] = std::move(text->lines);
        }
    }
    return lists;
}

std::array<SoundVelocityFiles::Lines, 4> SoundVelocityFiles::LoadLists(
    const std::string& carriedOverFolder, const std::string& oldFolder, const std::string& svpFolder,
    const std::string& date) {
    std::array<Lines, 4> lists;
    for (int i = 0; i < 4; ++i) {
        const List list = static_cast<List>(i);
        std::error_code ec;
        std::string carried = ProgramCopyPath(carriedOverFolder, list);
        // The choice rests on whether the file exists, not on what it holds: an empty list in the
        // carried-over folder still counts as a copy and keeps the old folder's one from being
        // read.
        if (!std::filesystem::is_regular_file(carried, ec)) carried = ProgramCopyPath(oldFolder, list);
        for (const std::string& path : {carried, DatedCopyPath(svpFolder, date, list)}) {
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            if (auto text = ReadTextFile(path)) lists[size_t(i)] = std::move(text->lines);
        }
    }
    return lists;
}

// An empty string means that all four were written. After a failure the lists before it are
// already on disk and the ones after it have not been tried.
std::string SoundVelocityFiles::SaveDatedLists(const std::array<Lines, 4>& lists,
                                               const std::string& svpFolder, const std::string& date) {
    for (int i = 0; i < 4; ++i) {
        std::string error;
        if (!WriteTextFile(DatedCopyPath(svpFolder, date, static_cast<List>(i)), lists[size_t(i)], &error))
            return error;
    }
    return {};
}

std::string SoundVelocityFiles::SaveProgramLists(const std::array<Lines, 4>& lists,
                                                 const std::string& programFolder) {
    for (int i = 0; i < 4; ++i) {
        std::string error;
        if (!WriteTextFile(ProgramCopyPath(programFolder, static_cast<List>(i)), lists[size_t(i)], &error))
            return error;
    }
    return {};
}

// Takes the first line that names both quantities as the header, then derives delimiter, columns
// and pattern from that line alone; the data rows are not looked at.
SoundVelocityFiles::Detection SoundVelocityFiles::DetectFormat(const Lines& source) {
    Detection result;
    if (source.empty()) {
        result.message = {"No data loaded. Please load a file first.",
                          "No data loaded. Please load a file first."};
        return result;
    }
    for (size_t i = 0; i < source.size() && result.headerLine < 0; ++i) {
        const std::string upper = UpperAscii(source[i]);
        if (!HasSv(upper) || !HasDepth(upper)) continue;
        result.headerLine = int(i);
        const std::string& line = source[i];
        // Tried in this order, so a comma anywhere in the header wins over a tab or semicolon.
        // With none of them present the delimiter stays at its default, the comma.
        for (char d : {',', '\t', ';'}) {
            if (line.find(d) != std::string::npos) {
                result.delimiter = d;
                break;
            }
        }
        std::string_view rest = line;
        // k counts fields from 0, empty ones included, so it matches the column position in the
        // row. For the last field the find returns npos, which makes substr take all that is left
        // and then ends the loop.
        for (int k = 0; !rest.empty(); ++k) {
            const size_t at = rest.find(result.delimiter);
            const std::string field = UpperAscii(TrimControls(rest.substr(0, at)));
            rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
            // No stop at the first hit: if several fields name the same quantity, the last one
            // sets the column.
            if (HasSv(field)) result.svColumn = k;
            if (HasDepth(field)) result.depthColumn = k;
        }
    }
    if (result.headerLine < 0 || result.svColumn < 0 || result.depthColumn < 0) {
        const std::string text =
            "Could not find header line with SV and Pressure/Depth columns.\nPlease set search "
            "string manually.";
        result.message = {text, text};
        result.svColumn = result.depthColumn = -1;
        return result;
    }
    // A scan runs from left to right, so the pattern is built from the lower column to the higher,
    // and svFirst tells which of the two numbers read is the velocity.
    const int lo = std::min(result.svColumn, result.depthColumn);
    const int hi = std::max(result.svColumn, result.depthColumn);
    const std::string delimiter(1, result.delimiter);
    const std::string skip = "%*[^" + delimiter + "]" + delimiter;
    // With SV in column 0 and depth in column 3 nothing is skipped first, then come "%lf,", two
    // skips for columns 1 and 2, and "%lf": "%lf,%*[^,],%*[^,],%lf" with svFirst true.
    for (int k = 0; k < lo; ++k) result.pattern += skip;
    result.pattern += "%lf" + delimiter;
    for (int k = lo + 1; k < hi; ++k) result.pattern += skip;
    result.pattern += "%lf";
    result.svFirst = result.svColumn < result.depthColumn;
    result.found = true;
    // Only the delimiter line of the message says TAB; the pattern shown and returned keeps the
    // real tab character.
    const std::string shownDelimiter = result.delimiter == '\t' ? "TAB" : delimiter;
    // Line and column numbers are raised by one for display, while the fields of result go on
    // counting from 0.
    auto compose = [&](const char* title, const char* header, const char* delim, const char* sv,
                       const char* pressure, const char* search) {
        return std::string(title) + header + std::to_string(result.headerLine + 1) + "\n" + delim +
               shownDelimiter + "\n" + sv + std::to_string(result.svColumn + 1) + "\n" + pressure +
               std::to_string(result.depthColumn + 1) + "\n" + search + result.pattern;
    };
    // The English text comes first and the Turkish second, both composed from the same values so
    // that they cannot differ in content.
    result.message = {compose("Auto-detected format:\n", "- Header at line: ", "- Delimiter: ",
                              "- SV column: ", "- Pressure column: ", "- Search string: "),
                      compose("Otomatik algilanan format:\n", "- Baslik satiri: ", "- Ayirici: ",
                              "- SV sutunu: ", "- Basinc sutunu: ", "- Arama dizesi: ")};
    return result;
}

}  // namespace nvs
