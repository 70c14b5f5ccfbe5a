#pragma once
// The progress bar: a rounded, shaded box with a theme-drawn bar and an optional caption. Lies
// vertically (filling upwards) when narrower than high; styles 1 and 2 run a marquee.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class PlatformTimer;
class TaskbarProgress;

class cwProgressBar : public WidgetOwner {
public:
    cwProgressBar();
    ~cwProgressBar() override;
    std::string TypeName() const override { return "cwProgressBar"; }

    // The caption of a bar that has done `done` of `count`: the nearest whole percent (halves to the
    // even one) and "%" without a blank, "0%" while there is nothing to do; one form at rest and running.
    static std::string PercentText(double done, double count);

    void Clear();
    float Value() const { return value_; }
    void Value(float v);
    float Min() const { return min_; }
    void Min(float v);
    float Max() const { return max_; }
    void Max(float v);
    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& t);
    double BorderRadius() const { return borderRadius_; }
    void BorderRadius(double r);
    bool ReflectInTaskBar() const { return taskbar_ != nullptr; }
    void ReflectInTaskBar(bool b);
    // 0 normal bar, 1 marquee that wraps, 2 marquee that bounces.
    int32_t Style() const { return style_; }
    void Style(int32_t s);

    // The marquee timer (present only in styles 1 and 2) and its tick.
    const std::shared_ptr<PlatformTimer>& MarqueeTimer() const { return marquee_; }
    void MarqueeTimer_Timer();

    // Start and end of the bar along the box (the last paint's geometry); for a box of that length.
    void BarExtent(double length, double& x, double& end) const;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;

private:
    void DrawProgressBar(DrawingContext& CC);
    void DrawBackground(DrawingContext& CC, double alpha);
    void DrawFrame(DrawingContext& CC);
    void DrawBar(DrawingContext& CC);
    void DrawCaption(DrawingContext& CC);
    void ReportTaskbarState(int state);
    bool HostWindow(intptr_t& hWnd) const;

    std::shared_ptr<PlatformTimer> marquee_;
    ScopedConnection marqueeConn_;
    TaskbarProgress* taskbar_ = nullptr;
    double barLength_ = 0, barThickness_ = 0, width_ = 0, height_ = 0, alpha_ = 1;
    int32_t style_ = 0;
    float min_ = 0, max_ = 100, value_ = 0;
    std::string caption_;
    double borderRadius_ = 2.5;
};

} // namespace pv
