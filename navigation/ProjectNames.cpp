/*
 * Formats a moment's local time into project file names, and finds a project's display folder by
 * cutting its path at the slashes, without touching the disk.
 */
#include "navigation/ProjectNames.h"

#include <cstdio>
#include <ctime>

namespace nvs {

namespace {

std::tm Local(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

std::string TimeOfDayText(std::chrono::system_clock::time_point when) {
    const std::tm tm = Local(when);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d", tm.tm_hour, tm.tm_min);
    return buf;
}

std::string AutomaticProjectName(const std::string& projectFolder, std::chrono::system_clock::time_point when) {
    const std::tm tm = Local(when);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 print as 2024-05.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d%02d.nvpx", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    // No separator is inserted, so projectFolder must already end with one.
    return projectFolder + buf;
}

std::string ProjectPanelFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    const std::string own = path.substr(0, slash);  // the file's folder without its separator
    const std::size_t up = own.find_last_of('/');
    // For "/x.nvpx" own is empty, and the result is "/".
    if (up == std::string::npos) return own + "/";
    const std::string parent = own.substr(0, up + 1);
    // For "/a/x.nvpx" the parent is the bare root, so "/a/" is returned instead.
    return parent.empty() || parent == "/" ? own + "/" : parent;
}

}  // namespace nvs
