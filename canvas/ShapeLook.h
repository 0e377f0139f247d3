#pragma once
// How a map shape looks and what its user hung on it: pen, brush, a point's size, a text's
// font and alignment, the user's data. A map of a million soundings holds a million points
// that all look alike and a million labels that all look alike, so a shape holds only a
// pointer to a record of these values, and shapes that look alike share one record.
//
// A record is never changed once shared: a shape that changes how it looks gets a record of
// its own or one an earlier change on the same thread made with the same values (shapes
// made one after another nearly always look alike). Records are counted and freed when the
// last shape lets go of theirs; shapes on several threads may share one.
#include <atomic>
#include <cstdint>

#include "canvas/NPainter.h"
#include "canvas/ShortText.h"

namespace nvs {

struct ShapeLook {
    TColor PenColor = 0;
    int PenWidth = 1;
    int PenStyle = 0;  // stored and copied from the layer; never applied when drawing
    TColor BrushColor = 0xFFFFFF;
    int UserData = 0;
    int UserValue = 0;
    int Size = 3;        // a point's half box side
    int StyleIndex = 0;  // a text's style in the map's table
    double Angle = 0;    // a text's, degrees, counter-clockwise
    double FontSize = 10;
    ShortText FontName = "Arial";
    ShortText UserText;
    ShortText Tag;  // a text's own text stands in for it until one is set (see TNShape::Tag)
    std::int16_t HAlign = 0;
    std::int16_t VAlign = 0;
    std::uint8_t BrushStyle = 1;  // 0 solid, 1 clear
    bool Bold = false;
    bool Italic = false;

    // Every value the same, doubles bit for bit (a -0 angle or a NaN size stays as it was).
    bool Same(const ShapeLook& o) const;
};

// One shape's hold on a shared record.
class SharedLook {
public:
    // The record of a shape nobody has styled yet; never freed.
    SharedLook();
    // A record with these values: one this thread made lately when it has the same values.
    static SharedLook Of(const ShapeLook& look);

    SharedLook(const SharedLook& o) noexcept : r_(o.r_) { Hold(); }
    SharedLook(SharedLook&& o) noexcept : r_(o.r_) { o.r_ = DefaultRecord(); }
    SharedLook& operator=(const SharedLook& o) noexcept {
        if (r_ != o.r_) {
            Record* old = r_;
            r_ = o.r_;
            Hold();
            Drop(old);
        }
        return *this;
    }
    SharedLook& operator=(SharedLook&& o) noexcept {
        if (this != &o) {
            Record* old = r_;
            r_ = o.r_;
            o.r_ = DefaultRecord();
            Drop(old);
        }
        return *this;
    }
    ~SharedLook() { Drop(r_); }

    const ShapeLook& operator*() const { return r_->look; }
    const ShapeLook* operator->() const { return &r_->look; }
    // Whether two holds are on one record.
    bool SameRecord(const SharedLook& o) const { return r_ == o.r_; }

    // A record's address without a hold on it: a picture lends its shapes a record with
    // the colour they are drawn with and gives them their own back before anything else
    // looks at them (TNShape::SwapLookRaw). It changes no count, so millions of labels on
    // several threads never touch one shared counter; the lender keeps the lent record.
    struct Raw {
        const void* p = nullptr;
    };
    Raw Peek() const { return {r_}; }

private:
    struct Record {
        std::atomic<std::uint32_t> refs{1};
        bool immortal = false;
        ShapeLook look;
    };
    explicit SharedLook(Record* r) : r_(r) {}
    static Record* DefaultRecord();
    void Hold() const {
        if (!r_->immortal) r_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    static void Drop(Record* r) {
        if (!r->immortal && r->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete r;
    }

    friend class TNShape;
    Record* r_;
};

}  // namespace nvs
