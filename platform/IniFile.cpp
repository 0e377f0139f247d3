/*
 * Holds settings text as a list of classified lines, each keeping its raw form beside the parsed
 * name and value, so untouched lines can be put out as they came. Loading decodes the bytes,
 * splits them and hands each line to ParseLine. Lookups go through FindSection and FindKey, whose
 * results are indexes into lines_ and go stale once lines are inserted or erased. The typed
 * readers convert what ReadString returns, and the typed writers make text for WriteString. Edits
 * stay in memory and set modified_; SaveToFile is const and leaves that flag for the caller to
 * clear.
 */
#include "platform/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TextDecode.h"
#include "platform/WholeFile.h"

namespace nvs {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text, so it must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A value must stay on its line: line breaks inside it would make new lines.
std::string OneLine(std::string_view v) {
    std::string out(v);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

}  // namespace

// Compares byte by byte with only A-Z folded, so non-ASCII letters must match exactly.
bool IniFile::SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The kind starts as Other, so blank lines, ';' comments and lines without '=' return early with
// just their raw text, which is enough to write them back.
IniFile::Line IniFile::ParseLine(std::string_view raw) {
    Line line;
    line.raw = std::string(raw);
    const std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
        std::string_view inner = t.substr(1);
        const size_t close = inner.find(']');
        // Text after ']' is ignored, and without a ']' the rest of the line is the name: "[Map"
        // and "[Map] x" both name Map.
        if (close != std::string_view::npos) inner = inner.substr(0, close);
        line.kind = Kind::Section;
        line.name = std::string(Trim(inner));
        return line;
    }
    if (t.empty() || t.front() == ';') return line;
    // Split at the first '=', so a value may itself contain '=': a = "x=y" gives name a and value
    // x=y.
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = Kind::Entry;
    line.name = std::string(Trim(t.substr(0, eq)));
    std::string_view v = Trim(t.substr(eq + 1));
    // The size check keeps a lone quote from counting as a pair. Blanks were trimmed before this,
    // so those inside the quotes survive.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    line.value = std::string(v);
    return line;
}

void IniFile::LoadFromBytes(std::string_view bytes) {
    lines_.clear();
    modified_ = false;
    eol_ = "\n";
    const std::string text = DecodeTextFile(bytes);
    const size_t firstBreak = text.find_first_of("\r\n");
    // The first line break decides the ending ToText uses for the whole file, so mixed endings
    // become uniform on saving.
    if (firstBreak != std::string::npos && text.compare(firstBreak, 2, "\r\n") == 0) eol_ = "\r\n";
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t end = start;
        while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
        lines_.push_back(ParseLine(std::string_view(text).substr(start, end - start)));
        // CR LF counts as one break, while a lone CR or LF also ends a line. A break at the very
        // end adds no empty line.
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

bool IniFile::LoadFromFile(const std::string& path) {
    // Emptied first, so each failure below leaves no content from an earlier load.
    LoadFromBytes({});
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
    struct stat st{};
    // A directory can be opened for reading too, so the type is checked before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string bytes;
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r == 0) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        bytes.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    // Parsing waits until the whole file is in, so a read that fails halfway never leaves half the
    // settings.
    if (!ok) return false;
    LoadFromBytes(bytes);
    return true;
}

// Each line gets an ending, the last included, even if the loaded text had none there.
std::string IniFile::ToText() const {
    std::string out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol_;
    }
    return out;
}

WholeFileMode IniFile::FileMode() const {
    // A new settings file is private from the start: it may come to hold the caster
    // password. An existing one keeps its mode until a password is written into it; from
    // then on it is private too, whatever mode it had.
    bool password = false;
    // Looks at the entries of all sections, duplicates included; a Password key with an empty
    // value does not count.
    for (const Line& l : lines_)
        if (l.kind == Kind::Entry && SameName(l.name, "Password") && !l.value.empty()) password = true;
    return WholeFileMode{0600, password};
}

bool IniFile::SaveToFile(const std::string& path, std::string* error) const {
    return WriteWholeFile(path, ToText(), error, FileMode());
}

long IniFile::FindSection(std::string_view section) const {
    const std::string_view s = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && SameName(lines_[i].name, s)) return static_cast<long>(i);
    return -1;
}

