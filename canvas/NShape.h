#pragma once
// TNShape: the abstract shape of the map canvas. Coordinates are world (grid) coordinates in
// metres, X (easting) to the right and Y (northing) upwards; pixels grow right and down.
// Every kind keeps its world bounding box (MinX..MaxY) up to date after construction, Move,
// Scale and Rotate. Nothing here throws or reports: out-of-range input does nothing.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "canvas/NPainter.h"
#include "canvas/ShapeLook.h"
#include "canvas/ShortText.h"

namespace nvs {

// Type codes, also reported to the canvas's users.
enum TNShapeType : int {
    ShapeRectangle = 1,
    ShapeRoundRectangle = 2,
    ShapeLine = 3,
    ShapePolyline = 5,
    ShapePolygon = 6,
    ShapeSpline = 8,
    ShapeArc3P = 10,
    ShapeText = 11,
    ShapePoint = 17,
    ShapeCircle = 19,
    ShapeEllipse = 20,
};

inline constexpr TColor SelectedColor = 255;  // selected shapes are drawn pure red

// Converts a double to int with the value first clamped to +-1e9 (NaN gives 0).
inline int ClampToInt(double v) {
    if (!(v == v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int>(v);
}

// std::floor without the library call: the map converts millions of track points to pixels
// per picture. Exact wherever a double holds an integer exactly; beyond that (and for NaN
// and infinities) it is std::floor itself.
inline double FloorExact(double v) {
    if (v > -4.5e15 && v < 4.5e15) {
        const double t = static_cast<double>(static_cast<long long>(v));
        return t > v ? t - 1.0 : t;
    }
    return std::floor(v);
}

// World window and pixel size of one Draw; converts world points to pixels.
// px = floor((x - left) * sx + 0.5), py = floor((top - y) * sy + 0.5), clamped to a range
// an int holds (a huge double cast to int is undefined behaviour).
struct TNPixelMap {
    double left = 0, top = 0, sx = 1, sy = 1;
    bool valid = false;  // false for a window or pixel size of zero: nothing is drawn

    TNPixelMap(double l, double right, double t, double bottom, int width, int height) : left(l), top(t) {
        const double w = right - l, h = t - bottom;
        valid = w != 0 && h != 0 && width > 0 && height > 0 && std::isfinite(w) && std::isfinite(h);
        if (valid) {
            sx = width / w;
            sy = height / h;
            valid = std::isfinite(sx) && std::isfinite(sy);
        }
    }
    int Px(double x) const { return ClampToInt(FloorExact((x - left) * sx + 0.5)); }
    int Py(double y) const { return ClampToInt(FloorExact((top - y) * sy + 0.5)); }
    TNPixel At(double x, double y) const { return {Px(x), Py(y)}; }
};

// Distance from (px, py) to the segment (x1, y1)-(x2, y2); for a zero-length segment the
// distance to (x1, y1).
double PointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2);

// A map holds millions of shapes: a shape keeps its number, layer, box and flags, and how
// it looks in a record it shares with the shapes that look alike (ShapeLook). Change how a
// shape looks through its setters only; they find or make the record with the new values.
class TNShape {
public:
    int ShapeNumber = 0;
    int LayerId = 0;

private:
    // Declared here, not with the other private fields, so that nothing is padded.
    SharedLook look_;

public:
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    std::uint8_t ShapeType = 0;  // a TNShapeType
    bool Selected = false;
    bool Visible = true;

    TColor PenColor() const { return look_->PenColor; }
    int PenWidth() const { return look_->PenWidth; }
    int PenStyle() const { return look_->PenStyle; }
    TColor BrushColor() const { return look_->BrushColor; }
    std::uint8_t BrushStyle() const { return look_->BrushStyle; }  // 0 solid, 1 clear
    int UserData() const { return look_->UserData; }
    int UserValue() const { return look_->UserValue; }
    const ShortText& UserText() const { return look_->UserText; }
    // A text's tag is the text it was made with until a tag is set.
    std::string_view Tag() const;

    void SetPenColor(TColor v) { if (v != look_->PenColor) EditLook([v](ShapeLook& l) { l.PenColor = v; }); }
    void SetPenWidth(int v) { if (v != look_->PenWidth) EditLook([v](ShapeLook& l) { l.PenWidth = v; }); }
    void SetPenStyle(int v) { if (v != look_->PenStyle) EditLook([v](ShapeLook& l) { l.PenStyle = v; }); }
    void SetBrushColor(TColor v) { if (v != look_->BrushColor) EditLook([v](ShapeLook& l) { l.BrushColor = v; }); }
    void SetBrushStyle(std::uint8_t v) { if (v != look_->BrushStyle) EditLook([v](ShapeLook& l) { l.BrushStyle = v; }); }
    void SetUserData(int v) { if (v != look_->UserData) EditLook([v](ShapeLook& l) { l.UserData = v; }); }
    void SetUserValue(int v) { if (v != look_->UserValue) EditLook([v](ShapeLook& l) { l.UserValue = v; }); }
    void SetUserText(std::string_view v) { if (look_->UserText != v) EditLook([v](ShapeLook& l) { l.UserText = v; }); }
    void SetTag(std::string_view v);

    // Every look value at once.
    const ShapeLook& Look() const { return *look_; }
    const SharedLook& LookRecord() const { return look_; }
    void SetLook(const ShapeLook& look) { look_ = SharedLook::Of(look); }
    // Takes another shape's record as it is (shapes made in bulk to look alike).
    void ShareLook(const SharedLook& record) { look_ = record; }
    // Puts a record in the shape's hands without a hold and returns the one it had, also
    // without: for a picture that gives the shape its own record back (see SharedLook::Raw).
    SharedLook::Raw SwapLookRaw(SharedLook::Raw with) {
        const SharedLook::Raw had = look_.Peek();
        look_.r_ = static_cast<SharedLook::Record*>(const_cast<void*>(with.p));
        return had;
    }

    virtual ~TNShape() = default;
    TNShape() = default;
    TNShape(const TNShape&) = default;
    TNShape& operator=(const TNShape&) = delete;

    virtual void Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                      int width, int height) = 0;
    virtual bool HitTest(double x, double y, double tolerance) const = 0;
    virtual void UpdateBounds() = 0;
    virtual void Move(double dx, double dy) = 0;
    virtual void Scale(double sx, double sy, double cx, double cy) = 0;
    virtual void Rotate(double degrees, double cx, double cy) = 0;
    // A deep copy (same number, layer and fields).
    virtual std::unique_ptr<TNShape> Clone() const = 0;

    // Pen colour used when drawing: red while selected.
    TColor ShapeColor() const { return Selected ? SelectedColor : look_->PenColor; }

protected:
    template <class Change>
    void EditLook(const Change& change) {
        ShapeLook l = *look_;
        change(l);
        look_ = SharedLook::Of(l);
    }
    // Set while a text's tag is its own text (see Tag).
    bool tagIsText_ = false;

private:
    friend class ShapeStore;
    // The store's drawing-order key.
    std::int32_t storeKey_ = 0;
};

// Rotates (x, y) about (cx, cy) counter-clockwise by the angle whose cosine and sine are given.
inline void RotatePoint(double& x, double& y, double c, double s, double cx, double cy) {
    const double dx = x - cx, dy = y - cy;
    x = cx + c * dx - s * dy;
    y = cy + s * dx + c * dy;
}

}  // namespace nvs
