/*
 * Holds the drawing's layers, text styles, shapes and selection, and decides how much must be
 * redrawn after a change. An edit finds its shape by number in store_, changes it, reports moved
 * geometry to store_ and then goes through Touched, Appended or MarkDirty. MarkDirty has the kept
 * picture rebuilt, while Invalidate alone only repaints, which is enough for layers marked Live. A
 * selected shape is known twice, by its own Selected flag and by its number in selection_.
 * uniformColor_ and uniformWidth_ remember the layers whose shapes are known to share one colour
 * or width, so that setting it again walks nothing.
 */
#include "canvas/CanvasModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace nvs {

namespace {

// Takes an unsigned byte, so that bytes from 0x80 up, as in UTF-8 text, are not seen as negative
// and trimmed away as control characters.
bool IsSpaceOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpaceOrControl(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && IsSpaceOrControl(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Changes only the ASCII letters and does not depend on the locale; bytes of other characters pass
// through as they are.
std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// An integer in the whole text, else the default (as a strict text-to-int conversion).
int StrToIntDef(const std::string& s, int def) {
    if (s.empty()) return def;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The range is tested before the cast because long may be wider than int. "12" gives 12;
    // "12pt" gives the default, since reading stops at the p.
    if (end == s.c_str() || *end != '\0' || v < -2147483647L || v > 2147483647L) return def;
    // strtol skips leading blanks by itself, so " 12" gets this far and is sent to the default
    // here.
    if (std::isspace(static_cast<unsigned char>(s[0]))) return def;
    return static_cast<int>(v);
}

// Whether the whole (trimmed) text is a floating-point number with '.' as the separator.
bool IsNumberText(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0') return false;
    // strtod also takes "inf", "nan" and hexadecimal forms, which are not numbers here.
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    return true;
}

// The lowest byte gets the weight of red, the third that of blue. The weights add up to 1000, so
// the result runs from 0 for black to 255000 for white, the scale of the limits in ContrastColor.
int Luma(TColor c) { return 299 * static_cast<int>(c & 0xFF) + 587 * static_cast<int>((c >> 8) & 0xFF) + 114 * static_cast<int>((c >> 16) & 0xFF); }

}  // namespace

CanvasModel::CanvasModel() : owner_(std::this_thread::get_id()) {
    // Style 0 exists from the start, so a text added with style index 0 finds a style before
    // AddTextStyle was ever called.
    textStyles_.push_back(TNTextStyle{});
    AddLayer("Default");
    Dirty = true;
}

CanvasModel::~CanvasModel() = default;

// ---------------------------------------------------------------- repaint convention

void CanvasModel::MarkDirty() {
    Dirty = true;
    // The rebuild draws the waiting shapes along with the rest; left in the list they would be
    // drawn onto the new picture once more.
    pendingTail_.clear();
    Invalidate();
}

void CanvasModel::Redraw() { MarkDirty(); }

// A null shape, or one whose layer is not found, counts as part of the kept picture and so costs a
// rebuild rather than leaving a stale image.
void CanvasModel::Touched(const TNShape* shape) {
    const TNLayer* layer = shape ? LayerById(shape->LayerId) : nullptr;
    if (layer && layer->Live)
        Invalidate();
    else
        MarkDirty();
}

void CanvasModel::Appended(TNShape* shape) {
    const TNLayer* layer = LayerById(shape->LayerId);
    // Shapes of a live layer are not part of the kept picture, so they must not go into the tail
    // that is drawn onto it.
    if (layer && layer->Live) {
        Invalidate();
        return;
    }
    // A shape added on top of an up-to-date picture can be drawn onto it as it stands; a
    // grid painted over the shapes would then be covered, so that case rebuilds.
    const bool gridOver = ShowGrid && GridOrder == 1;
    if (!Dirty && !gridOver && pendingTail_.size() < 65536) {
        // One repaint draws the whole tail; its first shape asks for it (a million
        // soundings would otherwise ask the window a million times).
        const bool first = pendingTail_.empty();
        pendingTail_.push_back(shape->ShapeNumber);
        if (first) Invalidate();
    } else {
        // Reached also when 65536 shapes are already waiting. Once Dirty is set, further shapes
        // come here until the picture is built again, and the tail stays empty meanwhile.
        MarkDirty();
    }
}

void CanvasModel::SetControlSize(int width, int height) {
    width_ = width;
    height_ = height;
    // Needs the new width_ and height_, as the view is fitted to their ratio.
    FitViewToControl();
    MarkDirty();
}

// Whether a map unit takes as many pixels across as down. A control without a size, or a view that
// is empty, inverted or NaN, also answers true, so that FitViewToControl leaves it alone and never
// divides by zero.
bool CanvasModel::ViewHasOneScale() const {
    const double w = ViewRight - ViewLeft, h = ViewTop - ViewBottom;
    if (width_ <= 0 || height_ <= 0 || !(w > 0) || !(h > 0)) return true;
    const double a = static_cast<double>(width_) / height_;
    // The tolerance is relative to the ratio; without it the rounding of a view just fitted could
    // make it count as unfitted again.
    return std::fabs(w / h - a) <= 1e-9 * a;
}

// Answers whether the view was changed. With a control of 200 x 100 (ratio 2) and a view of 100 x
// 100 units, w / h is 1, so the width grows about its centre: 0 to 100 becomes -50 to 150, and the
// height stays.
bool CanvasModel::FitViewToControl() {
    if (ViewHasOneScale()) return false;
    // The window asked for stays whole in sight; the other axis grows.
    const double a = static_cast<double>(width_) / height_;
    const double w = ViewRight - ViewLeft, h = ViewTop - ViewBottom;
    if (w / h > a) {
        const double cy = (ViewTop + ViewBottom) / 2;
        ViewBottom = cy - w / a / 2;
        ViewTop = cy + w / a / 2;
    } else {
        const double cx = (ViewLeft + ViewRight) / 2;
        ViewLeft = cx - h * a / 2;
        ViewRight = cx + h * a / 2;
    }
    return true;
}

// ---------------------------------------------------------------- layers

int CanvasModel::FindLayer(const std::string& name) const {
    for (const TNLayer& l : layers_)
        if (l.Name == name) return l.Id;
    return -1;
}

// Names are the key: a known name gives back its existing id and adds nothing. Either way the
// layer becomes the current one, which callers that only want the id must allow for.
int CanvasModel::AddLayer(const std::string& name) {
    int id = FindLayer(name);
    if (id < 0) {
        id = nextLayerId_++;
        TNLayer layer;
        layer.Id = id;
        layer.Name = name;
        // The prefix "~~" makes a new layer live from the start, so its shapes never cause a
        // rebuild of the kept picture when added or changed.
        layer.Live = name.rfind("~~", 0) == 0;
        layers_.push_back(layer);
    }
    CurrentLayer = id;
    return id;
}

// The pointer leads into layers_, so look it up again after AddLayer, RemoveEmptyLayer or
// ResetDrawing instead of keeping it.
TNLayer* CanvasModel::LayerById(int id) {
    for (TNLayer& l : layers_)
        if (l.Id == id) return &l;
    return nullptr;
}

const TNLayer* CanvasModel::LayerById(int id) const {
    for (const TNLayer& l : layers_)
        if (l.Id == id) return &l;
    return nullptr;
}

// A change of a layer's record: live layers need only a repaint.
#define LAYER_REPAINT(l) \
    do {                 \
        if ((l)->Live)   \
            Invalidate(); \
        else             \
            MarkDirty(); \
    } while (0)

// An unknown layer id is no error in these accessors: a getter answers a default, such as tag 0,
// pen width 1 or a white brush, and a setter does nothing.
int CanvasModel::GetLayerTag(int id) const { auto l = LayerById(id); return l ? l->Tag : 0; }
void CanvasModel::SetLayerTag(int id, int tag) { if (auto l = LayerById(id)) { l->Tag = tag; LAYER_REPAINT(l); } }
TColor CanvasModel::GetLayerColor(int id) const { auto l = LayerById(id); return l ? l->Color : 0; }
int CanvasModel::GetLayerPenWidth(int id) const { auto l = LayerById(id); return l ? l->PenWidth : 1; }
int CanvasModel::GetLayerPenStyle(int id) const { auto l = LayerById(id); return l ? l->PenStyle : 0; }
void CanvasModel::SetLayerPenStyle(int id, int style) { if (auto l = LayerById(id)) { l->PenStyle = style; LAYER_REPAINT(l); } }
TColor CanvasModel::GetLayerBrushColor(int id) const { auto l = LayerById(id); return l ? l->BrushColor : 0xFFFFFF; }
void CanvasModel::SetLayerBrushColor(int id, TColor c) { if (auto l = LayerById(id)) { l->BrushColor = c; LAYER_REPAINT(l); } }
TColor CanvasModel::GetLayerBackColor(int id) const { auto l = LayerById(id); return l ? l->BackColor : 0xFFFFFF; }
void CanvasModel::SetLayerBackColor(int id, TColor c) { if (auto l = LayerById(id)) { l->BackColor = c; LAYER_REPAINT(l); } }
std::uint8_t CanvasModel::GetLayerBrushStyle(int id) const { auto l = LayerById(id); return l ? l->BrushStyle : 1; }
void CanvasModel::SetLayerBrushStyle(int id, std::uint8_t s) { if (auto l = LayerById(id)) { l->BrushStyle = s; LAYER_REPAINT(l); } }
int CanvasModel::GetLayerUserData(int id) const { auto l = LayerById(id); return l ? l->UserData : 0; }
void CanvasModel::SetLayerUserData(int id, int d) { if (auto l = LayerById(id)) { l->UserData = d; LAYER_REPAINT(l); } }
bool CanvasModel::GetLayerVisible(int id) const { auto l = LayerById(id); return l ? l->Visible : false; }
void CanvasModel::SetLayerVisible(int id, bool v) { if (auto l = LayerById(id)) { l->Visible = v; LAYER_REPAINT(l); } }
bool CanvasModel::GetLayerLocked(int id) const { auto l = LayerById(id); return l ? l->Locked : false; }
// Stores the flag only and asks for no repaint, unlike the setters around it.
void CanvasModel::SetLayerLocked(int id, bool v) { if (auto l = LayerById(id)) { l->Locked = v; } }
bool CanvasModel::GetLayerKeepsColour(int id) const { auto l = LayerById(id); return l ? l->KeepsColour : false; }
void CanvasModel::SetLayerKeepsColour(int id, bool keeps) {
    if (auto l = LayerById(id)) {
        if (l->KeepsColour != keeps) {
            l->KeepsColour = keeps;
            LAYER_REPAINT(l);
        }
    }
}
bool CanvasModel::GetLayerLive(int id) const { auto l = LayerById(id); return l ? l->Live : false; }
void CanvasModel::SetLayerLive(int id, bool v) {
    if (auto l = LayerById(id)) {
        if (l->Live != v) {
            l->Live = v;
            // A rebuild in both directions: the layer's shapes must leave the kept picture or
            // enter it. LAYER_REPAINT would not do, since it reads the new flag and would only
            // repaint a layer that has just become live, leaving its old image in the picture.
            MarkDirty();
        }
    }
}

// Sets the colour in the layer's record and in every shape on the layer, so colours given to
// single shapes are overwritten.
void CanvasModel::SetLayerColor(int id, TColor color) {
    TNLayer* l = LayerById(id);
    if (!l) return;
    l->Color = color;
    // The main window restyles the track layers on every fix with an unchanged colour;
    // when every shape of the layer is known to have it already, nothing is walked.
    auto known = uniformColor_.find(id);
    if (known != uniformColor_.end() && known->second == color) {
        Invalidate();
        return;
    }
    bool changed = false;
    for (TNShape* s : store_.LayerShapes(id)) {
        if (s->PenColor() != color) {
            s->SetPenColor(color);
            changed = true;
        }
    }
    // Holds for an empty layer too, because shapes added later take the layer's colour. NoteStyle
    // drops the entry when a shape of another colour arrives.
    uniformColor_[id] = color;
    if (changed) LAYER_REPAINT(l); else Invalidate();
}

void CanvasModel::SetLayerPenWidth(int id, int width) {
    TNLayer* l = LayerById(id);
    if (!l) return;
    l->PenWidth = width;
    auto known = uniformWidth_.find(id);
    if (known != uniformWidth_.end() && known->second == width) {
        Invalidate();
        return;
    }
    bool changed = false;
    for (TNShape* s : store_.LayerShapes(id)) {
        if (s->PenWidth() != width) {
            s->SetPenWidth(width);
            // The width is reported as geometry because a wide pen makes a shape reach further:
            // HitTestAt widens its tolerance with it, and the store has to offer the shape as a
            // candidate that far out.
            store_.GeometryChanged(s);
            changed = true;
        }
    }
    uniformWidth_[id] = width;
    if (changed) LAYER_REPAINT(l); else Invalidate();
}

// Dropping the entries is the cautious choice whenever a shape's pen may have changed: the next
// SetLayerColor or SetLayerPenWidth then walks the layer once and records it again.
void CanvasModel::ForgetUniformStyle(int layerId) {
    uniformColor_.erase(layerId);
    uniformWidth_.erase(layerId);
}

// Shape numbers start again at 1 and layer ids at 0, which "Default" gets, so numbers and ids kept
// by a caller from before may now mean something else. The text styles stay.
void CanvasModel::ResetDrawing() {
    CancelDrawing();
    store_.Clear();
    selection_.clear();
    nextShapeNumber_ = 1;
    uniformColor_.clear();
    uniformWidth_.clear();
    layers_.clear();
    nextLayerId_ = 0;
    AddLayer("Default");
    MarkDirty();
}

// ---------------------------------------------------------------- text styles, colours

int CanvasModel::AddTextStyle(const std::string& styleText) {
    TNTextStyle st;
    st.FontName = styleText;
    st.Size = 10;
    const size_t c1 = styleText.find(',');
    if (c1 != std::string::npos) {
        st.FontName = styleText.substr(0, c1);
        const std::string rest = styleText.substr(c1 + 1);
        const size_t c2 = rest.find(',');
        if (c2 == std::string::npos) {
            st.Size = StrToIntDef(rest, 10);
        } else {
            st.Size = StrToIntDef(rest.substr(0, c2), 10);
            const std::string flags = UpperAscii(rest.substr(c2 + 1));
            st.Bold = flags.find('B') != std::string::npos;
            st.Italic = flags.find('I') != std::string::npos;
        }
    }
    if (UpperAscii(st.FontName) == "TXT") st.FontName = "Arial";
    // Each call adds a style, even for a text given before, so the indexes handed out earlier keep
    // their meaning.
    textStyles_.push_back(st);
    CurrentTextStyle = static_cast<short>(textStyles_.size() - 1);
    return static_cast<int>(textStyles_.size() - 1);
}

void CanvasModel::ResetTextAlignment() {
    DefaultTextHAlign = 0;
    DefaultTextVAlign = 0;
}

void CanvasModel::SetBackgroundColor(TColor color) {
    // The early return spares a rebuild of the whole picture when the colour is set again
    // unchanged.
    if (color == BackgroundColor) return;
    BackgroundColor = color;
    MarkDirty();
    Repaint();
}

TColor CanvasModel::ContrastColor(TColor color) const {
    const int lc = Luma(color), lb = Luma(BackgroundColor);
    // Both dark gives white and both light gives black. Otherwise the colour stays if its three
    // channels differ from the background by at least 60 in total. Colour 0x828282 on background
    // 0x808080 differs by 6; the background's luma is 128000, under 129000, so the answer is
    // white.
    if (lc < 50000 && lb < 50000) return 0xFFFFFF;
    if (lc > 200999 && lb > 200999) return 0;
    int diff = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        diff += std::abs(static_cast<int>((color >> shift) & 0xFF) - static_cast<int>((BackgroundColor >> shift) & 0xFF));
    if (diff >= 60) return color;
    return lb < 129000 ? 0xFFFFFF : 0;
}

// ---------------------------------------------------------------- adding shapes

int CanvasModel::ValidLayerOrDefault(int layerId) {
    // The fallback goes through AddLayer, so an unknown id creates "Default" if it is gone and
    // also makes it the current layer.
    if (LayerById(layerId)) return layerId;
    return AddLayer("Default");
}

// Takes over the shape and gives it the pen colour and width of its layer, with the brush and the
// pen style only where the caller asks for them. Returns the new shape's number, or -1 when the
// store does not take it.
int CanvasModel::AddShape(std::unique_ptr<TNShape> shape, int layerId, bool brush, bool penStyle) {
    const int layer = ValidLayerOrDefault(layerId);
    // Looked up only after ValidLayerOrDefault, which may add a layer and so change layers_. It
    // cannot be null here, since that call returns the id of an existing layer.
    const TNLayer* l = LayerById(layer);
    shape->LayerId = layer;
    ShapeLook look = shape->Look();
    look.PenColor = l->Color;
    look.PenWidth = l->PenWidth;
    if (brush) {
        look.BrushColor = l->BrushColor;
        look.BrushStyle = l->BrushStyle;
    }
    if (penStyle) look.PenStyle = l->PenStyle;
    shape->SetLook(look);
    // The number is given before the store sees the shape; a shape that the store does not take
    // has used up its number all the same.
    shape->ShapeNumber = nextShapeNumber_++;
    // Must come before Append, as the unique_ptr is empty once it is moved, and after the look and
    // LayerId are set, since both are compared.
    NoteStyle(*shape);
    TNShape* raw = store_.Append(std::move(shape));
    if (!raw) return -1;
    Appended(raw);
    return raw->ShapeNumber;
}

// Keeps the uniform records true when a shape joins a layer or changes its pen. If a layer is
// recorded as all red and a blue shape comes in, the entry goes and the next SetLayerColor walks
// the shapes instead of returning early.
void CanvasModel::NoteStyle(const TNShape& s) {
    auto c = uniformColor_.find(s.LayerId);
    if (c != uniformColor_.end() && c->second != s.PenColor()) uniformColor_.erase(c);
    auto w = uniformWidth_.find(s.LayerId);
    if (w != uniformWidth_.end() && w->second != s.PenWidth()) uniformWidth_.erase(w);
}

// Of the adders that go through AddShape, circles, rectangles and polylines take the layer's
// brush, and only polylines its pen style as well.
int CanvasModel::AddLine(double x1, double y1, double x2, double y2, int layerId) {
    return AddShape(std::make_unique<TNLine>(x1, y1, x2, y2, layerId), layerId, false, false);
}

int CanvasModel::AddCircle(double cx, double cy, double radius, int layerId) {
    return AddShape(std::make_unique<TNCircle>(cx, cy, radius, layerId), layerId, true, false);
}

int CanvasModel::AddRectangle(double x1, double y1, double x2, double y2, int layerId) {
    return AddShape(std::make_unique<TNRectangle>(x1, y1, x2, y2, layerId, false, 0.0), layerId, true, false);
}

int CanvasModel::AddPoint(double x, double y, int layerId) {
    return AddShape(std::make_unique<TNPoint>(x, y, layerId), layerId, false, false);
}

int CanvasModel::AddEllipse(double x1, double y1, double x2, double y2, int layerId) {
    return AddShape(std::make_unique<TNEllipse>(x1, y1, x2, y2, layerId), layerId, false, false);
}

int CanvasModel::AddArc(double x1, double y1, double x2, double y2, double x3, double y3, int layerId) {
    return AddShape(std::make_unique<TNArc>(x1, y1, x2, y2, x3, y3, layerId), layerId, false, false);
}

// Builds the look itself instead of going through AddShape, which would also give the text the
// layer's pen width. The alignment comes from the two defaults that ResetTextAlignment puts back
// to 0.
int CanvasModel::AddText(int layerId, const std::string& text, double x, double y, int styleIndex) {
    auto t = std::make_unique<TNText>(x, y, text, styleIndex, layerId);
    ShapeLook look = t->Look();
    look.HAlign = TNText::Align(DefaultTextHAlign);
    look.VAlign = TNText::Align(DefaultTextVAlign);
    // An index outside the list is accepted: the text then keeps the font its constructor gave it.
    if (styleIndex >= 0 && styleIndex < static_cast<int>(textStyles_.size())) {
        const TNTextStyle& st = textStyles_[static_cast<size_t>(styleIndex)];
        look.FontName = st.FontName;
        look.FontSize = st.Size;
        look.Bold = st.Bold;
        look.Italic = st.Italic;
    }
    // Only the colour comes from the layer; the pen width stays 1.
    const int layer = ValidLayerOrDefault(layerId);
    t->LayerId = layer;
    look.PenColor = LayerById(layer)->Color;
    t->SetLook(look);
    t->ShapeNumber = nextShapeNumber_++;
    // On a layer recorded with width 3, a text of width 1 drops the record, so the next
    // SetLayerPenWidth walks the layer and widens the text too.
    NoteStyle(*t);
    TNShape* raw = store_.Append(std::move(t));
    if (!raw) return -1;
    Appended(raw);
    return raw->ShapeNumber;
}

int CanvasModel::AddPolyline(const std::vector<TNPoint2>& vertices, int layerId, std::uint8_t kind) {
    // Fewer than two vertices make no line; nothing is added and no number is used.
    if (vertices.size() < 2) return -1;
    auto p = std::make_unique<TNPolyline>(layerId, kind);
    p->Vertices.reserve(vertices.size());
    for (const TNPoint2& v : vertices) p->Vertices.push_back({v.x, v.y});
    // The bounds have to be right before AddShape hands the polyline to the store, which files
    // shapes by their box.
    p->UpdateBounds();
    return AddShape(std::move(p), layerId, true, true);
}

// Takes over a finished shape with its own look, unlike AddShape, which styles it from the layer.
// Its old number is replaced. A shape whose layer is unknown goes to "Default", and a null pointer
// gives -1.
int CanvasModel::TakeShape(std::unique_ptr<TNShape> shape) {
    if (!shape) return -1;
    if (!LayerById(shape->LayerId)) shape->LayerId = AddLayer("Default");
    shape->ShapeNumber = nextShapeNumber_++;
    NoteStyle(*shape);
    TNShape* raw = store_.Append(std::move(shape));
    if (!raw) return -1;
    Appended(raw);
    return raw->ShapeNumber;
}

// ---------------------------------------------------------------- removing shapes

void CanvasModel::RemoveFromSelection(int number) {
    // Removes every occurrence, because a number can be in the list more than once: SelectShape
    // adds it again when called twice with addToSelection.
    selection_.erase(std::remove(selection_.begin(), selection_.end(), number), selection_.end());
}

void CanvasModel::DeleteLayerShapes(int layerId) {
    // The id -1 means the whole map: all shapes go and numbering starts again at 1, but the layers
    // themselves stay, unlike in ResetDrawing.
    if (layerId == -1) {
        uniformColor_.clear();
        uniformWidth_.clear();
        store_.Clear();
        selection_.clear();
        nextShapeNumber_ = 1;
        MarkDirty();
        Repaint();
        return;
    }
    const TNLayer* l = LayerById(layerId);
    const bool live = l && l->Live;
    const int count = store_.LayerCount(layerId);
    // On a map of 1000 shapes a layer of 10 is removed singly (640 is below 1000), while one of 20
    // goes by the single walk (1280 is not). The product is taken in 64 bits, since a large count
    // times 64 would overflow an int.
    if (count > 0 && static_cast<long long>(count) * 64 < store_.Count()) {
        // A small layer near the top (the boat, emptied every fix): remove its shapes one
        // by one instead of walking the whole map.
        for (TNShape* s : store_.LayerShapes(layerId)) {
            // Copied first, because Remove hands back ownership of the shape and, with the result
            // unused, the shape is destroyed at once.
            const int number = s->ShapeNumber;
            if (s->Selected) RemoveFromSelection(number);
            store_.Remove(number);
        }
    } else if (count > 0) {
        store_.RemoveIf([layerId](const TNShape& s) { return s.LayerId == layerId; },
                        [this](const TNShape& s) {
                            if (s.Selected) RemoveFromSelection(s.ShapeNumber);
                        });
    }
    // Emptying the boat's live layer every fix must not rebuild the map picture.
    if (live) {
        Invalidate();
    } else {
        MarkDirty();
        Repaint();
    }
}

// The range is half open: 5 and 8 remove the numbers 5, 6 and 7. An empty range or an empty layer
// returns before the walk over the map and without a redraw.
void CanvasModel::DeleteLayerShapesNumbered(int layerId, int firstNumber, int endNumber) {
    if (store_.LayerCount(layerId) == 0 || firstNumber >= endNumber) return;
    store_.RemoveIf(
        [=](const TNShape& s) { return s.LayerId == layerId && s.ShapeNumber >= firstNumber && s.ShapeNumber < endNumber; },
        [this](const TNShape& s) {
            if (s.Selected) RemoveFromSelection(s.ShapeNumber);
        });
    MarkDirty();
    Repaint();
}

// Ownership passes to the caller, while the layer's record stays. The shapes keep their numbers
// and Selected flags; only the entries in selection_ go, and PutBackShapes makes them again from
// the flags.
std::vector<std::unique_ptr<TNShape>> CanvasModel::TakeLayerShapes(int layerId) {
    std::vector<std::unique_ptr<TNShape>> taken = store_.TakeLayer(layerId);
    if (taken.empty()) return taken;
    for (const auto& s : taken)
        if (s->Selected) RemoveFromSelection(s->ShapeNumber);
    MarkDirty();
    Repaint();
    return taken;
}

void CanvasModel::PutBackShapes(std::vector<std::unique_ptr<TNShape>> shapes, std::uint64_t renumberings) {
    if (shapes.empty()) return;
    std::vector<int> selected;
    // Everything needed from the shapes is read in this loop, because the vector is given away to
    // PutBack just after it.
    for (const auto& s : shapes) {
        NoteStyle(*s);
        if (s->Selected) selected.push_back(s->ShapeNumber);
    }
    store_.PutBack(std::move(shapes), renumberings);
    // Only numbers the store knows after PutBack are listed, so selection_ gains no entry without
    // a shape.
    for (const int number : selected)
        if (store_.Find(number)) selection_.push_back(number);
    MarkDirty();
    Repaint();
}

// Refuses, with false, a layer that still has shapes, so that no shape is left pointing at a layer
// that is gone. If it was the current layer, the first remaining one takes its place.
bool CanvasModel::RemoveEmptyLayer(int layerId) {
    const auto it = std::find_if(layers_.begin(), layers_.end(), [layerId](const TNLayer& l) { return l.Id == layerId; });
    if (it == layers_.end() || store_.LayerCount(layerId) > 0) return false;
    layers_.erase(it);
    if (CurrentLayer == layerId) CurrentLayer = layers_.empty() ? 0 : layers_.front().Id;
    MarkDirty();
    Repaint();
    return true;
}

void CanvasModel::DeleteLayerShapesByName(const std::string& layerName) {
    std::vector<int> ids;
    // Gathers all the layers of this name, where FindLayer would stop at the first, and then
    // removes their shapes in one walk.
    for (const TNLayer& l : layers_)
        if (l.Name == layerName) ids.push_back(l.Id);
    if (!ids.empty()) {
        store_.RemoveIf([&ids](const TNShape& s) { return std::find(ids.begin(), ids.end(), s.LayerId) != ids.end(); },
                        [this](const TNShape& s) {
                            if (s.Selected) RemoveFromSelection(s.ShapeNumber);
                        });
    }
    MarkDirty();
    Repaint();
}

void CanvasModel::DeleteShape(int shapeNumber) {
    // Holding the returned shape keeps it alive until Touched has read its layer; for a shape of a
    // live layer a repaint is then enough. An unknown number still causes a rebuild.
    auto removed = store_.Remove(shapeNumber);
    RemoveFromSelection(shapeNumber);
    if (removed) Touched(removed.get()); else MarkDirty();
}

void CanvasModel::DeleteSelected() {
    // Goes by the flags, not by selection_, so a shape that was flagged without being listed is
    // deleted too. The list can then be cleared as a whole.
    store_.RemoveIf([](const TNShape& s) { return s.Selected; });
    selection_.clear();
    MarkDirty();
    Repaint();
}

// Does nothing at all on an empty map, and otherwise leaves the call of Repaint to its caller,
// unlike DeleteSelected.
void CanvasModel::DeleteSelectedShapes() {
    if (store_.Empty()) return;
    store_.RemoveIf([](const TNShape& s) { return s.Selected; });
    selection_.clear();
    MarkDirty();
}

void CanvasModel::RemoveSelectedShapes() {
    store_.RemoveIf([](const TNShape& s) { return s.Selected; });
    selection_.clear();
    MarkDirty();
}

// Drops a polyline that is still being drawn without adding it to the map, and puts the drawing
// flags and the cursor back to their idle state.
void CanvasModel::CancelDrawing() {
    DrawingActive = false;
    AnchorPlaced = false;
    IgnoreNextLeftPress = false;
    pendingPolyline_.reset();
    SetCursorShape(CanvasCursor::Default);
}

void CanvasModel::ShapeChanged(int shapeNumber) {
    TNShape* s = store_.Find(shapeNumber);
    if (!s) return;
    // What was changed is not known here, so the pen may be among it; the layer's records are
    // dropped instead of compared.
    ForgetUniformStyle(s->LayerId);
    // Whoever moved its points need not know how its box follows from them: a shape culled
    // and indexed by a stale box would vanish once it left the place it was drawn first.
    s->UpdateBounds();
    store_.GeometryChanged(s);
    Touched(s);
}

// ---------------------------------------------------------------- finding shapes

int CanvasModel::HitTestAt(double x, double y) {
    // Map units per pixel, with a control of no width counted as one pixel to avoid a division by
    // zero. A view 1000 units wide on 500 pixels gives 2, so a thin pen is hit within 3 pixels or
    // 6 units and a pen of width 5 within 10 units.
    const double wpp = (ViewRight - ViewLeft) / (width_ > 0 ? width_ : 1);
    store_.HitCandidates(x, y, wpp, hitScratch_);
    for (TNShape* s : hitScratch_) {
        if (!s->Visible) continue;
        const double tol = (s->PenWidth() >= 4 ? s->PenWidth() : 3) * wpp;
        if (s->HitTest(x, y, tol)) return s->ShapeNumber;
    }
    return -1;
}

int CanvasModel::HitTestLayer(double x, double y, double tolerancePixels, int layerId) {
    const double tol = tolerancePixels * (ViewRight - ViewLeft) / (width_ > 0 ? width_ : 1);
    // The candidates cover any tolerance up to three pixels' worth times the widest reach;
    // a larger tolerance walks every shape.
    const double wpp = (ViewRight - ViewLeft) / (width_ > 0 ? width_ : 1);
    if (std::fabs(tolerancePixels) <= 3.0) {
        store_.HitCandidates(x, y, wpp, hitScratch_);
    } else {
        // Copied in reverse, so that the shape last in the order is tried first and wins where
        // several lie under the point.
        hitScratch_.assign(store_.Order().rbegin(), store_.Order().rend());
    }
    for (TNShape* s : hitScratch_) {
        if (!s->Visible) continue;
        // A negative layer id means that every layer is searched.
        if (layerId >= 0 && s->LayerId != layerId) continue;
        if (s->HitTest(x, y, tol)) return s->ShapeNumber;
    }
    return -1;
}

int CanvasModel::FindNearestLine(double x, double y, double tolerancePixels) const {
    // Starts as the tolerance in map units and shrinks with each line found, so a line outside the
    // tolerance can never become the result and -1 is returned when none is near enough.
    double best = tolerancePixels * (ViewRight - ViewLeft) / (width_ > 0 ? width_ : 1);
    int result = -1;
    for (const TNShape* s : store_.Order()) {
        // The test of ShapeType is needed besides the casts below, because a TNPolyline can also
        // carry the type ShapePolygon, which is not wanted here.
        if (!s->Visible || (s->ShapeType != ShapeLine && s->ShapeType != ShapePolyline)) continue;
        if (const TNLayer* l = LayerById(s->LayerId)) {
            // Compared in lower case, so the spelling of the layer names does not matter. Names
            // that begin with "track" or "~~" are passed over whatever follows, the others only
            // when the whole name matches.
            const std::string n = LowerAscii(l->Name);
            if (n.rfind("track", 0) == 0 || n.rfind("~~", 0) == 0 || n == "norvik grid" || n == "event_number" ||
                n == "norvik_tempshape" || n == "norvik_usershape" || n == "norvik_selectpoly")
                continue;
        }
        double d;
        if (const auto* ln = dynamic_cast<const TNLine*>(s)) {
            d = PointSegmentDistance(x, y, ln->X1, ln->Y1, ln->X2, ln->Y2);
        } else if (const auto* p = dynamic_cast<const TNPolyline*>(s)) {
            if (p->Vertices.size() < 2) continue;
            d = INFINITY;
            for (size_t i = 0; i + 1 < p->Vertices.size(); ++i)
                d = std::min(d, PointSegmentDistance(x, y, p->Vertices[i].x, p->Vertices[i].y,
                                                     p->Vertices[i + 1].x, p->Vertices[i + 1].y));
        } else {
            continue;
        }
        // With <= the later of two equally near lines in the order wins, and a line exactly at the
        // tolerance still counts.
        if (d <= best) {
            result = s->ShapeNumber;
            best = d;
        }
    }
    return result;
}

// ---------------------------------------------------------------- queries

std::vector<int> CanvasModel::GetShapeNumbers() const {
    std::vector<int> out;
    out.reserve(store_.Order().size());
    for (const TNShape* s : store_.Order()) out.push_back(s->ShapeNumber);
    return out;
}

std::vector<int> CanvasModel::GetLayerShapeNumbers(int layerId) const {
    std::vector<int> out;
    for (const TNShape* s : store_.LayerShapes(layerId)) out.push_back(s->ShapeNumber);
    return out;
}

// For a polyline the ends are its first and last vertices; what lies between is ignored. On false
// the four outputs are left as they were, so callers must look at the result first.
bool CanvasModel::GetLineEnds(int n, double& x1, double& y1, double& x2, double& y2) const {
    const TNShape* s = store_.Find(n);
    if (!s) return false;
    if (const auto* l = dynamic_cast<const TNLine*>(s); l && s->ShapeType == ShapeLine) {
        x1 = l->X1; y1 = l->Y1; x2 = l->X2; y2 = l->Y2;
        return true;
    }
    if (const auto* p = dynamic_cast<const TNPolyline*>(s); p && p->Vertices.size() >= 2) {
        x1 = p->Vertices.front().x; y1 = p->Vertices.front().y;
        x2 = p->Vertices.back().x; y2 = p->Vertices.back().y;
        return true;
    }
    return false;
}

// An unknown number and a shape of another class both give false with the outputs untouched,
// because dynamic_cast of a null pointer is null; GetText works the same way.
bool CanvasModel::GetPointXY(int n, double& x, double& y) const {
    const auto* p = dynamic_cast<const TNPoint*>(store_.Find(n));
    if (!p) return false;
    x = p->X; y = p->Y;
    return true;
}

bool CanvasModel::GetText(int n, double& x, double& y, std::string& text) const {
    const auto* t = dynamic_cast<const TNText*>(store_.Find(n));
    if (!t) return false;
    x = t->X; y = t->Y; text = t->Text();
    return true;
}

// Zero for an unknown number or another kind of shape, so a loop over the vertices simply does not
// run.
int CanvasModel::GetPolylineCount(int n) const {
    const auto* p = dynamic_cast<const TNPolyline*>(store_.Find(n));
    return p ? p->Count() : 0;
}

double CanvasModel::GetPolylineX(int n, int index) const {
    const auto* p = dynamic_cast<const TNPolyline*>(store_.Find(n));
    return p ? p->GetVertexX(index) : 0.0;
}

double CanvasModel::GetPolylineY(int n, int index) const {
    const auto* p = dynamic_cast<const TNPolyline*>(store_.Find(n));
    return p ? p->GetVertexY(index) : 0.0;
}

// ---------------------------------------------------------------- per-shape accessors

#define SHAPE_GET(name, field, def, type)                      \
    type CanvasModel::name(int n) const {                      \
        const TNShape* s = store_.Find(n);                     \
        return s ? type(s->field) : type(def);                 \
    }
// For fields that neither move a shape nor enter the uniform records. The setters of pen width and
// pen colour are written out because they also have to call NoteStyle, and the width
// GeometryChanged too.
#define SHAPE_SET(name, field, type)                           \
    void CanvasModel::name(int n, type v) {                    \
        if (TNShape* s = store_.Find(n)) {                     \
            s->Set##field(v);                                  \
            Touched(s);                                        \
        }                                                      \
    }

short CanvasModel::GetShapeType(int n) const {
    const TNShape* s = store_.Find(n);
    return s ? static_cast<short>(s->ShapeType) : 0;
}
SHAPE_GET(GetShapePenWidth, PenWidth(), 1, int)
void CanvasModel::SetShapePenWidth(int n, int width) {
    if (TNShape* s = store_.Find(n)) {
        s->SetPenWidth(width);
        NoteStyle(*s);
        store_.GeometryChanged(s);
        Touched(s);
    }
}
SHAPE_GET(GetShapePenColor, PenColor(), 0, TColor)
void CanvasModel::SetShapePenColor(int n, TColor color) {
    if (TNShape* s = store_.Find(n)) {
        s->SetPenColor(color);
        NoteStyle(*s);
        Touched(s);
    }
}
SHAPE_GET(GetShapePenStyle, PenStyle(), 0, int)
SHAPE_SET(SetShapePenStyle, PenStyle, int)
SHAPE_GET(GetShapeBrushColor, BrushColor(), 0xFFFFFF, TColor)
SHAPE_SET(SetShapeBrushColor, BrushColor, TColor)
SHAPE_GET(GetShapeBrushStyle, BrushStyle(), 0, std::uint8_t)
SHAPE_SET(SetShapeBrushStyle, BrushStyle, std::uint8_t)
SHAPE_GET(GetShapeUserData, UserData(), 0, int)
SHAPE_SET(SetShapeUserData, UserData, int)
SHAPE_GET(GetShapeLayer, LayerId, -1, int)
SHAPE_GET(GetShapeSelected, Selected, false, bool)
SHAPE_GET(GetShapeTag, Tag(), std::string(), std::string)
SHAPE_SET(SetShapeTag, Tag, const std::string&)
SHAPE_GET(GetShapeUserText, UserText(), std::string(), std::string)
SHAPE_GET(GetShapeUserValue, UserValue(), 0, int)
SHAPE_SET(SetShapeUserValue, UserValue, int)

void CanvasModel::SetShapeLayer(int n, int layerId) {
    if (TNShape* s = store_.Find(n)) {
        // Comes before NoteStyle, which must compare the shape with the records of its new layer.
        // The shape keeps its own colour and width.
        store_.ChangeLayer(s, layerId);
        NoteStyle(*s);
        MarkDirty();  // it may have left or joined a live layer
    }
}

void CanvasModel::SetShapeUserText(int n, const std::string& text) {
    // Only stores the text; no repaint is asked for.
    if (TNShape* s = store_.Find(n)) s->SetUserText(text);
}

int CanvasModel::GetTextHAlign(int n) const {
    const auto* t = dynamic_cast<const TNText*>(store_.Find(n));
    return t ? t->HAlign() : 0;
}
void CanvasModel::SetTextHAlign(int n, int align) {
    if (auto* t = dynamic_cast<TNText*>(store_.Find(n))) { t->SetHAlign(TNText::Align(align)); Touched(t); }
}
int CanvasModel::GetTextVAlign(int n) const {
    const auto* t = dynamic_cast<const TNText*>(store_.Find(n));
    return t ? t->VAlign() : 0;
}
void CanvasModel::SetTextVAlign(int n, int align) {
    if (auto* t = dynamic_cast<TNText*>(store_.Find(n))) { t->SetVAlign(TNText::Align(align)); Touched(t); }
}
int CanvasModel::GetPointSize(int n) const {
    const auto* p = dynamic_cast<const TNPoint*>(store_.Find(n));
    return p ? p->Size() : 0;
}
void CanvasModel::SetPointSize(int n, int size) {
    if (auto* p = dynamic_cast<TNPoint*>(store_.Find(n))) { p->SetSize(size); Touched(p); }
}

// ---------------------------------------------------------------- order and transforms

void CanvasModel::BringToFront(int n) {
    // A new order can change what covers what anywhere in the picture, so it is rebuilt instead of
    // drawn onto.
    store_.BringToFront(n);
    MarkDirty();
}

void CanvasModel::SendToBack(int n) {
    store_.SendToBack(n);
    MarkDirty();
}

// Only the sign of the direction counts, and 0 leaves the order as it is.
void CanvasModel::SetShapeOrder(int n, int direction) {
    if (direction > 0) BringToFront(n);
    else if (direction < 0) SendToBack(n);
}

void CanvasModel::MoveShape(int n, double dx, double dy) {
    if (TNShape* s = store_.Find(n)) {
        s->Move(dx, dy);
        store_.GeometryChanged(s);
        Touched(s);
    }
}

void CanvasModel::ScaleShape(int n, double cx, double cy, double sx, double sy) {
    if (TNShape* s = store_.Find(n)) {
        s->Scale(sx, sy, cx, cy);
        store_.GeometryChanged(s);
        Touched(s);
    }
}

void CanvasModel::RotateShape(int n, double degrees, double cx, double cy) {
    if (TNShape* s = store_.Find(n)) {
        s->Rotate(degrees, cx, cy);
        store_.GeometryChanged(s);
        Touched(s);
    }
}

void CanvasModel::MirrorShape(int n, int axis, double cx, double cy) {
    // Axis 0 turns x over about cx, axis 1 turns y over about cy; with another value both factors
    // are 1 and the shape is only scaled by one.
    const double sx = axis == 0 ? -1 : 1, sy = axis == 1 ? -1 : 1;
    ScaleShape(n, cx, cy, sx, sy);
}

void CanvasModel::MoveSelected(double dx, double dy) {
    for (TNShape* s : store_.Order()) {
        if (!s->Selected) continue;
        s->Move(dx, dy);
        store_.GeometryChanged(s);
    }
    // One rebuild for the whole move, after the store has been told of each shape; calling
    // MoveShape for each would ask for a redraw every time.
    MarkDirty();
}

void CanvasModel::ReassignLayerShapes(int fromLayerId, int toLayerId, int mode) {
    // Only mode 1 moves the shapes; any other value leaves them on their layer and just has the
    // picture rebuilt. Moved shapes keep their look, hence the NoteStyle against the records of
    // the target layer.
    if (mode == 1) {
        for (TNShape* s : store_.LayerShapes(fromLayerId)) {
            store_.ChangeLayer(s, toLayerId);
            NoteStyle(*s);
        }
    }
    MarkDirty();
}

void CanvasModel::SetPolylineVertex(int n, int index, double x, double y) {
    auto* p = dynamic_cast<TNPolyline*>(store_.Find(n));
    if (!p) return;
    p->SetVertex(index, x, y);
    // SetVertex is followed by a fresh box before the store is told, as the store would otherwise
    // file the polyline under the place it had before.
    p->UpdateBounds();
    store_.GeometryChanged(p);
    Touched(p);
}

void CanvasModel::InsertPolylineVertex(int n, int index, double x, double y) {
    auto* p = dynamic_cast<TNPolyline*>(store_.Find(n));
    if (!p) return;
    p->InsertVertex(index, x, y);
    store_.GeometryChanged(p);
    Touched(p);
}

void CanvasModel::DeletePolylineVertex(int n, int index) {
    auto* p = dynamic_cast<TNPolyline*>(store_.Find(n));
    if (!p) return;
    p->DeleteVertex(index);
    store_.GeometryChanged(p);
    Touched(p);
}

// ---------------------------------------------------------------- selection

void CanvasModel::ClearSelectionInternal() {
    // Asks for no redraw itself; its callers do that once they have set the new selection.
    for (int n : selection_)
        if (TNShape* s = store_.Find(n)) s->Selected = false;
    // Flags set without going through the list (a reader or a direct write) go too.
    for (TNShape* s : store_.Order()) s->Selected = false;
    selection_.clear();
}

void CanvasModel::SelectShape(int n, bool addToSelection) {
    // The old selection goes before the number is looked up, so an unknown number leaves nothing
    // selected.
    if (!addToSelection) ClearSelectionInternal();
    if (TNShape* s = store_.Find(n)) {
        s->Selected = true;
        selection_.push_back(n);
    }
    MarkDirty();
}

void CanvasModel::DeselectShape(int n) {
    if (TNShape* s = store_.Find(n)) s->Selected = false;
    RemoveFromSelection(n);
    MarkDirty();
}

void CanvasModel::SelectAll() {
    for (TNShape* s : store_.Order()) {
        s->Selected = true;
        selection_.push_back(s->ShapeNumber);
    }
    MarkDirty();
}

void CanvasModel::ClearSelection() {
    ClearSelectionInternal();
    MarkDirty();
}

void CanvasModel::SelectLayerShapes(int layerId, bool addToSelection) {
    if (!addToSelection) ClearSelectionInternal();
    for (TNShape* s : store_.LayerShapes(layerId)) {
        s->Selected = true;
        selection_.push_back(s->ShapeNumber);
    }
    MarkDirty();
}

void CanvasModel::DeselectLayerShapes(int layerId) {
    for (TNShape* s : store_.LayerShapes(layerId)) s->Selected = false;
    selection_.erase(std::remove_if(selection_.begin(), selection_.end(),
                                    [&](int n) {
                                        // Finds the layer through the shape, so entries for shapes
                                        // on other layers stay selected and in their order.
                                        const TNShape* s = store_.Find(n);
                                        return s && s->LayerId == layerId;
                                    }),
                     selection_.end());
    MarkDirty();
}

// ---------------------------------------------------------------- main-window operations

std::vector<TNPoint2> CanvasModel::GetRouteVertices() const {
    // A layer that does not exist gives -1, which the test below treats as no match. Only when
    // both are missing is a polyline of any layer accepted.
    const int r = FindLayer("Norvik_Route"), s = FindLayer("Norvik_SelectPoly");
    const auto& order = store_.Order();
    // Runs from the end, so the polyline last in the order is returned. The test reduces i after
    // comparing it, which suits an unsigned index and skips an empty order.
    for (size_t i = order.size(); i-- > 0;) {
        const auto* p = dynamic_cast<const TNPolyline*>(order[i]);
        if (!p || p->Vertices.size() < 2) continue;
        if ((r >= 0 || s >= 0) && p->LayerId != r && p->LayerId != s) continue;
        std::vector<TNPoint2> out;
        out.reserve(p->Vertices.size());
        for (const TNVertex& v : p->Vertices) out.push_back({v.x, v.y});
        return out;
    }
    return {};
}

bool CanvasModel::PointInPolygon(double x, double y, const TNPolygon& poly) {
    const size_t n = poly.size();
    bool inside = false;
    if (n == 0) return false;
    // j trails i by one and starts at the last vertex, so the closing edge is included and the
    // polygon need not repeat its first point.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        // Counts the edges crossed to the right of the point; an odd number means inside. For the
        // square 0 to 10 and the point (5, 5), the left edge gives 5 < 0, no, and the right edge 5
        // < 10, yes: one crossing, inside. Level edges fail the first test, so yj - yi is never
        // zero in the division.
        if ((y < yi) != (y < yj) && x < (y - yi) * (xj - xi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

void CanvasModel::SelectInPolygon(const TNPolygon& polygon, const std::vector<int>& layerIds) {
    // The old selection is cleared in any case, so a polygon of fewer than three points or an
    // empty list of layers ends with nothing selected.
    ClearSelectionFlags();
    if (polygon.size() >= 3 && !layerIds.empty()) {
        for (TNShape* s : store_.Order()) {
            if (std::find(layerIds.begin(), layerIds.end(), s->LayerId) == layerIds.end()) continue;
            bool hit = false;
            if (const auto* l = dynamic_cast<const TNLine*>(s)) {
                // Only the end points are tested: a line that crosses the polygon with both ends
                // outside is not selected. Polylines are likewise judged by their vertices alone.
                hit = PointInPolygon(l->X1, l->Y1, polygon) || PointInPolygon(l->X2, l->Y2, polygon);
            } else if (const auto* p = dynamic_cast<const TNPolyline*>(s)) {
                for (const TNVertex& v : p->Vertices)
                    if (PointInPolygon(v.x, v.y, polygon)) { hit = true; break; }
            } else if (const auto* pt = dynamic_cast<const TNPoint*>(s)) {
                hit = PointInPolygon(pt->X, pt->Y, polygon);
            } else {
                // Every other kind, such as text or a circle, is judged by the middle of its
                // bounding box.
                hit = PointInPolygon((s->MinX + s->MaxX) / 2, (s->MinY + s->MaxY) / 2, polygon);
            }
            if (hit) {
                s->Selected = true;
                selection_.push_back(s->ShapeNumber);
            }
        }
    }
    Invalidate();
    Dirty = true;
}

void CanvasModel::SelectAllInPolygon(const TNPolygon& polygon) {
    ClearSelectionFlags();
    if (polygon.size() >= 3) {
        const int sp = FindLayer("Norvik_SelectPoly");
        const auto in = [&](double x, double y) { return PointInPolygon(x, y, polygon); };
        for (TNShape* s : store_.Order()) {
            // Shapes on this layer are never selected here; all other layers take part, whereas
            // SelectInPolygon looks only at those it is given.
            if (sp >= 0 && s->LayerId == sp) continue;
            bool hit = false;
            if (const auto* pt = dynamic_cast<const TNPoint*>(s)) {
                hit = in(pt->X, pt->Y);
            } else if (const auto* l = dynamic_cast<const TNLine*>(s)) {
                hit = in(l->X1, l->Y1) || in(l->X2, l->Y2);
            } else if (const auto* p = dynamic_cast<const TNPolyline*>(s)) {
                for (const TNVertex& v : p->Vertices)
                    if (in(v.x, v.y)) { hit = true; break; }
            } else if (const auto* r = dynamic_cast<const TNRectangle*>(s)) {
                // The four corners and the centre are tested, so a small polygon lying inside a
                // large rectangle selects it only if it holds the centre.
                hit = in(r->X1, r->Y1) || in(r->X2, r->Y2) || in(r->X1, r->Y2) || in(r->X2, r->Y1) ||
                      in((r->X1 + r->X2) / 2, (r->Y1 + r->Y2) / 2);
            } else if (const auto* c = dynamic_cast<const TNCircle*>(s)) {
                // Circles count by their centre, whatever their radius; a circle that only reaches
                // into the polygon is left out.
                hit = in(c->CX, c->CY);
            } else if (const auto* e = dynamic_cast<const TNEllipse*>(s)) {
                hit = in((e->X1 + e->X2) / 2, (e->Y1 + e->Y2) / 2);
            } else if (const auto* t = dynamic_cast<const TNText*>(s)) {
                hit = in(t->X, t->Y);
            } else if (const auto* a = dynamic_cast<const TNArc*>(s)) {
                hit = in(a->X1, a->Y1) || in(a->X3, a->Y3) || in(a->X2, a->Y2);
            }
            if (hit) {
                s->Selected = true;
                selection_.push_back(s->ShapeNumber);
            }
        }
    }
    Dirty = true;
    Invalidate();
}

// Replaces the selection with the shapes of all the layers given, in one walk, so selection_
// follows the order of the map and not that of layerIds.
void CanvasModel::SelectLayers(const std::vector<int>& layerIds) {
    ClearSelectionFlags();
    for (TNShape* s : store_.Order()) {
        if (std::find(layerIds.begin(), layerIds.end(), s->LayerId) == layerIds.end()) continue;
        s->Selected = true;
        selection_.push_back(s->ShapeNumber);
    }
    Dirty = true;
    Invalidate();
}

void CanvasModel::ClearSelectionFlags() { ClearSelectionInternal(); }

// Counts the flags and not the entries of selection_, which can hold a number twice and does not
// know of flags set directly.
int CanvasModel::CountSelected() const {
    int n = 0;
    for (const TNShape* s : store_.Order())
        if (s->Selected) ++n;
    return n;
}

// Gives one list for each selected line, polyline or polygon, in map order. Points, texts and the
// other kinds are passed over, so there may be fewer lists than CountSelected says.
std::vector<std::vector<TNPoint2>> CanvasModel::GetSelectedVertexLists() const {
    std::vector<std::vector<TNPoint2>> out;
    for (const TNShape* s : store_.Order()) {
        if (!s->Selected) continue;
        if (const auto* l = dynamic_cast<const TNLine*>(s); l && s->ShapeType == ShapeLine) {
            out.push_back({{l->X1, l->Y1}, {l->X2, l->Y2}});
        } else if (const auto* p = dynamic_cast<const TNPolyline*>(s);
                   p && (s->ShapeType == ShapePolyline || s->ShapeType == ShapePolygon) && p->Vertices.size() >= 2) {
            std::vector<TNPoint2> v;
            v.reserve(p->Vertices.size());
            for (const TNVertex& q : p->Vertices) v.push_back({q.x, q.y});
            out.push_back(std::move(v));
        }
    }
    return out;
}

void CanvasModel::SetAllPenWidths(int width) {
    // Zero and negative widths become 1.
    const int w = width < 2 ? 1 : width;
    for (TNShape* s : store_.Order()) {
        s->SetPenWidth(w);
        store_.GeometryChanged(s);
    }
    // The shapes' widths no longer follow the layers' records, whose PenWidth is not changed here:
    // shapes added later still take the old layer width, and the next SetLayerPenWidth has to walk
    // its layer.
    uniformWidth_.clear();
    MarkDirty();
}

void CanvasModel::SetNumericTextsVisible(bool visible) {
    // Filled by the first walk with the layers that hold a numeric text. The points need a second
    // walk, because a sounding's point may come before its text in the order and its layer would
    // not be known yet.
    std::vector<int> layers;
    for (TNShape* s : store_.Order()) {
        if (s->ShapeType != ShapeText) continue;
        // The number is looked for in the tag, without the blanks around it: "12.50" or " 7 "
        // counts, "Buoy 3" does not and keeps its visibility.
        const std::string t = Trim(std::string(s->Tag()));
        if (!IsNumberText(t)) continue;
        s->Visible = visible;
        if (std::find(layers.begin(), layers.end(), s->LayerId) == layers.end()) layers.push_back(s->LayerId);
    }
    // Switches every point on those layers, including points that have no numeric text of their
    // own.
    for (TNShape* s : store_.Order())
        if (s->ShapeType == ShapePoint && std::find(layers.begin(), layers.end(), s->LayerId) != layers.end())
            s->Visible = visible;
    MarkDirty();
}

}  // namespace nvs
