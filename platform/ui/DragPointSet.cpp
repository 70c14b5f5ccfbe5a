/*
 * Holds named handle points, draws them as dots and finds the one under the pointer. BeginDrag on
 * a point records it in its set with the grab offset; from then on HitTest calls with hover true
 * move that point, until EndDrag. The set owns its points, while the links back to the set and to
 * the dragged point are weak.
 */
#include "platform/ui/DragPointSet.h"

#include <cmath>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"

namespace pv {

void DragPoint::BeginDrag(double x, double y) {
    auto set = set_.lock();
    if (!set) return;
    set->dragged_ = std::static_pointer_cast<DragPoint>(shared_from_this());
    // The offset keeps the point from jumping: grabbed at x 13 while it stands at 10, it keeps 3,
    // so a pointer at 20 proposes 17.
    set->grabDx_ = x - x_;
    set->grabDy_ = y - y_;
}

std::shared_ptr<DragPoint> DragPointSet::AddPoint(const std::string& name, double x, double y, int32_t colour,
                                                  double size, double value, bool flag) {
    auto p = std::shared_ptr<DragPoint>(new DragPoint());
    p->name_ = name;
    p->x_ = x;
    p->y_ = y;
    p->colour_ = colour;
    // A zero, negative or non-finite size falls back to 8.
    p->size_ = std::isfinite(size) && size > 0 ? size : 8;
    p->value_ = value;
    p->flag_ = flag;
    p->set_ = std::static_pointer_cast<DragPointSet>(shared_from_this());
    points_.push_back(p);
    return p;
}

std::shared_ptr<DragPoint> DragPointSet::Point(std::string_view name) const {
    for (auto& p : points_)
        if (EqualsNoCase(p->name_, name)) return p;
    Raise(vberr::Subscript, "No drag point named \"" + std::string(name) + "\"");
}

void DragPointSet::Draw(DrawingContext& cc) const {
    cc.Save();
    for (auto& p : points_) {
        double r = p->size_ / 2;
        cc.ClearPath();
        cc.Arc(p->x_, p->y_, r, 0, 6.28318530717959);
        cc.SetSourceColour(p->colour_, p->hover_ ? 0.95 : 0.7);
        cc.Fill(true);
        cc.SetLineWidth(1);
        cc.SetSourceColour(0xFFFFFF, 0.8);
        cc.Stroke();
    }
    cc.Restore();
    cc.ClearPath();
}

std::shared_ptr<DragPoint> DragPointSet::HitTest(double x, double y, bool hover, bool& changed) {
    changed = false;
    if (auto d = dragged_.lock(); d && hover) {
        double nx = x - grabDx_, ny = y - grabDy_;
        // Handlers get both values by reference and may change them, for example to snap or clamp;
        // a non-finite result leaves the point in place.
        d->PositionChanging.Raise(nx, ny);
        if (std::isfinite(nx) && std::isfinite(ny) && (nx != d->x_ || ny != d->y_)) {
            d->x_ = nx;
            d->y_ = ny;
            changed = true;
        }
        return d;
    }
    std::shared_ptr<DragPoint> hit;
    // Later points are drawn over earlier ones, so the search runs backwards to find the topmost
    // first.
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
        double r = (*it)->size_ / 2;
        if (std::fabs(x - (*it)->x_) <= r && std::fabs(y - (*it)->y_) <= r) {
            hit = *it;
            break;
        }
    }
    if (hover)
        for (auto& p : points_) {
            bool h = p == hit;
            if (h != p->hover_) {
                p->hover_ = h;
                changed = true;
            }
        }
    return hit;
}

} // namespace pv
