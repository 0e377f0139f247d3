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

// Scans data[0, size). With final == false a candidate that needs more bytes stops the
// scan (stream mode: the caller keeps the tail); with final == true it is counted as
// truncated and the scan goes on one byte further (block mode). Returns the number of
// bytes consumed.
size_t ScanCore(const uint8_t* data, size_t size, bool final, RtcmScanCounts& counts,
                const RtcmFrameHandler& onFrame) {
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
        uint32_t crc = Crc24q(frame, length + 3);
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
