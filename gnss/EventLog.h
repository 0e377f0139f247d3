#pragma once
// The day's Events log: one entry per user-visible action (settings changed, ports opened
// and closed, projects saved, exports, runlines generated ...).
//
// An entry is CR LF, "Auto Event:", a tab, the date-time text ("YYYY-MM-DD hhnnsszzz";
// the date alone at exactly midnight), a tab and the message unchanged. No line break
// follows it: the next entry's leading CR LF ends the line, so a new file begins with an
// empty line. The file is opened, appended to and closed for every entry, never truncated;
// other writers may append to it in between.
#include <string>

namespace nvs {

// Appends one entry to the file at path (created when missing; its folder is not). When
// the file cannot be opened the entry is dropped without a report. Safe to call from
// several threads and processes at once: each entry is one append under a lock.
void AppendEventLog(const std::string& message, const std::string& path);

}  // namespace nvs
