#pragma once
// The gradient of the current layer as a bar with an arrow marker under it per colour stop. A press
// selects the stop within 4 units or adds one, dragging moves the selected stop, and a release below
// the strip or the Delete key removes it (while more than two are left). The bar keeps no stops of
// its own: it changes the layer's through the design, and tells its owner the selected stop on every
// release.
#include <cstdint>
#include <memory>
#include <string>

#include "filters/FilterWidgets.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cDesign;
class cSVGItem;

class cwGradSlider : public cwBodyWidget {
  public:
    // Geometry in widget units.
    struct Layout {
        static constexpr double BarLeft = 6;   // half a marker (4) and 2
        static constexpr double BarSpare = 12; // a marker (8) and 2 on each side
        static constexpr double BarTop = 6, BarHeight = 14;
        static constexpr double MarkerTop = 20, MarkerSize = 8, MarkerHalf = 4;
        static constexpr double HitDistance = 4;  // a press this close to a marker selects its stop
        static constexpr double PressMargin = 2;  // presses this far beside the bar still count
        static constexpr double ColourDepth = 3;  // a new stop takes the colour this far below the bar top
        static constexpr double RemoveBelow = 33; // a release lower than this removes the stop
    };

    // The bar edits the stops of the design's current layer.
    explicit cwGradSlider(cDesign& design);
    ~cwGradSlider() override;
    std::string TypeName() const override { return "cwGradSlider"; }

    // -1: no stop. The let raises IndexChanged, also with the same value.
    int32_t CurrentIndex() const { return currentIndex_; }
    void CurrentIndex(int32_t value);

    double BarLeft() const { return barLeft_; }
    double BarWidth() const { return barWidth_; }
    // Where the marker of a stop at that offset is drawn.
    double StopX(double offset) const;
    bool Dragging() const { return dragging_; }

    Event<int32_t> DblClick;     // CurrentIndex at the time
    Event<int32_t> IndexChanged; // the new CurrentIndex (-1: none)

    void W_AddedToHierarchy() override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_DblClick() override;
    void W_KeyUp(int& KeyCode, int& Shift) override;

    // The steps behind the mouse and key handlers.
    void PressAt(double x);
    void DragTo(double x);
    void ReleaseAt(double y);
    void DeleteKey();

  private:
    // The current layer, to read; its stops change through the design.
    std::shared_ptr<const cSVGItem> Layer() const;
    int32_t StopCount() const;
    void RemoveCurrentStop();
    double ClampToBar(double x) const;
    // The colour the screen shows at a point of the bar.
    int32_t BarColourAt(double x) const;

    cDesign& design_;
    double barLeft_ = Layout::BarLeft, barWidth_ = 0;
    int32_t currentIndex_ = 0;
    bool dragging_ = false, dblClickPending_ = false;
};

} // namespace pv
