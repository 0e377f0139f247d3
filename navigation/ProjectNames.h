#pragma once
// Names around the project drawing file.
//
// The automatic name is the start day's project folder, the date of saving, a blank, the
// local hour and minute (hhmm) and ".nvpx". Date and time come from one reading of the clock,
// so a save at midnight cannot join the new date to the old day's last minute. A second save
// within the same minute gives the same name and replaces that file.
// Plain C++, no Qt.
#include <chrono>
#include <string>

namespace nvs {

// "hhmm" of the local time of that moment.
std::string TimeOfDayText(std::chrono::system_clock::time_point when);
std::string AutomaticProjectName(const std::string& projectFolder, std::chrono::system_clock::time_point when);
// The folder the status bar shows for a project: the folder above the file's own folder,
// with a trailing separator; the file's own folder when there is nothing above it.
// ".../2024-05-17/NVP/2024-05-17 1530.nvpx" -> ".../2024-05-17/".
std::string ProjectPanelFolder(const std::string& path);

}  // namespace nvs
