#pragma once
// A settings file in memory, read and written by the rules of the Windows profile
// functions, which the stored settings files and every reader of them rely on:
//  - section and key names match without regard to case, ASCII letters only (a Turkish
//    dotted or dotless i never makes two names equal);
//  - blanks around keys and values are ignored; a value wrapped in a pair of matching
//    quotes is read without them; a value read is at most 2047 bytes;
//  - the first section of a name and the first key of a name in it win;
//  - a missing file, section or key, or a value not of the asked type, gives the caller's
//    default: ReadInteger takes decimal or "0x" hexadecimal ("12pt" gives the default),
//    ReadBool takes an integer (non-zero is true) or true/false, ReadFloat takes '.' as
//    the decimal separator whatever the locale;
//  - writing changes only the line of that key (or adds it at the end of its section, or
//    adds the section at the end of the file): the order of the file, its comments and
//    every other section are kept as they were.
// Text is UTF-8 inside; a file is read through DecodeTextFile (BOM skipped, Windows-1254
// fallback) and written as UTF-8. Binary junk in a file is tolerated: it becomes lines that
// match nothing. Saving writes a temporary file in the same folder, flushes it to disk and
// renames it over the old one, so a crash leaves the old file or the new one, never a
// short one. A file written for the first time gets mode 0600 (it may hold a password);
// a replaced file keeps its mode. Qt-free.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WholeFile.h"

namespace nvs {

class IniFile {
public:
    static constexpr size_t kMaxValueLength = 2047;

    IniFile() = default;

    // Replaces the content with the parsed bytes.
    void LoadFromBytes(std::string_view bytes);
    // Replaces the content with the file's. A missing file gives an empty content and true;
    // a file that exists but cannot be read gives an empty content and false.
    bool LoadFromFile(const std::string& path);
    // The file text as it would be written.
    std::string ToText() const;
    // Writes through a temporary file, flush and rename. False with a reason on failure;
    // the old file is then untouched.
    bool SaveToFile(const std::string& path, std::string* error = nullptr) const;
    // The mode SaveToFile gives the file (private once it holds a password).
    WholeFileMode FileMode() const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Written as "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Written with '.' and up to 15 significant digits.
    void WriteFloat(std::string_view section, std::string_view key, double value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The key names of a section in file order (first section of that name).
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The section names in file order.
    std::vector<std::string> ReadSections() const;
    // Removes every section of that name with its lines.
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // True after any change since the last load or ClearModified.
    bool Modified() const { return modified_; }
    void ClearModified() { modified_ = false; }
    void MarkModified() { modified_ = true; }

    // The number rules of the readers, for callers that convert texts the same way.
    static bool ParseInteger(std::string_view text, int& out);
    static bool ParseFloat(std::string_view text, double& out);
    static std::string FormatFloat(double value);
    // ASCII-only case-insensitive equality.
    static bool SameName(std::string_view a, std::string_view b);

private:
    enum class Kind { Section, Entry, Other };
    struct Line {
        Kind kind = Kind::Other;
        std::string raw;    // as in the file, for lines kept unchanged
        std::string name;   // section name or key, trimmed
        std::string value;  // entry value, trimmed, quotes removed
    };
    // Index of the header of the first section of that name, or -1.
    long FindSection(std::string_view section) const;
    // Index of the entry in the section starting after header, or -1.
    long FindKey(long header, std::string_view key) const;
    // One past the last line of the section whose header is given.
    size_t SectionEnd(long header) const;
    static Line ParseLine(std::string_view raw);

    std::vector<Line> lines_;
    std::string eol_ = "\n";
    bool modified_ = false;
};

}  // namespace nvs
