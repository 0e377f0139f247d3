/*
 * Keeps the open logs in one process-wide state, matched to points by name and turn. Open resets
 * that state and adds an entry per point; LogOf looks a point up and adds it if it is new. The
 * same file handles also stand in SensorLogFiles, so that list and the entries have to be emptied
 * together.
 */
#include "navigation/SensorLogSet.h"

#include <algorithm>

#include "foundation/SharedGlobals.h"
#include "tools/SensorLogNames.h"

namespace nvs {

namespace {

struct LogEntry {
    std::string name;  // the point's name
    int turn = 0;      // among points of the same name, in list order
    std::string path;
    std::FILE* file = nullptr;
};

struct LogState {
    bool open = false;
    std::string folder, date;
    std::vector<LogEntry> entries;
};

LogState& State() {
    static LogState state;
    return state;
}

// Counts earlier points of the same name: in Bow, Aft, Bow the last has turn 1.
int TurnOf(const std::vector<VesselSensor>& sensors, size_t i) {
    int turn = 0;
    for (size_t k = 0; k < i; ++k)
        if (sensors[k].Name == sensors[i].Name) ++turn;
    return turn;
}

LogEntry* Find(const std::string& name, int turn) {
    for (LogEntry& e : State().entries)
        if (e.name == name && e.turn == turn) return &e;
    return nullptr;
}

bool PathTaken(const std::string& path) {
    const auto& entries = State().entries;
    return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.path == path; });
}

// The returned pointer holds only until the next Add, since the vector may move its entries. A
// failed open still leaves an entry, with a null file, so its path can be reported.
LogEntry* Add(const std::string& name, int turn, std::string path) {
    LogState& st = State();
    if (PathTaken(path)) {
        // Another point's log has this name: this point gets its own.
        const std::string stem = path.size() > 4 ? path.substr(0, path.size() - 4) : path;
        // Numbers start at 2 and go before the extension: a taken "x.BOW.log" becomes
        // "x.BOW-2.log".
        for (int n = 2; PathTaken(path); ++n) path = stem + "-" + std::to_string(n) + ".log";
    }
    std::FILE* f = std::fopen(path.c_str(), "ab");
    LogEntry e{name, turn, path, f};
    st.entries.push_back(e);
    if (f != nullptr) SensorLogFiles.push_back(f);
    return &st.entries.back();
}

}  // namespace

bool SensorLogSet::Open(const std::vector<VesselSensor>& sensors, const std::string& logFolder,
                        const std::string& dateText, std::string* failedPath) {
    Close();
    LogState& st = State();
    st.open = true;
    st.folder = logFolder;
    st.date = dateText;
    const std::vector<std::string> paths = SensorLogPaths(sensors, logFolder, dateText);
    for (size_t i = 0; i < sensors.size(); ++i) {
        const LogEntry* e = Add(sensors[i].Name, TurnOf(sensors, i), paths[i]);
        if (e->file == nullptr) {
            if (failedPath != nullptr) *failedPath = e->path;
            return false;
        }
    }
    return true;
}

void SensorLogSet::Close() {
    LogState& st = State();
    for (std::FILE* f : SensorLogFiles)
        if (f) std::fclose(f);
    SensorLogFiles.clear();
    st.entries.clear();
    st.open = false;
}

bool SensorLogSet::IsOpen() { return State().open; }

std::FILE* SensorLogSet::LogOf(const std::vector<VesselSensor>& sensors, size_t i) {
    LogState& st = State();
    if (!st.open || i >= sensors.size()) return nullptr;
    // Files closed by someone else (the list emptied) are no longer ours to write.
    if (SensorLogFiles.empty() && !st.entries.empty()) {
        // The entries hold handles that are already closed, so they are dropped without a second
        // fclose.
        st.entries.clear();
        st.open = false;
        return nullptr;
    }
    const int turn = TurnOf(sensors, i);
    LogEntry* e = Find(sensors[i].Name, turn);
    if (e == nullptr) {
        // Uses the folder and date kept by Open, so a point added after midnight still gets the
        // date the run began with.
        const std::vector<std::string> paths = SensorLogPaths(sensors, st.folder, st.date);
        e = Add(sensors[i].Name, turn, paths[i]);
    }
    return e->file;
}

// Opens nothing: a point added later has an empty path until LogOf has been called for it.
std::string SensorLogSet::PathOf(const std::vector<VesselSensor>& sensors, size_t i) {
    if (!State().open || i >= sensors.size()) return {};
    const LogEntry* e = Find(sensors[i].Name, TurnOf(sensors, i));
    return e != nullptr ? e->path : std::string();
}

}  // namespace nvs
