#include "canvas/NLine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace nvs {

namespace {

class LinePool {
public:
    static constexpr std::size_t Block =
        (sizeof(TNLine) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    static constexpr std::size_t PerSlab = 4096;
    static constexpr std::size_t PageBytes = 4096;
    static constexpr std::size_t SlabBytes = Block * PerSlab;  // a whole number of pages
    static_assert(SlabBytes % PageBytes == 0);

    void* Take() {
        std::lock_guard<std::mutex> hold(lock_);
        if (free_) {
            void* p = free_;
            free_ = *static_cast<void**>(p);
            return p;
        }
        if (next_ == end_) {
            // Slabs are never handed back: the blocks of deleted lines serve the next ones.
            next_ = static_cast<char*>(::operator new(SlabBytes, std::align_val_t{PageBytes}));
            end_ = next_ + SlabBytes;
#ifdef MADV_POPULATE_WRITE
            // One call maps the slab's pages, instead of one page fault per 21 lines while
            // a fix is being added. Where the kernel cannot, the pages fault in as usual.
            madvise(next_, SlabBytes, MADV_POPULATE_WRITE);
#endif
        }
        void* p = next_;
        next_ += Block;
        return p;
    }

    void Give(void* p) noexcept {
        std::lock_guard<std::mutex> hold(lock_);
        *static_cast<void**>(p) = free_;
        free_ = p;
    }

private:
    std::mutex lock_;
    void* free_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// Never destroyed: lines owned by static objects may be deleted after static destructors ran.
LinePool& Pool() {
    static LinePool* pool = new LinePool;
    return *pool;
}

}  // namespace

void* TNLine::operator new(std::size_t size) {
    if (size != sizeof(TNLine)) return ::operator new(size);  // a class derived from a line
    return Pool().Take();
}

void TNLine::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size != sizeof(TNLine)) {
        ::operator delete(p);
        return;
    }
    Pool().Give(p);
}

TNLine::TNLine(double x1, double y1, double x2, double y2, int layerId) : X1(x1), Y1(y1), X2(x2), Y2(y2) {
    LayerId = layerId;
    ShapeType = ShapeLine;
    UpdateBounds();
}

void TNLine::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                  int width, int height) {
    if (!Visible) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    canvas.SetPen(ShapeColor(), PenWidth());
    canvas.MoveTo(map.Px(X1), map.Py(Y1));
    canvas.LineTo(map.Px(X2), map.Py(Y2));
}

bool TNLine::HitTest(double x, double y, double tolerance) const {
    return PointSegmentDistance(x, y, X1, Y1, X2, Y2) <= tolerance;
}

void TNLine::UpdateBounds() {
    MinX = std::min(X1, X2);
    MaxX = std::max(X1, X2);
    MinY = std::min(Y1, Y2);
    MaxY = std::max(Y1, Y2);
}

void TNLine::Move(double dx, double dy) {
    X1 += dx; Y1 += dy; X2 += dx; Y2 += dy;
    UpdateBounds();
}

void TNLine::Scale(double sx, double sy, double cx, double cy) {
    X1 = (X1 - cx) * sx + cx; Y1 = (Y1 - cy) * sy + cy;
    X2 = (X2 - cx) * sx + cx; Y2 = (Y2 - cy) * sy + cy;
    UpdateBounds();
}

void TNLine::Rotate(double degrees, double cx, double cy) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    RotatePoint(X1, Y1, c, s, cx, cy);
    RotatePoint(X2, Y2, c, s, cx, cy);
    UpdateBounds();
}

}  // namespace nvs
