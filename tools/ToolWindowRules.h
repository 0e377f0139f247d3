#pragma once
// The small decisions of the navigation settings, realtime panel and latency windows, kept
// apart from the widgets so they can be checked without a display. Plain C++, no Qt.
#include <optional>
#include <string>
#include <string_view>

namespace nvs {

// The map timer's period for the update-rate field: 500 ms for an empty text, otherwise the
// whole number, never below 50 ms (a faster timer would starve the receivers' polling).
// nullopt for a text that is not a whole number: the timer keeps its period.
std::optional<int> MapTimerIntervalForText(std::string_view text);

// A whole number typed into a field: optional blanks and sign, digits; nullopt otherwise.
std::optional<long> WholeNumber(std::string_view text);

// Whether a sounder format has a low-frequency depth, so the realtime panel shows that row.
enum class LowFrequencyRow { Shown, Hidden, Unchanged };
LowFrequencyRow LowFrequencyRowForFormat(std::string_view format);

// The folder the realtime panel's "Open Log Folder" opens: the parent of the folder that
// holds the position receiver's NMEA log (the day folder above LOG), else the parent of
// logFolder; when there is no parent, the folder itself.
std::string DayFolderToOpen(const std::string& positionLogFile, const std::string& logFolder);

// Latency colouring: green (0x00FF00) when the current tick time is below the tolerance,
// red (0x0000FF) otherwise.
constexpr unsigned kLatencyGood = 0x00FF00;
constexpr unsigned kLatencyBad = 0x0000FF;
unsigned LatencyColor(long currentMs, long toleranceMs);

}  // namespace nvs
