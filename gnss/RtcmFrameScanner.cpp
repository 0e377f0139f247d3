#include "gnss/RtcmFrameScanner.h"

#include <array>
#include <cstring>

namespace nvs {

namespace {

constexpr uint32_t kCrc24qPolynomial = 0x1864CFB;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000) crc ^= kCrc24qPolynomial;
        }
        table[i] = crc & 0xFFFFFF;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// x^(8n) mod the polynomial for n = 0..kMaxFrameSize: the CRC of n zero bytes appended to a
// register holding 1. With initial value 0 and no final XOR the CRC is linear, so the CRC
// of data[a, b) follows from two running values: P(b) XOR P(a) * x^(8(b-a)), where P(k)
// is the CRC of data[origin, k).
constexpr std::array<uint32_t, RtcmFrameScanner::kMaxFrameSize + 1> MakeShiftTable() {
    std::array<uint32_t, RtcmFrameScanner::kMaxFrameSize + 1> table{};
    uint32_t value = 1;
    for (size_t n = 0; n < table.size(); ++n) {
        table[n] = value;
        value = ((value << 8) & 0xFFFFFF) ^ kCrcTable[(value >> 16) & 0xFF];
    }
    return table;
}

constexpr std::array<uint32_t, RtcmFrameScanner::kMaxFrameSize + 1> kShiftTable = MakeShiftTable();

// a * b modulo the polynomial, both of degree below 24.
uint32_t MultiplyModPolynomial(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (int bit = 23; bit >= 0; --bit) {
        result <<= 1;
        if (result & 0x1000000) result ^= kCrc24qPolynomial;
        if ((a >> bit) & 1) result ^= b;
    }
    return result;
}

// Running CRC values P(k) over the scanned bytes, kept for the last kWindow positions.
// Every candidate's CRC then costs a constant amount of work instead of its length, so a
// run of preamble bytes (each one a candidate that claims up to 1023 payload bytes) is
// scanned in time linear in its size. The ring holds more than one frame, so P at the
// candidate's start is still there when P at its parity is reached.
class RunningCrc {
public:
    explicit RunningCrc(const uint8_t* data) : data_(data) {}
    // CRC-24Q of data[from, to); from never decreases between calls, to - from < kWindow.
    uint32_t Of(size_t from, size_t to) {
        if (from > computed_) {  // nothing needed before from: start afresh there
            computed_ = from;
            ring_[from & kMask] = 0;
        }
        while (computed_ < to) {
            uint32_t crc = ring_[computed_ & kMask];
            crc = ((crc << 8) & 0xFFFFFF) ^ kCrcTable[((crc >> 16) ^ data_[computed_]) & 0xFF];
            ++computed_;
            ring_[computed_ & kMask] = crc;
        }
        return ring_[to & kMask] ^ MultiplyModPolynomial(ring_[from & kMask], kShiftTable[to - from]);
    }

private:
    static constexpr size_t kWindow = 2048;
    static constexpr size_t kMask = kWindow - 1;
    static_assert(kWindow > RtcmFrameScanner::kMaxFrameSize, "the ring must hold a whole frame");
    const uint8_t* data_;
    size_t computed_ = 0;
    std::array<uint32_t, kWindow> ring_{};
};

// Scans data[0, size). With final == false a candidate that needs more bytes stops the
// scan (stream mode: the caller keeps the tail); with final == true it is counted as
// truncated and the scan goes on one byte further (block mode). Returns the number of
// bytes consumed.
size_t ScanCore(const uint8_t* data, size_t size, bool final, RtcmScanCounts& counts,
                const RtcmFrameHandler& onFrame) {
    RunningCrc running(data);
    size_t j = 0;
    while (j < size) {
        const void* hit = std::memchr(data + j, RtcmFrameScanner::kPreamble, size - j);
        if (!hit) {
            counts.skippedBytes += size - j;
            return size;
        }
        size_t at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
        counts.skippedBytes += at - j;
        j = at;
        size_t left = size - j;
        size_t length = 0;
        bool complete = left >= 3;
        if (complete) {
            length = (static_cast<size_t>(data[j + 1] & 0x03) << 8) | data[j + 2];
            complete = left >= length + 6;
        }
        if (!complete) {
            if (!final) return j;
            ++counts.truncatedFrames;
            ++counts.skippedBytes;
            ++j;
            continue;
        }
        const uint8_t* frame = data + j;
        uint32_t crc = running.Of(j, j + length + 3);
        uint32_t parity = (static_cast<uint32_t>(frame[length + 3]) << 16) |
                          (static_cast<uint32_t>(frame[length + 4]) << 8) | frame[length + 5];
        if (crc != parity) {
            ++counts.crcFailures;
            ++counts.skippedBytes;
            ++j;
            continue;
        }
        ++counts.frames;
        if (frame[1] & 0xFC) ++counts.reservedBitsSet;
        if (onFrame) {
            RtcmFrame f;
            f.bytes = frame;
            f.size = length + 6;
            f.payloadLength = static_cast<int>(length);
            f.messageNumber = RtcmMessageNumber(frame + 3, f.payloadLength);
            onFrame(f);
        }
        j += length + 6;
    }
    return j;
}

}  // namespace

uint32_t Crc24q(const uint8_t* data, size_t size, uint32_t crc) {
    for (size_t i = 0; i < size; ++i)
        crc = ((crc << 8) & 0xFFFFFF) ^ kCrcTable[((crc >> 16) ^ data[i]) & 0xFF];
    return crc;
}

int RtcmMessageNumber(const uint8_t* payload, int payloadLength) {
    if (payloadLength < 2) return 0;
    return (payload[0] << 4) | (payload[1] >> 4);
}

RtcmScanCounts RtcmFrameScanner::ScanBlock(const uint8_t* data, size_t size,
                                           const RtcmFrameHandler& onFrame) {
    RtcmScanCounts counts;
    if (data && size) ScanCore(data, size, true, counts, onFrame);
    return counts;
}

void RtcmFrameScanner::Feed(const uint8_t* data, size_t size, const RtcmFrameHandler& onFrame) {
    if (!data || size == 0) return;
    if (carry_.empty()) {
        // Common case: scan the caller's bytes in place, keep only the unfinished tail.
        size_t used = ScanCore(data, size, false, counts_, onFrame);
        carry_.assign(data + used, data + size);
        return;
    }
    carry_.insert(carry_.end(), data, data + size);
    size_t used = ScanCore(carry_.data(), carry_.size(), false, counts_, onFrame);
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(used));
}

void RtcmFrameScanner::Reset() {
    carry_.clear();
    counts_ = RtcmScanCounts{};
}

}  // namespace nvs
