#pragma once
// Convenience include: the shape base and all its kinds.
#include "canvas/NArc.h"
#include "canvas/NCircle.h"
#include "canvas/NEllipse.h"
#include "canvas/NLine.h"
#include "canvas/NPoint.h"
#include "canvas/NPolyline.h"
#include "canvas/NRectangle.h"
#include "canvas/NShape.h"
#include "canvas/NText.h"
