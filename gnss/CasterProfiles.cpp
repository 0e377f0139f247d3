/*
 * Keeps caster profiles as TAB-separated lines in one text file, which is read afresh for each
 * request, so no list stays in memory between calls. Names and Entry count the same lines, those
 * with a TAB, so a position in one fits the other as long as the file has not changed in between.
 * Save and Migrate build the complete text first and pass it to one shared writer.
 */
#include "gnss/CasterProfiles.h"

#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nvs {

namespace {

// CR LF, a lone CR and a lone LF each end a line. A break at the very end adds no empty line, but
// an empty line in the middle is kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            lines.push_back(text.substr(i));
            break;
        }
        lines.push_back(text.substr(i, end - i));
        i = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
    }
    return lines;
}

// Unlike SplitLines, this keeps an empty last field: "a\t" gives two fields, and an empty line
// gives one.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (true) {
        size_t tab = line.find('\t', i);
        fields.push_back(line.substr(i, tab == std::string::npos ? std::string::npos : tab - i));
        if (tab == std::string::npos) break;
        i = tab + 1;
    }
    return fields;
}

// Folds only A to Z, so bytes outside ASCII must match exactly and the locale has no influence.
bool EqualsAsciiNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The file holds caster passwords: written whole, and readable by its owner only.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    return WriteWholeFile(path, bytes, error, WholeFileMode{0600, true});
}

}  // namespace

std::vector<std::string> CasterProfiles::ReadLines() const {
    std::ifstream in(path_, std::ios::binary);
    // A file that cannot be opened reads as no lines, so the first Save starts from an empty list.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return SplitLines(text.str());
}

std::vector<std::string> CasterProfiles::Names() const {
    std::vector<std::string> names;
    for (const std::string& line : ReadLines()) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) names.push_back(line.substr(0, tab));
    }
    return names;
}

std::optional<CasterProfile> CasterProfiles::Entry(int k) const {
    if (k < 1) return std::nullopt;
    int seen = 0;
    for (const std::string& line : ReadLines()) {
        // Skipped before counting, as in Names, so k means the k-th profile and not the k-th line
        // of the file.
        if (line.find('\t') == std::string::npos) continue;
        if (++seen != k) continue;
        auto f = SplitTabs(line);
        CasterProfile p;
        p.fieldCount = static_cast<int>(f.size());
        std::string* slots[] = {&p.name, &p.server, &p.port, &p.userName, &p.password, &p.latitude, &p.longitude};
        // A short line leaves the remaining fields empty, and fields past the seventh are ignored;
        // fieldCount still tells how many there were.
        for (size_t i = 0; i < f.size() && i < 7; ++i) *slots[i] = f[i];
        return p;
    }
    return std::nullopt;
}

std::string CasterProfiles::ProfileName(const std::string& server, const std::string& port,
                                        const std::string& userName) {
    std::string name = server + ":" + port;
    return userName.empty() ? name : userName + "@" + name;
}

std::string CasterProfiles::Save(const CasterProfile& profile, std::string* error) {
    std::string name = ProfileName(profile.server, profile.port, profile.userName);
    std::string line = name + "\t" + profile.server + "\t" + profile.port + "\t" + profile.userName + "\t" +
                       profile.password + "\t" + profile.latitude + "\t" + profile.longitude;
    std::vector<std::string> lines = ReadLines();
    bool replaced = false;
    for (std::string& l : lines) {
        // A prefix test. The TAB belongs to it, so saving "host:210" does not replace the stored
        // "host:2101". Case matters here, unlike in SelectionIndex.
        if (l.rfind(name + "\t", 0) == 0) {
            l = line;
            replaced = true;
            break;
        }
    }
    if (!replaced) lines.push_back(line);
    std::string text;
    // Lines without a TAB are written back too, and whatever ended a line before becomes CR LF.
    for (const std::string& l : lines) text += l + "\r\n";
    if (!WriteFileAtomically(path_, text, error)) return std::string();
    return name;
}

// Names "A:1" and "B:2" with lastProfile "b:2" give 2; an unknown lastProfile gives 1.
int CasterProfiles::SelectionIndex(const std::vector<std::string>& names, const std::string& lastProfile) {
    if (!lastProfile.empty())
        for (size_t i = 0; i < names.size(); ++i)
            if (EqualsAsciiNoCase(names[i], lastProfile)) return static_cast<int>(i) + 1;
    return names.empty() ? 0 : 1;
}

void CasterProfiles::Migrate(const std::string& oldPath, const std::string& newPath) {
    struct stat st{};
    if (stat(oldPath.c_str(), &st) != 0 || stat(newPath.c_str(), &st) == 0) return;
    std::ifstream in(oldPath, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    std::string lines;
    for (const std::string& l : SplitLines(text.str())) lines += l + "\r\n";
    // The old file is removed only after the new one has been written, so a failed write leaves
    // the old profiles in place.
    if (WriteFileAtomically(newPath, lines, nullptr)) std::remove(oldPath.c_str());
}

}  // namespace nvs
