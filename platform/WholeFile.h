#pragma once
// Rewriting a file whole without ever leaving a short one: the bytes go to a temporary file
// in the same folder, which is flushed to disk and then renamed over the old file. A crash
// leaves the old file or the new one.
#include <cstddef>
#include <string>
#include <string_view>

namespace nvs {

struct WholeFileMode {
    // Mode of a file that does not exist yet.
    unsigned newFile = 0644;
    // Also apply newFile to a file that exists (otherwise its mode is kept).
    bool force = false;
};

// A temporary file of a write is named "<path>.tmp" and six random characters (mkstemp's).
inline constexpr char kWholeFileTemporarySuffix[] = ".tmp";
inline constexpr std::size_t kWholeFileTemporaryRandom = 6;

// Returns false with a reason in *error when any step fails; the old file is then untouched.
// The reason says what failed and why, in the words of FileFailureWords.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                    WholeFileMode mode = {});

// Why a file could not be written, for the user: a read-only folder and a full disk said as
// such, with the system's own words after them; any other reason in the system's words.
std::string FileFailureWords(int error);

// Removes the temporary files that writes of `path` left behind when the program ended between
// making one and renaming it (a crash, a power cut): "<path>.tmpXXXXXX". A write still in
// progress, in this program or another copy of it, keeps its file. Returns how many went.
int RemoveLeftTemporaries(const std::string& path);

}  // namespace nvs
