// Arbitrary bytes through the line cutter and every sentence decoder, in pieces whose sizes the
// input itself chooses, checking the framer's promises on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gnss/NmeaDecoder.h"
#include "gnss/NmeaLineFramer.h"
#include "gnss/NmeaSentence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 97;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    nvs::NmeaLineFramer framer;
    auto onLine = [](std::string_view line) {
        if (line.empty() || line.size() > nvs::NmeaLineFramer::kMaxPending + 1) std::abort();
        if (static_cast<unsigned char>(line.front()) <= 32 || static_cast<unsigned char>(line.back()) <= 32) std::abort();
        if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos ||
            line.find('\0') != std::string_view::npos)
            std::abort();
        const nvs::NmeaDecoded d = nvs::NmeaDecoder::Decode(line);
        // Decoded values are plain numbers the map may draw: never NaN.
        if (d.gga.latitude != d.gga.latitude || d.gga.longitude != d.gga.longitude || d.gga.altitude != d.gga.altitude)
            std::abort();
        nvs::NmeaFields fields;
        fields.Split(line);
        (void)nvs::NmeaSentence::ParseLatLon(fields[2], fields[3]);
        (void)nvs::NmeaSentence::CheckChecksum(line);
    };
    for (size_t at = 0; at < length; at += piece) {
        framer.Feed(bytes + at, length - at < piece ? length - at : piece, onLine);
        if (framer.Pending().size() > nvs::NmeaLineFramer::kMaxPending) std::abort();
    }
    // The whole input as one line too, as the decoder would see a line without any cutting.
    (void)nvs::NmeaDecoder::Decode(std::string_view(bytes, length));
    return 0;
}
