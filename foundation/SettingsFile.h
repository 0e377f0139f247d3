#pragma once
// The one in-memory owner of the settings file. Every window reads and writes the same
// object (SettingsFile::Main() for IniFilePath()), so a value written anywhere is seen at
// once by every reader, and the file on disk is rewritten once per batch of changes, never
// once per key:
//
//   {
//       nvs::SettingsBatch batch;                 // writes go to memory
//       batch.Ini().WriteInteger("FNav", "Left", 10);
//       batch.Ini().WriteInteger("FNav", "Top", 20);
//   }                                             // one write of the file here
//
// The write at a batch's end runs on a thread of its own (BackgroundWrites): flushing the
// file to the disk may take a tenth of a second, and a click that saves settings must not
// stop the map. A failure is told once the write has ended (through the message sink, or to
// the batch's caller when it asked to tell it itself), it is written to the Events log, and
// the next batch writes again. Only the end of the program waits for the disk (Commit): the
// file must be whole before the process goes. Whatever reads or replaces the file on disk
// (Reload, an import) waits for its writes first. A settings file that exists but could not
// be read is never overwritten: the readers get their defaults and writing it fails.
//
// A failure's text names the file, why it failed (a read-only folder, a full disk, else the
// system's words), what was not saved and that the next save tries again:
//   Unable to write to <path>: <why>. Not saved: the changes to [EVENTS] since the last
//   save. The next save tries again.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace nvs {

class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsFile {
public:
    // What became of a write, told on the GUI thread once it has ended: empty when the content
    // reached the disk, else the failure's text (above).
    using Told = std::function<void(const std::string& failure)>;

    // The program's settings file (IniFilePath()).
    static SettingsFile& Main();
    // The owner of another settings-like file; the same object for the same path.
    static SettingsFile& ForPath(const std::string& path);

    const std::string& Path() const { return path_; }
    // The content, read from disk on first use.
    IniFile& Ini();
    // Reads the file again, dropping unsaved changes.
    void Reload();
    // Writes the file when anything changed, before it returns; for the end of the program,
    // which must not go before the file is whole. Throws SettingsWriteError on failure.
    void Flush();
    // Returns once the writes given so far have reached the file.
    void WaitForWrites();
    // How often the file has been written by this process (one per batch).
    int WriteCount() const { return writeCount_; }
    // True when the file exists but could not be read at the last load.
    bool LoadFailed() const { return loadFailed_; }
    // Where every failed write is written down besides being told (the Events log); set once
    // by the program's main window.
    static void SetFailureLog(std::function<void(const std::string& text)> log);

private:
    friend class SettingsBatch;
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}
    // Writes the file when anything changed, on the writing thread. `told` (when set) hears
    // the outcome and tells a failure itself; otherwise the message sink shows it.
    void FlushInBackground(Told told);
    // The writing thread has ended the write given as `generation`.
    void Ended(long long generation, bool ok, const std::string& reason, const std::string& text);
    // The failure's text for the user and the Events log.
    std::string FailureText(const std::string& reason) const;
    void LogFailure(const std::string& text) const;
    std::string path_;
    IniFile ini_;
    std::string savedText_;  // what the file on disk holds, as far as this process knows
    bool loaded_ = false;
    bool loadFailed_ = false;
    int writeCount_ = 0;
    int batchDepth_ = 0;
    long long given_ = 0;  // writes handed to the writing thread
    long long ended_ = 0;  // the newest of them that has ended
    long long reloadedAfter_ = 0;  // given_ at the last Reload: older writes are of another content
    struct Listener {
        long long generation;  // the write whose outcome it hears (or a newer one that replaced it)
        Told told;
    };
    std::vector<Listener> listeners_;
    std::vector<Told> nextWrite_;  // asked by nested batches: hear the outermost batch's write
};

// Groups changes into one write. Nested batches write once, when the outermost ends.
class SettingsBatch {
public:
    explicit SettingsBatch(SettingsFile& file = SettingsFile::Main());
    // Writes when this is the outermost batch and it was not ended before, without waiting
    // for the disk; a failure is shown through the message sink once the write has ended.
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    IniFile& Ini() { return file_.Ini(); }
    // Ends the batch now without waiting for the disk; `told` hears the outcome of the write
    // that carries its changes once it has ended, and tells a failure itself.
    void Save(SettingsFile::Told told);
    // Ends the batch now: writes (when outermost) before it returns and throws
    // SettingsWriteError on failure. Only for the end of the program: anywhere else the GUI
    // thread would wait for the disk.
    void Commit();

private:
    void End(bool reportByException, SettingsFile::Told told);
    SettingsFile& file_;
    bool ended_ = false;
};

}  // namespace nvs
