/*
 * Sorts a layer's shapes into three lists, while kinds_ records in drawing order which list each
 * one went to. PutBack walks kinds_ with one cursor per list, which restores the order without
 * storing it per shape. Each list must therefore be filled in step with kinds_. Small entries are
 * rebuilt from the layer id and the one look kept for their kind.
 */
#include "canvas/LayerSetAside.h"

#include <typeinfo>

#include "canvas/CanvasModel.h"
#include "canvas/NPoint.h"
#include "canvas/NText.h"

namespace nvs {

namespace {

// Exact comparison is meant: a box that differs at all from the rebuilt one, or holds a NaN, sends
// the shape to the whole list.
bool SameBox(const TNShape& a, const TNShape& b) {
    return a.MinX == b.MinX && a.MinY == b.MinY && a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

}  // namespace

void LayerSetAside::Clear() {
    layer_ = -1;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<Kind>().swap(kinds_);
    std::vector<HeldPoint>().swap(points_);
    std::vector<HeldText>().swap(texts_);
    std::vector<std::unique_ptr<TNShape>>().swap(whole_);
    pointLook_ = SharedLook();
    textLook_ = SharedLook();
    anyPoint_ = anyText_ = false;
}

void LayerSetAside::Take(CanvasModel& map, int layerId) {
    Clear();
    layer_ = layerId;
    // Read before the shapes leave the map, so PutBack can hand over the count as it stood while
    // they were still there.
    renumberings_ = map.Shapes().Renumberings();
    std::vector<std::unique_ptr<TNShape>> taken = map.TakeLayerShapes(layerId);
    kinds_.reserve(taken.size());
    // Room for every point and text at once: a million soundings regrown step by step would
    // copy their lists over and over.
    std::size_t points = 0, texts = 0;
    for (const std::unique_ptr<TNShape>& up : taken) {
        // typeid matches the exact class: an object of a derived class would come back as the
        // base, so it is held whole.
        points += typeid(*up) == typeid(TNPoint);
        texts += typeid(*up) == typeid(TNText);
    }
    points_.reserve(points);
    texts_.reserve(texts);
    for (std::unique_ptr<TNShape>& up : taken) {
        TNShape& s = *up;
        // The small records have no room for these three, so only shapes with the values a rebuilt
        // one is expected to have may qualify.
        const bool plain = !s.Selected && s.Visible && s.LayerId == layerId;
        // A shape held small must come back the same from its position and text alone: the
        // one made again is compared with it here, field by field that a sounding has.
        if (plain && typeid(s) == typeid(TNPoint)) {
            const auto& p = static_cast<const TNPoint&>(s);
            // The first plain point sets the look for all. With looks A, A and B in that order,
            // the first two can be held small and the third is held whole.
            if (!anyPoint_) {
                pointLook_ = p.LookRecord();
                anyPoint_ = true;
            }
            const TNPoint again(p.X, p.Y, layerId);
            if (p.LookRecord().SameRecord(pointLook_) && p.Value == again.Value && SameBox(p, again) &&
                p.Tag() == again.Tag()) {
                // Number and key are stored rather than compared, since a newly made point cannot
                // know them.
                points_.push_back({p.X, p.Y, p.ShapeNumber, ShapeStore::KeyOf(p)});
                kinds_.push_back(Point);
                up.reset();  // its memory goes now, not after the whole layer was looked at
                continue;
            }
        } else if (plain && typeid(s) == typeid(TNText)) {
            const auto& t = static_cast<const TNText&>(s);
            if (!anyText_) {
                textLook_ = t.LookRecord();
                anyText_ = true;
            }
            const TNText again(t.X, t.Y, t.Text().view(), 0, layerId);
            if (t.LookRecord().SameRecord(textLook_) && SameBox(t, again) && t.Tag() == again.Tag()) {
                texts_.push_back({t.X, t.Y, t.Text(), t.ShapeNumber, ShapeStore::KeyOf(t)});
                kinds_.push_back(Text);
                up.reset();
                continue;
            }
        }
        // Anything not held small ends here, including plain points and texts that failed the
        // comparison.
        whole_.push_back(std::move(up));
        kinds_.push_back(Whole);
    }
}

void LayerSetAside::PutBack(CanvasModel& map) {
    if (kinds_.empty()) {
        Clear();
        return;
    }
    std::vector<std::unique_ptr<TNShape>> shapes;
    shapes.reserve(kinds_.size());
    // One cursor per list: the kinds Point, Whole, Point take points_[0], whole_[0] and
    // points_[1].
    std::size_t point = 0, text = 0, whole = 0;
    for (const Kind kind : kinds_) {
        std::unique_ptr<TNShape> s;
        if (kind == Point) {
            const HeldPoint& h = points_[point++];
            s = std::make_unique<TNPoint>(h.x, h.y, layer_);
            s->ShareLook(pointLook_);
            s->ShapeNumber = h.number;
            ShapeStore::SetKey(*s, h.key);
        } else if (kind == Text) {
            const HeldText& h = texts_[text++];
            s = std::make_unique<TNText>(h.x, h.y, h.text.view(), 0, layer_);
            s->ShareLook(textLook_);
            s->ShapeNumber = h.number;
            ShapeStore::SetKey(*s, h.key);
        } else {
            s = std::move(whole_[whole++]);
        }
        shapes.push_back(std::move(s));
    }
    const std::uint64_t renumberings = renumberings_;
    // Frees the held lists before the map takes the shapes. The whole shapes have been moved out
    // by now, so this destroys none of them.
    Clear();
    map.PutBackShapes(std::move(shapes), renumberings);
}

std::size_t LayerSetAside::HeldBytes() const {
    // Capacities are counted, not sizes: Take reserves room for every point and text, even those
    // that end up held whole.
    return kinds_.capacity() * sizeof(Kind) + points_.capacity() * sizeof(HeldPoint) +
           texts_.capacity() * sizeof(HeldText) + whole_.capacity() * sizeof(whole_[0]);
}

}  // namespace nvs
