#pragma once
// Vertical and horizontal scroll bars: arrows step by SmallChange, the track pages by LargeChange, the
// thumb drags. Value always lies within Min..Max.
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class PlatformTimer;

class cwScrollBar : public WidgetOwner {
  public:
    explicit cwScrollBar(bool vertical);
    bool Vertical() const { return vertical_; }

    int Min() const { return min_; }
    void Min(int v);
    int Max() const { return max_; }
    void Max(int v);
    // Clamped to Min..Max; a change raises Change (also when set from code).
    int Value() const { return value_; }
    void Value(int v);
    int SmallChange() const { return small_; }
    void SmallChange(int v); // at least 1
    int LargeChange() const { return large_; }
    void LargeChange(int v); // at least 1
    // Room (widget units) left free at the far end, for the other bar.
    double RightMargin() const { return margin_; }
    void RightMargin(double v);

    Event<> Change; // value changed by an arrow, the track, the end of a thumb drag, the wheel or code
    Event<> Scroll; // value changed while the thumb is dragged
    // The wheel over the bar; without a handler the bar moves by LineOffset times SmallChange itself.
    Event<int, int, int, double, double> MouseWheel;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_MouseLeave(WidgetCore*) override { W->Refresh(); }

  private:
    struct Geometry {
        double length = 0, thick = 0, arrow = 0, trackStart = 0, trackLen = 0, thumbPos = 0, thumbLen = 0;
    };
    Geometry Measure() const;
    bool SetValue(int v, bool raiseChange);
    void Step(int delta);
    void StartRepeat(int delta);
    std::shared_ptr<PlatformTimer> repeat_; // while an arrow or the track is held
    int repeatDelta_ = 0;
    bool vertical_;
    int min_ = 0, max_ = 100, value_ = 0, small_ = 1, large_ = 10;
    double margin_ = 0;
    bool dragging_ = false;
    double dragOffset_ = 0;
    int dragStartValue_ = 0;
    int hoverPart_ = 0; // 1 first arrow, 2 thumb, 3 second arrow
};

class cwVScrollBar : public cwScrollBar {
  public:
    cwVScrollBar() : cwScrollBar(true) {}
    std::string TypeName() const override { return "cwVScrollBar"; }
};

class cwHScrollBar : public cwScrollBar {
  public:
    cwHScrollBar() : cwScrollBar(false) {}
    std::string TypeName() const override { return "cwHScrollBar"; }
};

} // namespace pv
