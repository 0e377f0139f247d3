#include "canvas/ShapeLook.h"

#include <array>
#include <cstring>

namespace nvs {

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool ShapeLook::Same(const ShapeLook& o) const {
    return PenColor == o.PenColor && PenWidth == o.PenWidth && PenStyle == o.PenStyle &&
           BrushColor == o.BrushColor && UserData == o.UserData && UserValue == o.UserValue && Size == o.Size &&
           StyleIndex == o.StyleIndex && SameBits(Angle, o.Angle) && SameBits(FontSize, o.FontSize) &&
           HAlign == o.HAlign && VAlign == o.VAlign && BrushStyle == o.BrushStyle && Bold == o.Bold &&
           Italic == o.Italic && FontName == o.FontName && UserText == o.UserText && Tag == o.Tag;
}

SharedLook::Record* SharedLook::DefaultRecord() {
    // Made once and never freed: shapes in static storage may outlive any other static.
    static Record* const record = [] {
        auto* r = new Record;
        r->immortal = true;
        return r;
    }();
    return record;
}

SharedLook::SharedLook() : r_(DefaultRecord()) {}

SharedLook SharedLook::Of(const ShapeLook& look) {
    if (DefaultRecord()->look.Same(look)) return SharedLook();
    // The records this thread made last. A map's shapes come in runs that look alike: the
    // points of a track, the lines of a drawing, the labels of a sounding list.
    struct Recent {
        std::array<SharedLook, 8> held;
        std::size_t next = 0;
        std::size_t last = 0;
    };
    thread_local Recent recent;
    if (recent.held[recent.last]->Same(look)) return recent.held[recent.last];
    for (std::size_t i = 0; i < recent.held.size(); ++i)
        if (recent.held[i]->Same(look)) {
            recent.last = i;
            return recent.held[i];
        }
    auto* r = new Record;
    r->look = look;
    SharedLook made(r);
    recent.last = recent.next;
    recent.held[recent.next] = made;
    recent.next = (recent.next + 1) % recent.held.size();
    return made;
}

}  // namespace nvs
