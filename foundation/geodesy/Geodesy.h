#pragma once
// The geodesy routines the windows call: datum shift and Transverse Mercator on texts,
// Lambert conformal conic on numbers. The numeric cores they wrap (Ellipsoid, HelmertShift,
// DatumShift, TransverseMercator) are in namespace nvs::geodesy.
#include "foundation/geodesy/DatumText.h"
#include "foundation/geodesy/GridText.h"
#include "foundation/geodesy/LambertConformalConic.h"
