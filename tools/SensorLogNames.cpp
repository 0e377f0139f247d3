#include "tools/SensorLogNames.h"

#include <set>

#include "tools/VesselGeometry.h"

namespace nvs {

// Blanks are dropped before the name is shortened, so leading ones do not use up the few
// characters kept. Bytes of 0x80 and above pass through unchanged, since only ASCII is upper-cased
// or replaced.
std::string SensorFileLabel(const std::string& name, size_t index) {
    size_t first = 0, last = name.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (first < last && blank(name[first])) ++first;
    while (last > first && blank(name[last - 1])) --last;
    std::string label = SensorShortLabel(name.substr(first, last - first));
    for (char& c : label) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') {
            c = static_cast<char>(u - 'a' + 'A');
        } else if (u == ' ' || ForbiddenInFileName(u)) {
            c = '_';
        }
    }
    if (label.empty()) label = "SENSOR" + std::to_string(index);
    return label;
}

// The blank is not in this set: SensorFileLabel replaces it by a test of its own, while
// ExtraVesselFileParts keeps it inside a name.
bool ForbiddenInFileName(unsigned char u) {
    return u < 0x20 || u == 0x7F || u == '/' || u == '\\' || u == '<' || u == '>' || u == ':' || u == '"' || u == '|' ||
           u == '?' || u == '*';
}

namespace {

// Labels that came out equal are told apart by their owner's number; a label that is itself
// taken gets more.
void KeepDistinct(std::vector<std::string>& labels, const std::vector<std::string>& numbers) {
    std::set<std::string> taken;
    for (size_t i = 0; i < labels.size(); ++i) {
        std::string& label = labels[i];
        // For "TRA", "TRA" with numbers 0 and 1 the second becomes "TRA-1". Had an earlier entry
        // already been "TRA-1", the loop would go on to "TRA-1-2". Earlier entries are not changed
        // again, so the order of the list decides who keeps the plain label.
        if (taken.count(label)) {
            std::string candidate = label + "-" + numbers[i];
            for (int extra = 2; taken.count(candidate); ++extra)
                candidate = label + "-" + numbers[i] + "-" + std::to_string(extra);
            label = candidate;
        }
        taken.insert(label);
    }
}

}  // namespace

std::vector<std::string> ExtraVesselFileParts(const std::vector<std::string>& names) {
    constexpr size_t kLongest = 100;  // bytes: the date and the suffix must still fit a file name
    std::vector<std::string> parts;
    std::vector<std::string> numbers;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        size_t first = 0, last = name.size();
        auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (first < last && blank(name[first])) ++first;
        while (last > first && blank(name[last - 1])) --last;
        std::string part = name.substr(first, last - first);
        for (char& c : part)
            if (ForbiddenInFileName(static_cast<unsigned char>(c))) c = '_';
        if (part.size() > kLongest) {
            // part[cut] exists because the part is longer than the limit. If a two-byte character
            // fills bytes 99 and 100, byte 100 is a continuation byte and the cut moves back to
            // 99, dropping the character whole.
            size_t cut = kLongest;
            // Not inside a UTF-8 sequence: back to the start of the character.
            while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;
            part.resize(cut);
            while (!part.empty() && blank(part.back())) part.pop_back();
        }
        // Stored for every name, empty or not, because KeepDistinct looks numbers up by the same
        // index as the parts.
        numbers.push_back(std::to_string(i + 2));
        if (part.empty()) part = "V" + numbers.back();
        parts.push_back(std::move(part));
    }
    // Runs after the cut, since shortening can make two long names equal. A suffix added here may
    // take a part past kLongest.
    KeepDistinct(parts, numbers);
    return parts;
}

// logFolder is joined as it stands, so it has to end with its own separator. Labels are made
// distinct before the paths are built, and as folder and date are the same for all, distinct
// labels mean distinct paths.
std::vector<std::string> SensorLogPaths(const std::vector<VesselSensor>& sensors, const std::string& logFolder,
                                        const std::string& dateText) {
    std::vector<std::string> labels;
    std::vector<std::string> numbers;
    for (size_t i = 0; i < sensors.size(); ++i) {
        labels.push_back(SensorFileLabel(sensors[i].Name, i));
        numbers.push_back(std::to_string(i));  // the point's own index
    }
    KeepDistinct(labels, numbers);
    std::vector<std::string> paths;
    for (const std::string& label : labels) paths.push_back(logFolder + dateText + "." + label + ".log");
    return paths;
}

}  // namespace nvs
