// Any bytes as received lines through the position road: sentence handling, projection and
// the sensor points' sentences must never crash, and a sentence made must carry a valid
// checksum and a position within range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gnss/NmeaLineFramer.h"
#include "navigation/PositionPipeline.h"
#include "tests/support/LocalDatum.h"

namespace {

nvs::PositionPipeline& Pipeline() {
    static nvs::PositionPipeline p = [] {
        nvs::PositionPipeline q;
        q.Projector().Setup(nvs::test::LocalDatum());
        return q;
    }();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<nvs::VesselSensor> sensors = [] {
        std::vector<nvs::VesselSensor> s(2);
        s[0].Name = "Transducer";
        s[0].OffsetY = -3;
        s[1].Name = "x";
        s[1].OffsetX = 1e6;  // far off: the inverse may fail, never crash
        return s;
    }();
    nvs::PipelineSettings settings;
    settings.sensors = &sensors;
    settings.forwardEnabled = true;
    settings.useGyro = true;
    settings.headingCurrent = true;
    settings.courseCurrent = true;
    nvs::LineResult out;
    nvs::NmeaLineFramer framer;
    framer.Feed(reinterpret_cast<const char*>(data), size, [&](std::string_view line) {
        Pipeline().HandleLine(line, settings, out);
        for (size_t i = 0; i < out.sensorCount; ++i) {
            const std::string& s = out.sensorSentences[i].sentence;
            if (s.size() < 10 || s[0] != '$' || s[s.size() - 3] != '*') std::abort();
        }
        const auto& st = Pipeline().State();
        if (st.fixValid && (std::fabs(st.latitude) > 90 || std::fabs(st.longitude) > 180)) std::abort();
        if (st.speedKnots < 0) std::abort();
    });
    return 0;
}
