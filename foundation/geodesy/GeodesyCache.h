#pragma once
// The map timer and the tile painter pass the same parameter texts on every call. Reading
// and validating them once per distinct text (per thread) keeps the per-point cost to the
// point itself; the results are the same as reading them every time.
#include <string_view>

#include "foundation/geodesy/DatumShift.h"
#include "foundation/geodesy/TransverseMercator.h"

namespace nvs::geodesy {

// The shift for a datum parameter text; nullptr when the text is not usable. The pointer
// stays valid until the next call on the same thread.
const DatumShift* CachedDatumShift(std::string_view datumParameters);

// Which numbers of the ellipsoid text hold a and f: the forward projection skips the first
// two fields as words (of at most 20 characters) and reads the third and fourth numbers, the
// inverse projection reads the first two.
enum class EllipsoidFields { ThirdAndFourth, FirstAndSecond };

// The projection for a five-number parameter text (central meridian, origin latitude, scale,
// false easting, false northing) and an ellipsoid text; nullptr when either is not usable.
// Valid until the next call with the same `fields` on the same thread.
const TransverseMercator* CachedProjection(std::string_view tmParameters,
                                           std::string_view ellipsoidText,
                                           EllipsoidFields fields);

}  // namespace nvs::geodesy
