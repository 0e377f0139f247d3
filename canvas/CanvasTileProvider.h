#pragma once
// The satellite background under the map. The canvas calls the provider while it redraws
// its cached picture, after the background fill and before the grid and the shapes, with the
// map's rotation already applied to the painter; a null provider means no imagery. A
// provider draws only what it already holds and must not block (fetching happens elsewhere;
// when a tile arrives it asks the canvas for a rebuild with Redraw()).
#include <QPainter>

namespace nvs {

class CanvasModel;

class CanvasTileProvider {
public:
    virtual ~CanvasTileProvider() = default;
    // width, height: the picture in pixels; the model gives the world window.
    virtual void DrawTiles(QPainter& painter, const CanvasModel& view, int width, int height) = 0;
};

}  // namespace nvs
