// The RTCM 3 frame scanner (block and stream) and the caster-answer and source-table
// readers over arbitrary bytes: never a crash, and the stream scanner finds the same
// frames, in the same order, as a scan of the whole input.
#include "gnss/EcefToGeodetic.h"
#include "gnss/NtripProtocol.h"
#include "gnss/RtcmFrameScanner.h"
#include "gnss/RtcmMessages.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> whole;
    auto counts = nvs::RtcmFrameScanner::ScanBlock(data, size, [&](const nvs::RtcmFrame& f) {
        if (f.size != static_cast<size_t>(f.payloadLength) + 6 || f.payloadLength > 1023) abort();
        // The scanner's running CRC agrees with the CRC computed over the frame itself.
        const uint8_t* parity = f.bytes + f.payloadLength + 3;
        if (nvs::Crc24q(f.bytes, static_cast<size_t>(f.payloadLength) + 3) !=
            ((static_cast<uint32_t>(parity[0]) << 16) | (static_cast<uint32_t>(parity[1]) << 8) | parity[2]))
            abort();
        whole.emplace_back(reinterpret_cast<const char*>(f.bytes), f.size);
        if (auto p = nvs::DecodeStationPosition(f.Payload(), f.payloadLength)) {
            auto g = nvs::EcefToGeodetic(p->x, p->y, p->z);
            (void)g;
        }
        (void)nvs::RtcmMessageName(f.messageNumber);
    });
    if (counts.frames != whole.size()) abort();

    // Feed the same bytes in pieces whose sizes come from the data itself.
    nvs::RtcmFrameScanner scanner;
    std::vector<std::string> streamed;
    size_t at = 0, step = size ? (data[0] % 97) + 1 : 1;
    while (at < size) {
        size_t n = std::min(step, size - at);
        scanner.Feed(data + at, n, [&](const nvs::RtcmFrame& f) {
            streamed.emplace_back(reinterpret_cast<const char*>(f.bytes), f.size);
        });
        at += n;
        step = (step * 7 + 3) % 300 + 1;
    }
    if (streamed.size() > whole.size()) abort();
    for (size_t i = 0; i < streamed.size(); ++i)
        if (streamed[i] != whole[i]) abort();
    if (scanner.PendingBytes() > nvs::RtcmFrameScanner::kMaxFrameSize) abort();

    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto entries = nvs::ParseSourceTable(text);
    for (auto& e : entries)
        if (e.name.find(';') != std::string::npos) abort();
    nvs::SourceTableCollector table;
    table.Append(text.data(), text.size());
    nvs::NtripResponseReader reader("MNT");
    auto answer = reader.Feed(text.data(), text.size());
    if (answer.kind == nvs::NtripAnswer::Kind::NeedMore) (void)reader.Finish();
    return 0;
}
