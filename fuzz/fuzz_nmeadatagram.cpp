// UDP datagrams of any bytes: cutting never crashes, a kept datagram gives only sentences that
// start with '$' or '!', hold no line end and stay within the line limit, and the grid step of
// one paint stays bounded for any spacing and extent taken from the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/GridStep.h"
#include "gnss/NmeaDatagramReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> sentences;
    // The same bytes fed as two datagrams, then as one: the reader must hold up either way.
    nvs::NmeaDatagramReader reader;
    reader.Feed(std::string_view(bytes).substr(0, bytes.size() / 2), sentences);
    sentences.clear();
    if (reader.Feed(bytes, sentences)) {
        for (const std::string& s : sentences) {
            if (s.empty() || (s[0] != '$' && s[0] != '!')) __builtin_trap();
            if (s.size() > nvs::kMaxUdpSentence) __builtin_trap();
            if (s.find_first_of("\r\n") != std::string::npos) __builtin_trap();
        }
    } else if (!sentences.empty()) {
        __builtin_trap();
    }
    if (reader.Pending().size() > nvs::NmeaLineFramer::kMaxPending) __builtin_trap();
    if (size >= 16) {
        double spacing = 0, extent = 0;
        std::memcpy(&spacing, data, 8);
        std::memcpy(&extent, data + 8, 8);
        const double step = nvs::GridStepForPaint(spacing, extent);
        if (step > 0 && extent > 0 && extent < 1e300 && extent / step > nvs::kMaxGridLinesPerPaint * 1.000001)
            __builtin_trap();
    }
    return 0;
}
