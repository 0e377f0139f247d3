#pragma once
// Files rewritten whole (WriteWholeFile) on a thread of their own, for writes the GUI thread
// must not wait for: flushing a file to the disk before it replaces the old one takes a tenth
// of a second or more on a busy disk, and the map would stand still meanwhile.
//
// Writes of one path land in the order they were given. A write given while an older one of
// the same path still waits its turn replaces it: only the newest content is wanted. What a
// write came to is told on the GUI thread. Whoever reads or replaces such a file on disk
// waits for its writes first (Wait), and the program waits for all of them before it ends.
#include <functional>
#include <string>

#include "platform/WholeFile.h"

namespace nvs {

class BackgroundWrites {
public:
    // ok false with the reason when the write failed; the old file is then untouched.
    using Outcome = std::function<void(bool ok, const std::string& error)>;

    static BackgroundWrites& Get();

    void Write(const std::string& path, std::string bytes, WholeFileMode mode, Outcome outcome);
    // Returns once no write of `path` waits or runs; with an empty path, once none at all does.
    void Wait(const std::string& path);
    // Returns once every write given so far has landed; the thread ends. Writes given later
    // start it again.
    void Finish();

    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;
    ~BackgroundWrites();

private:
    BackgroundWrites() = default;
    struct State;
    State& S();
    State* state_ = nullptr;
};

}  // namespace nvs
