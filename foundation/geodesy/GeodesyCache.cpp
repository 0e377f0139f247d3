/*
 * Keeps the last parsed datum shift and the last two projections per thread, keyed by the exact
 * parameter text. A call compares its text with the slot's copy, parses and validates only on a
 * difference, and returns a pointer into the slot. As the slots are thread_local, no locking is
 * needed, but a later miss replaces the object behind an earlier pointer.
 */
#include "foundation/geodesy/GeodesyCache.h"

#include <optional>
#include <string>

#include "foundation/geodesy/NumberScanner.h"

namespace nvs::geodesy {

namespace {

struct DatumEntry {
    bool filled = false;
    std::string text;
    std::optional<DatumShift> shift;
};

struct ProjectionEntry {
    bool filled = false;
    std::string tmText;
    std::string ellipsoidText;
    std::optional<TransverseMercator> projection;
};

std::optional<TransverseMercator> ReadProjection(std::string_view tmText,
                                                 std::string_view ellipsoidText,
                                                 EllipsoidFields fields) {
    double t[5];
    NumberScanner tmScanner(tmText);
    if (tmScanner.Read(t, 5) != 5) return std::nullopt;
    NumberScanner ellipsoidScanner(ellipsoidText);
    // For "a1 f1 a2 f2" the two skips drop a1 and f1, so the read below yields a2 and f2.
    if (fields == EllipsoidFields::ThirdAndFourth &&
        (!ellipsoidScanner.SkipWord(20) || !ellipsoidScanner.SkipWord(20)))
        return std::nullopt;
    double af[2];
    if (ellipsoidScanner.Read(af, 2) != 2) return std::nullopt;
    const TmProjectionParameters p{t[0], t[1], t[2], t[3], t[4]};
    if (!TransverseMercator::Valid(af[0], af[1], p)) return std::nullopt;
    return TransverseMercator(af[0], af[1], p);
}

}  // namespace

const DatumShift* CachedDatumShift(std::string_view datumParameters) {
    thread_local DatumEntry entry;
    if (!entry.filled || entry.text != datumParameters) {
        entry.text.assign(datumParameters);
        // A text that cannot be used is remembered as an empty optional, so repeating it costs a
        // comparison and not another parse.
        entry.shift = DatumShift::FromText(datumParameters);
        entry.filled = true;
    }
    return entry.shift ? &*entry.shift : nullptr;
}

const TransverseMercator* CachedProjection(std::string_view tmParameters,
                                           std::string_view ellipsoidText,
                                           EllipsoidFields fields) {
    thread_local ProjectionEntry entries[2];
    // One slot for each field choice lets forward and inverse calls alternate without evicting
    // each other. It also means that the key need not include `fields`.
    ProjectionEntry& entry = entries[fields == EllipsoidFields::ThirdAndFourth ? 0 : 1];
    if (!entry.filled || entry.tmText != tmParameters || entry.ellipsoidText != ellipsoidText) {
        entry.tmText.assign(tmParameters);
        entry.ellipsoidText.assign(ellipsoidText);
        entry.projection = ReadProjection(tmParameters, ellipsoidText, fields);
        entry.filled = true;
    }
    return entry.projection ? &*entry.projection : nullptr;
}

}  // namespace nvs::geodesy
