#pragma once
// TNorvikCanvas: the map control. A thin QWidget around the canvas model (which holds every
// operation the main window calls) and the renderer (which paints the cached picture and the
// overlays). Repaints are asynchronous (update()); the interactive phase's 220 ms timer and
// the cursor shapes live here.
#include <QTimer>
#include <QWidget>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/DxfImporter.h"
#include "canvas/SatelliteTileProvider.h"

class TNorvikCanvas : public QWidget, public nvs::CanvasModel {
    Q_OBJECT
public:
    explicit TNorvikCanvas(QWidget* parent = nullptr);
    ~TNorvikCanvas() override;

    nvs::CanvasRenderer& Renderer() { return renderer_; }
    // What of a new picture one repaint draws on the GUI thread at most (the helper threads
    // draw the rest meanwhile, when they get a processor).
    static constexpr std::chrono::milliseconds PictureSlice{15};
    // Satellite imagery beneath the grid and shapes; null for none. Not owned.
    void SetTileProvider(nvs::CanvasTileProvider* provider);

    // Satellite imagery from the tile caches. The tiles (and their fetch workers) are made
    // the first time imagery is switched on.
    void SetShowSatelliteImage(bool show);
    bool GetShowSatelliteImage() const { return showSatelliteImage_; }
    // Empties the tiles' memory cache (the disk cache stays) and redraws.
    void ClearTileCache();
    // The imagery itself; null until imagery was first switched on.
    nvs::SatelliteTileProvider* SatelliteImagery() { return satellite_.get(); }
    // Grid -> WGS-84 for placing tiles; kept across the imagery being made later.
    void SetGridToLatLon(std::function<nvs::LatLon(double, double)> convert);
    // WGS-84 -> grid, the same datum and projection, for placing each tile corner; false when
    // a point cannot be converted.
    using LatLonToGrid = std::function<bool(const nvs::LatLon&, double&, double&)>;
    void SetLatLonToGrid(LatLonToGrid convert);

    // Map files. Each reads or writes the whole file before touching the map, and reports
    // failure by a false result (the DXF importer also shows why).
    bool SaveDrawing(const std::string& fileName, bool selectedOnly);
    bool LoadDrawing(const std::string& fileName, bool merge);
    bool ImportDXF(const std::string& fileName);
    bool LoadDXF(const std::string& fileName) { return ImportDXF(fileName); }
    bool ExportDXF(const std::string& fileName) const;
    bool LoadXyzGrid(const std::string& fileName, int layerId, double zMin, double zMax);
    int GetDxfLayerId() const { return dxf_.GetDxfLayerId(); }
    nvs::DxfImporter& Dxf() { return dxf_; }

    void Invalidate() override;
    void Repaint() override;

    // Whether the client point lies in the GNSS status box as it is drawn now, edges
    // included; false while there is no box.
    bool StatusBoxContains(int x, int y) const;
    // The band across the map in which the status box is drawn, whatever its text, in client
    // coordinates.
    QRect StatusBoxRow() const;
    // The depth and speed box as drawn now, in client coordinates; null while it is not shown.
    QRect DepthOverlayBox() const;
    // The component's about box.
    void ShowAbout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void SetCursorShape(nvs::CanvasCursor cursor) override;
    bool RestartInteractiveTimer() override;
    void StopInteractiveTimer() override;

signals:
    void DoubleClicked(int x, int y);

private:
    nvs::CanvasRenderer renderer_;
    QTimer interactiveTimer_;
    nvs::DxfImporter dxf_;
    bool showSatelliteImage_ = false;
    int wheelAngle_ = 0;  // wheel turn gathered towards the next notch, eighths of a degree
    std::unique_ptr<nvs::SatelliteTileProvider> satellite_;
    std::function<nvs::LatLon(double, double)> gridToLatLon_;
    LatLonToGrid latLonToGrid_;
};