// The header must be a valid index. For the last section the result is lines_.size(), so it serves
// as an exclusive bound and as an insert position.
size_t IniFile::SectionEnd(long header) const {
    size_t i = static_cast<size_t>(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
    return i;
}

long IniFile::FindKey(long header, std::string_view key) const {
    // Takes the -1 of FindSection as it is, so callers can chain the two without a check between.
    if (header < 0) return -1;
    const std::string_view k = Trim(key);
    const size_t end = SectionEnd(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Entry && SameName(lines_[i].name, k)) return static_cast<long>(i);
    return -1;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const long i = FindKey(FindSection(section), key);
    if (i < 0) return std::string(defaultValue);
    std::string v = lines_[static_cast<size_t>(i)].value;
    if (v.size() > kMaxValueLength) {
        // v[cut] is the first byte dropped. If a two-byte character fills bytes 2046 and 2047,
        // v[2047] is a continuation byte, so cut steps back to 2046 and the whole character goes.
        size_t cut = kMaxValueLength;
        // Never cut a UTF-8 character in two.
        while (cut > 0 && (static_cast<uint8_t>(v[cut]) & 0xC0) == 0x80) --cut;
        v.resize(cut);
    }
    return v;
}

// On failure out is left as it was. The whole text must be used up, so "12pt" fails at the 'p'.
bool IniFile::ParseInteger(std::string_view text, int& out) {
    std::string_view t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    // from_chars takes no base prefix, so it is removed here: "0x1F" and "$1F" both give 31. A
    // bare "0x" stays decimal and fails at the 'x'.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    } else if (t.size() > 1 && t[0] == '$') {
        base = 16;
        t.remove_prefix(1);
    }
    if (t.empty()) return false;
    // Read as an unsigned 64-bit magnitude, so the range checks below see numbers too big for an
    // int, and a second sign such as "+-5" is refused.
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
    if (ec != std::errc() || ptr != t.data() + t.size()) return false;
    if (base == 16) {
        // Hexadecimal fills the 32 bits, so 0xFFFFFFFF is -1 as the stored files expect.
        if (value > 0xFFFFFFFFull) return false;
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
        out = negative ? -v : v;
        return true;
    }
    if (negative) {
        if (value > 2147483648ull) return false;
        // Negated in 64 bits because 2147483648 does not fit an int, though -2147483648 does.
        out = static_cast<int>(-static_cast<int64_t>(value));
    } else {
        if (value > 2147483647ull) return false;
        out = static_cast<int>(value);
    }
    return true;
}

bool IniFile::ParseFloat(std::string_view text, double& out) {
    std::string_view t = Trim(text);
    // from_chars accepts a leading '-' but no '+'.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars also reads "inf" and "nan", which the isfinite test turns away.
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string IniFile::FormatFloat(double value) {
    char buf[64];
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3. The general format
    // adds no trailing zeros.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc()) return "0";
    return std::string(buf, ptr);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    int v = 0;
    // A missing key reads as "", which ParseInteger refuses, so missing and malformed values both
    // end at the default.
    return ParseInteger(ReadString(section, key, ""), v) ? v : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    const std::string s = ReadString(section, key, "");
    int v = 0;
    // Numbers are tried before words: "2" is true, "0x0" is false, and "yes" is neither, so it
    // gives the default.
    if (ParseInteger(s, v)) return v != 0;
    if (SameName(Trim(s), "true")) return true;
    if (SameName(Trim(s), "false")) return false;
    return defaultValue;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const {
    double v = 0;
    return ParseFloat(ReadString(section, key, ""), v) ? v : defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sec = OneLine(Trim(section));
    const std::string k = OneLine(Trim(key));
    const std::string v = OneLine(value);
    // Built before the lookup because its raw text is what an existing line is compared with.
    Line entry;
    entry.kind = Kind::Entry;
    entry.name = k;
    entry.value = std::string(Trim(v));
    entry.raw = k + "=" + v;
    const long header = FindSection(sec);
    // With no such section, header and entry are added together at the end of the list.
    if (header < 0) {
        modified_ = true;
        Line h;
        h.kind = Kind::Section;
        h.name = sec;
        h.raw = "[" + sec + "]";
        lines_.push_back(std::move(h));
        lines_.push_back(std::move(entry));
        return;
    }
    const long at = FindKey(header, k);
    // A value written again as it stands changes nothing: the file is not rewritten for it.
    if (at >= 0 && lines_[static_cast<size_t>(at)].raw == entry.raw) return;
    // The comparison was on raw text, so writing 5 over "key = 5" still counts as a change and
    // leaves "key=5".
    modified_ = true;
    if (at >= 0) {
        lines_[static_cast<size_t>(at)] = std::move(entry);
        return;
    }
    // After the section's last non-blank line, so a blank line before the next section stays.
    size_t pos = SectionEnd(header);
    while (pos > static_cast<size_t>(header) + 1 && Trim(lines_[pos - 1].raw).empty()) --pos;
    // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, pos moves from
    // 3 to 2 and the entry goes in before the blank line.
    lines_.insert(lines_.begin() + static_cast<long>(pos), std::move(entry));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FormatFloat(value));
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) >= 0; }

// A key with an empty value exists too, which ReadString with an empty default cannot tell from a
// missing one.
bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindKey(FindSection(section), key) >= 0;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    const long header = FindSection(section);
    if (header < 0) return keys;
    const size_t end = SectionEnd(header);
    // Names keep their spelling in the file, and a repeated key is listed each time.
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Entry) keys.push_back(lines_[i].name);
    return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Line& l : lines_)
        if (l.kind == Kind::Section) names.push_back(l.name);
    return names;
}

void IniFile::EraseSection(std::string_view section) {
    // Searched afresh after each erase, since erasing shifts the indexes. Comments and blank lines
    // up to the next header go with the section.
    for (long header = FindSection(section); header >= 0; header = FindSection(section)) {
        lines_.erase(lines_.begin() + header, lines_.begin() + static_cast<long>(SectionEnd(header)));
        modified_ = true;
    }
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    const long at = FindKey(FindSection(section), key);
    if (at < 0) return;
    // Just the first match goes; a later duplicate in the section then becomes the one that is
    // found.
    lines_.erase(lines_.begin() + at);
    modified_ = true;
}

}  // namespace nvs
