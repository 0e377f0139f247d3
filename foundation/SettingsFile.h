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
// stop the map. A failure is told through the message sink when the write has ended, and the
// next batch writes again. A handler that may fail can call Commit() at its end instead: it
// writes before it returns and lets the error travel as an exception. Whatever reads or
// replaces the file on disk (Reload, an import) waits for its writes first. A settings file
// that exists but could not be read is never overwritten: the readers get their defaults and
// writing it fails with "Unable to write to <path>".
#include <stdexcept>
#include <string>

#include "platform/IniFile.h"

namespace nvs {

class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsFile {
public:
    // The program's settings file (IniFilePath()).
    static SettingsFile& Main();
    // The owner of another settings-like file; the same object for the same path.
    static SettingsFile& ForPath(const std::string& path);

    const std::string& Path() const { return path_; }
    // The content, read from disk on first use.
    IniFile& Ini();
    // Reads the file again, dropping unsaved changes.
    void Reload();
    // Writes the file when anything changed, before it returns. Throws SettingsWriteError on
    // failure.
    void Flush();
    // Returns once the writes given so far have reached the file.
    void WaitForWrites();
    // How often the file has been written by this process (one per batch).
    int WriteCount() const { return writeCount_; }
    // True when the file exists but could not be read at the last load.
    bool LoadFailed() const { return loadFailed_; }

private:
    friend class SettingsBatch;
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}
    // Writes the file when anything changed, on the writing thread; a failure is told
    // through the message sink.
    void FlushInBackground();
    std::string path_;
    IniFile ini_;
    bool loaded_ = false;
    bool loadFailed_ = false;
    int writeCount_ = 0;
    int batchDepth_ = 0;
};

// Groups changes into one write. Nested batches write once, when the outermost ends.
class SettingsBatch {
public:
    explicit SettingsBatch(SettingsFile& file = SettingsFile::Main());
    // Writes when this is the outermost batch and Commit was not called, without waiting for
    // the disk; a failure is shown through the message sink once the write has ended.
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    IniFile& Ini() { return file_.Ini(); }
    // Ends the batch now: writes (when outermost) and throws SettingsWriteError on failure.
    void Commit();

private:
    void End(bool reportByException);
    SettingsFile& file_;
    bool ended_ = false;
};

}  // namespace nvs
