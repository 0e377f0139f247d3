#pragma once
// Stored caster profiles: profiles.txt beside the settings file, one profile a line
// (lines ended by CR LF), seven TAB-separated fields: name, server, port, user name,
// password, latitude, longitude. The name is server ":" port, or user "@" server ":" port.
// A line without a TAB is no profile. Because the file holds passwords it is created
// with mode 0600, and it is rewritten whole through a temporary file and a rename.
#include <optional>
#include <string>
#include <vector>

namespace nvs {

struct CasterProfile {
    std::string name, server, port, userName, password, latitude, longitude;
    int fieldCount = 0;  // fields present on the stored line
};

class CasterProfiles {
public:
    explicit CasterProfiles(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // The names of the profile lines, in file order (entry k of the list is element k-1).
    std::vector<std::string> Names() const;
    // The profile behind list entry k (from 1); empty when there is none.
    std::optional<CasterProfile> Entry(int k) const;
    // Replaces the first line whose name matches, or appends; returns the name, or empty
    // with error set when the file could not be written.
    std::string Save(const CasterProfile& profile, std::string* error);

    static std::string ProfileName(const std::string& server, const std::string& port, const std::string& userName);
    // List index to select (0 is "<New Profile>"): the first name equal to lastProfile
    // without regard to ASCII case, else 1 when there are profiles, else 0.
    static int SelectionIndex(const std::vector<std::string>& names, const std::string& lastProfile);
    // Moves an old profiles file to newPath when newPath does not exist yet; silent.
    static void Migrate(const std::string& oldPath, const std::string& newPath);

private:
    std::vector<std::string> ReadLines() const;

    std::string path_;
};

}  // namespace nvs
