#pragma once
// Cuts a byte stream from a serial receiver or sounder into lines.
//
// Reads may end anywhere, so a line may span any number of Feed calls. A line ends at LF or at
// CR, so LF, CR LF and bare CR line ends all work (the empty piece between CR and LF is dropped).
// Each line is trimmed of leading and trailing bytes 0 to 32 (blanks and control characters);
// empty lines are dropped. NUL bytes are dropped wherever they stand, and only they: a NUL in a
// read never costs the bytes after it. A line that runs on without an end is bounded: once
// 4097 bytes are pending, only the last 2048 are kept (the start of such a line is garbage
// anyway, and the tail may still end a real sentence). The cut is applied byte by byte, so the
// result never depends on how the stream was split into reads.
//
// Qt-free: the fuzz target and the benchmark use it directly.
#include <cstddef>
#include <string>
#include <string_view>

namespace nvs {

class NmeaLineFramer {
public:
    static constexpr size_t kMaxPending = 4096;  // a pending line of more bytes than this is cut
    static constexpr size_t kKeptTail = 2048;    // to its last this many bytes

    // Feeds bytes; calls onLine(std::string_view line) for every complete non-empty line, in
    // order. The view is valid only during the call.
    template <typename OnLine>
    void Feed(const char* data, size_t size, OnLine&& onLine);
    void Feed(std::string_view bytes, auto&& onLine) { Feed(bytes.data(), bytes.size(), onLine); }

    // Bytes received but not yet ended by a line end (NULs already dropped).
    const std::string& Pending() const { return pending_; }
    void Clear() { pending_.clear(); }

    // Trims bytes 0 to 32 from both ends.
    static std::string_view Trim(std::string_view text);

private:
    void Append(const char* data, size_t size);

    std::string pending_;
};

template <typename OnLine>
void NmeaLineFramer::Feed(const char* data, size_t size, OnLine&& onLine) {
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r' && c != '\0') continue;
        if (c == '\0') {
            // Keep what came before the NUL and go on with the same line.
            Append(data + start, i - start);
            start = i + 1;
            continue;
        }
        std::string_view line;
        if (pending_.empty() && i - start <= kMaxPending) {
            line = Trim(std::string_view(data + start, i - start));
        } else {
            Append(data + start, i - start);
            line = Trim(pending_);
        }
        start = i + 1;
        if (!line.empty()) onLine(line);
        pending_.clear();
    }
    Append(data + start, size - start);
}

}  // namespace nvs
