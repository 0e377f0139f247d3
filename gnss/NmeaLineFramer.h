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
// Receivers that mix binary frames with NMEA put no line end between a frame and the next
// sentence. A sentence is printable text, so once the current line holds a byte that cannot
// belong to one (a control byte other than TAB, or a byte of 127 or above), a '$' or '!' ends
// that line there and starts a new one: the binary bytes still come out as a line of their
// own (for the NMEA log), and the sentence after them is not lost in their tail.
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
    void Clear() {
        pending_.clear();
        binary_ = false;
    }

    // Trims bytes 0 to 32 from both ends.
    static std::string_view Trim(std::string_view text);

private:
    void Append(const char* data, size_t size);

    // A byte that no sentence holds: a control byte other than TAB, CR, LF, NUL, or 127 and above.
    static bool NotSentenceByte(unsigned char c) { return (c < 32 && c != '\t') || c >= 127; }

    std::string pending_;
    bool binary_ = false;  // the current line holds a byte that cannot belong to a sentence
};

template <typename OnLine>
void NmeaLineFramer::Feed(const char* data, size_t size, OnLine&& onLine) {
    size_t start = 0;
    auto finishLine = [&](size_t end) {
        std::string_view line;
        if (pending_.empty() && end - start <= kMaxPending) {
            line = Trim(std::string_view(data + start, end - start));
        } else {
            Append(data + start, end - start);
            line = Trim(pending_);
        }
        if (!line.empty()) onLine(line);
        pending_.clear();
        binary_ = false;
    };
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (u > 32 && u < 127) {
            // A sentence start behind binary bytes begins a line of its own.
            if ((c == '$' || c == '!') && binary_) {
                finishLine(i);
                start = i;
            }
            continue;
        }
        if (c == '\0') {
            // Keep what came before the NUL and go on with the same line.
            Append(data + start, i - start);
            start = i + 1;
            continue;
        }
        if (c == '\n' || c == '\r') {
            finishLine(i);
            start = i + 1;
            continue;
        }
        if (NotSentenceByte(u)) binary_ = true;
    }
    Append(data + start, size - start);
}

}  // namespace nvs
