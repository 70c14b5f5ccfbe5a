#pragma once
// Draggable handle points drawn into a widget and hit by position (in the widget's units).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DispatchObject.h"
#include "platform/core/Event.h"

namespace pv {

class DrawingContext;
class DragPointSet;

class DragPoint : public DispatchObject {
public:
    std::string TypeName() const override { return "DragPoint"; }
    const std::string& Name() const { return name_; }
    double X() const { return x_; }
    void X(double v) { x_ = v; }
    double Y() const { return y_; }
    void Y(double v) { y_ = v; }
    int32_t Colour() const { return colour_; }
    double Size() const { return size_; }
    bool Hovered() const { return hover_; }
    // Starts dragging this point with the pointer at (x, y); the grab offset is kept.
    void BeginDrag(double x, double y);
    // Raised while the point is dragged, with the proposed position; the point still holds the old
    // one and takes the values the handlers leave.
    Event<double&, double&> PositionChanging;

private:
    friend class DragPointSet;
    std::string name_;
    double x_ = 0, y_ = 0, size_ = 8, value_ = 0.25;
    int32_t colour_ = 0;
    bool flag_ = true, hover_ = false;
    std::weak_ptr<DragPointSet> set_;
};

class DragPointSet : public DispatchObject {
public:
    static std::shared_ptr<DragPointSet> Create() { return std::shared_ptr<DragPointSet>(new DragPointSet()); }
    std::string TypeName() const override { return "DragPointSet"; }

    std::shared_ptr<DragPoint> AddPoint(const std::string& name, double x, double y, int32_t colour, double size,
                                        double value = 0.25, bool flag = true);
    int Count() const { return int(points_.size()); }
    // By name (without regard to case); missing raises 9.
    std::shared_ptr<DragPoint> Point(std::string_view name) const;
    std::shared_ptr<DragPoint> DraggedPoint() const { return dragged_.lock(); }
    // Draws every point as a dot of its size and colour (a hovered one stronger).
    void Draw(DrawingContext& cc) const;
    // While a point is dragged and hover is true, the dragged point follows (x, y) and is returned.
    // Otherwise the topmost point within its size around (x, y), or nullptr; with hover true the
    // hover marks follow and `changed` tells whether any of them changed.
    std::shared_ptr<DragPoint> HitTest(double x, double y, bool hover, bool& changed);
    void EndDrag() { dragged_.reset(); }

private:
    DragPointSet() = default;
    friend class DragPoint;
    std::vector<std::shared_ptr<DragPoint>> points_;
    std::weak_ptr<DragPoint> dragged_;
    double grabDx_ = 0, grabDy_ = 0;
};

} // namespace pv
