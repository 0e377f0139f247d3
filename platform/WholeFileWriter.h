#pragma once
// A file rewritten whole, written as its bytes are made: they go to a temporary file in the
// same folder, which Commit flushes to disk and renames over the old file. A crash, a failed
// write or a writer let go without Commit leaves the old file as it was, never a short one,
// and a writer needs no copy of the whole file in memory.
#include <string>
#include <string_view>

#include "platform/WholeFile.h"

namespace nvs {

class WholeFileWriter {
public:
    WholeFileWriter() = default;
    // Without Commit the temporary file is removed.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Makes the temporary file beside path (path is UTF-8). Each step returns false with a
    // reason in Failure() when it fails; after a failure the writer only removes its file.
    bool Open(const std::string& path, WholeFileMode mode = {});
    bool Write(std::string_view bytes);
    // Flushes the bytes to disk and puts the file in place of the old one.
    bool Commit();
    // Removes the temporary file; the old file stays.
    void Abandon() noexcept;
    const std::string& Failure() const { return failure_; }

private:
    bool Fail(const char* what);

    std::string path_;
    std::string temporary_;
    std::string failure_;
    int fd_ = -1;
};

}  // namespace nvs
