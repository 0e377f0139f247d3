#include "platform/WholeFile.h"

#include "platform/WholeFileWriter.h"

namespace nvs {

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error, WholeFileMode mode) {
    WholeFileWriter file;
    if (file.Open(path, mode) && file.Write(bytes) && file.Commit()) return true;
    if (error) *error = file.Failure();
    return false;
}

}  // namespace nvs
