#pragma once
// Whether this process still holds a file open: a log or survey file the program should have
// closed is found among the process's open descriptors.
#include <filesystem>
#include <string>
#include <system_error>

namespace nvs::test {

inline bool FileOpenInThisProcess(const std::string& path) {
    std::error_code ec;
    const auto wanted = std::filesystem::canonical(path, ec);
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code ec2;
        if (std::filesystem::read_symlink(e.path(), ec2) == wanted) return true;
    }
    return false;
}

}  // namespace nvs::test
