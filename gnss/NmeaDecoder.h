#pragma once
// Decides what one received line is and decodes the sentences the receiver uses.
//
// Only lines starting with '$' are sentences. The line is cut before its first '*'; a body
// shorter than 6 characters is ignored. The tag (characters 4 to 6) is compared exactly, whatever
// the talker: GPGGA, GNGGA and GLGGA are all GGA. GGA, RMC and VTG are decoded; every other tag
// (ZDA, GSA, HDT, ...) is only reported as Other. A sentence whose checksum does not match is
// reported as BadChecksum and never decoded: a corrupted digit would be a wrong position.
#include <string_view>

#include "gnss/GgaSentence.h"
#include "gnss/NmeaSentence.h"
#include "gnss/RmcSentence.h"
#include "gnss/VtgSentence.h"

namespace nvs {

struct NmeaDecoded {
    enum class Kind {
        NotSentence,  // no leading '$', or too short to carry a tag
        BadChecksum,
        Other,        // a tag this receiver does not use
        Rejected,     // GGA/RMC/VTG with too few fields
        Gga,
        Rmc,
        Vtg,
    };
    Kind kind = Kind::NotSentence;
    GgaSentence gga;
    RmcSentence rmc;
    VtgSentence vtg;
};

class NmeaDecoder {
public:
    static NmeaDecoded Decode(std::string_view line);
};

}  // namespace nvs
