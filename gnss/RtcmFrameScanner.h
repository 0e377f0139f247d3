#pragma once
// RTCM 3 framing: finds whole frames in a byte stream and checks their CRC-24Q.
//
// Frame layout (bytes in stream order):
//   0        preamble 0xD3
//   1..2     6 reserved bits (ignored), then the 10-bit payload length L
//   3..3+L-1 payload, most significant bit first; bits 0-11 are the message number
//   3+L..    24-bit CRC-24Q over bytes 0..3+L-1, most significant byte first
// A frame occupies L + 6 bytes. Because only 10 bits carry the length, no frame is
// longer than 1029 bytes: a header whose reserved bits are set is still read with its
// 10-bit length (and counted in reservedBitsSet when the frame is good).
//
// On a candidate whose CRC does not match, scanning resumes one byte after its 0xD3, so
// a stray preamble in random bytes, a corrupt or truncated frame never hides a good frame
// that follows it. No Qt, no I/O: the socket and the files only feed bytes in.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace nvs {

// CRC-24Q (polynomial 0x1864CFB, initial value 0), table driven. Pass the previous
// result as crc to continue over several pieces.
uint32_t Crc24q(const uint8_t* data, size_t size, uint32_t crc = 0);

struct RtcmFrame {
    const uint8_t* bytes = nullptr;  // the whole frame, preamble to parity
    size_t size = 0;                 // payloadLength + 6
    int payloadLength = 0;
    int messageNumber = 0;  // 0 when the payload is shorter than 2 bytes
    const uint8_t* Payload() const { return bytes + 3; }
};

struct RtcmScanCounts {
    uint64_t frames = 0;           // frames whose CRC matched
    uint64_t crcFailures = 0;      // complete candidates whose CRC did not match
    uint64_t truncatedFrames = 0;  // block scans only: candidates cut off by the block's end
    uint64_t skippedBytes = 0;     // bytes that belong to no good frame
    uint64_t reservedBitsSet = 0;  // good frames whose 6 reserved header bits were not 0
};

using RtcmFrameHandler = std::function<void(const RtcmFrame&)>;

class RtcmFrameScanner {
public:
    static constexpr uint8_t kPreamble = 0xD3;
    static constexpr size_t kMaxFrameSize = 1023 + 6;

    // Scans one block on its own (no carry-over): a frame is found only when all its
    // bytes, parity included, lie inside the block. Returns the counts of this block.
    static RtcmScanCounts ScanBlock(const uint8_t* data, size_t size, const RtcmFrameHandler& onFrame);

    // Stream scanning: frames may be split across calls; the unfinished tail (at most
    // one frame) is kept until the next call. Frames are handed out in stream order.
    void Feed(const uint8_t* data, size_t size, const RtcmFrameHandler& onFrame);
    // Counts since construction or Reset (skipped bytes still pending are not counted).
    const RtcmScanCounts& Counts() const { return counts_; }
    size_t PendingBytes() const { return carry_.size(); }
    void Reset();

private:
    std::vector<uint8_t> carry_;
    RtcmScanCounts counts_;
};

// The 12-bit message number at the start of a payload (0 when it is shorter than 2 bytes).
int RtcmMessageNumber(const uint8_t* payload, int payloadLength);

}  // namespace nvs
