#pragma once
// Rewriting a file whole without ever leaving a short one: the bytes go to a temporary file
// in the same folder, which is flushed to disk and then renamed over the old file. A crash
// leaves the old file or the new one.
#include <string>
#include <string_view>

namespace nvs {

struct WholeFileMode {
    // Mode of a file that does not exist yet.
    unsigned newFile = 0644;
    // Also apply newFile to a file that exists (otherwise its mode is kept).
    bool force = false;
};

// Returns false with a reason in *error when any step fails; the old file is then untouched.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                    WholeFileMode mode = {});

}  // namespace nvs
