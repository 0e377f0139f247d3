/*
 * Builds complete RTCM frames in memory from plain field values. Each payload builder writes its
 * fields to a BitWriter in wire order, and Frame then puts the header and checksum around the
 * packed bytes. Callers must keep values within their field widths, since Put writes just the low
 * bits it is asked for.
 */
#pragma once
// RTCM 3 frames encoded by the tests themselves: a bit writer, 1005/1006/1033 payloads
// and framing with a CRC-24Q computed bit by bit (independent of the table-driven one).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "PeerTools.h"

namespace nvs::test {

class BitWriter {
public:
    void Put(uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            // A byte is added only when its first bit arrives, so the unused low bits of the last
            // byte stay zero: Put(1005, 12) gives 3E D0.
            if (bit_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bit_ % 8));
            ++bit_;
        }
    }
    // The mask keeps the two's complement in width bits: -1 in 38 bits becomes 0x3FFFFFFFFF. Width
    // must stay below 64, where the shift is undefined.
    void PutSigned(int64_t value, int width) { Put(static_cast<uint64_t>(value) & ((uint64_t{1} << width) - 1), width); }
    void PutBytes(const std::string& s) {
        for (unsigned char ch : s) Put(ch, 8);
    }
    std::vector<uint8_t> Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int bit_ = 0;
};

inline uint32_t BitwiseCrc24q(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 16;
        for (int b = 0; b < 8; ++b) {
            crc <<= 1;
            // The polynomial has bit 24 set too, so this XOR also clears the bit just shifted out
            // of the 24-bit register.
            if (crc & 0x1000000) crc ^= 0x1864CFB;
        }
    }
    return crc & 0xFFFFFF;
}

inline std::string Frame(const std::vector<uint8_t>& payload, uint8_t reservedBits = 0) {
    std::string f;
    f.push_back(static_cast<char>(0xD3));
    // The length has ten bits, two here and eight in the next byte, so a payload may hold 1023
    // bytes at most; 300 bytes give 01 2C with reservedBits 0.
    f.push_back(static_cast<char>((reservedBits << 2) | ((payload.size() >> 8) & 3)));
    f.push_back(static_cast<char>(payload.size() & 0xFF));
    f.append(payload.begin(), payload.end());
    uint32_t crc = BitwiseCrc24q(reinterpret_cast<const uint8_t*>(f.data()), f.size());
    f.push_back(static_cast<char>(crc >> 16));
    f.push_back(static_cast<char>(crc >> 8));
    f.push_back(static_cast<char>(crc));
    return f;
}

struct StationFields {
    int message = 1005;
    int stationId = 2001;
    int itrfYear = 14;
    bool gps = true, glonass = true, galileo = false;
    bool computed = false;
    double x = 0, y = 0, z = 0;
    double antennaHeight = 0;
};

inline std::vector<uint8_t> StationPayload(const StationFields& s) {
    BitWriter w;
    w.Put(s.message, 12);
    w.Put(s.stationId, 12);
    w.Put(s.itrfYear, 6);
    w.Put(s.gps, 1);
    w.Put(s.glonass, 1);
    w.Put(s.galileo, 1);
    w.Put(s.computed, 1);
    w.PutSigned(std::llround(s.x * 10000), 38);
    // These zero bits keep y starting at bit 74; without them a decoder would misread what
    // follows. A 1005 payload comes to 152 bits, 19 bytes.
    w.Put(0, 1);
    w.Put(0, 1);
    w.PutSigned(std::llround(s.y * 10000), 38);
    w.Put(0, 2);
    w.PutSigned(std::llround(s.z * 10000), 38);
    if (s.message == 1006) w.Put(std::llround(s.antennaHeight * 10000), 16);
    return w.Bytes();
}

inline std::string StationFrame(const StationFields& s) { return Frame(StationPayload(s)); }

// A station at a geodetic position, its ECEF from cct rounded to the 0.1 mm the message carries.
inline StationFields StationAt(int message, int id, double lat, double lon, double h, double antennaHeight = 1.2345) {
    auto v = Cct("+proj=cart +ellps=WGS84", lon, lat, h);
    EXPECT_EQ(v.size(), 3u) << "cct is needed as the reference";
    StationFields s;
    s.message = message;
    s.stationId = id;
    // EXPECT_EQ does not end the function, so the size is tested again before indexing; otherwise
    // x, y and z stay 0.
    if (v.size() == 3) {
        s.x = std::round(v[0] * 10000) / 10000;
        s.y = std::round(v[1] * 10000) / 10000;
        s.z = std::round(v[2] * 10000) / 10000;
    }
    s.antennaHeight = antennaHeight;
    return s;
}

// A frame of any message number with filler payload bytes (observations stand-in).
inline std::string FillerFrame(int message, int payloadLength, uint8_t seed = 0x5A) {
    BitWriter w;
    w.Put(message, 12);
    w.Put(seed & 0x0F, 4);
    std::vector<uint8_t> p = w.Bytes();
    // Starts at 2 because the number and the seed nibble already fill two bytes, the shortest
    // payload this makes.
    for (int i = 2; i < payloadLength; ++i) p.push_back(static_cast<uint8_t>(seed + i * 7));
    return Frame(p);
}

inline std::string Descriptor1033(int stationId, const std::string& antenna, int setupId, const std::string& antennaSerial,
                                  const std::string& receiver, const std::string& firmware,
                                  const std::string& receiverSerial) {
    BitWriter w;
    w.Put(1033, 12);
    w.Put(stationId, 12);
    auto text = [&](const std::string& s) {
        // The length is one byte, so a text may have at most 255 bytes; an empty one still writes
        // its zero length.
        w.Put(s.size(), 8);
        w.PutBytes(s);
    };
    text(antenna);
    w.Put(setupId, 8);
    text(antennaSerial);
    text(receiver);
    text(firmware);
    text(receiverSerial);
    return Frame(w.Bytes());
}

inline std::string Descriptor1008(int stationId, const std::string& antenna, int setupId, const std::string& serial) {
    BitWriter w;
    w.Put(1008, 12);
    w.Put(stationId, 12);
    w.Put(antenna.size(), 8);
    w.PutBytes(antenna);
    w.Put(setupId, 8);
    w.Put(serial.size(), 8);
    w.PutBytes(serial);
    return Frame(w.Bytes());
}

// The pointer holds only while s lives unchanged, so a temporary's must not be kept.
inline const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace nvs::test
