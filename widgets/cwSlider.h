#pragma once
// A whole-number slider: a painted track and a text-box thumb that shows the value and its unit,
// can be dragged along the track and takes typed digits (applied one second after the last change, or
// at once by Return or when the thumb loses the focus).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwTextBox;
class PlatformTimer;

class cwSlider : public WidgetOwner {
public:
    cwSlider();
    ~cwSlider() override;
    std::string TypeName() const override { return "cwSlider"; }

    // True while a mouse button pressed on the thumb is held; owners may read and reset it.
    bool MouseKeyDown = false;

    const std::string& Unit() const { return unit_; }
    void Unit(const std::string& v) { unit_ = v; }
    int32_t Min() const { return min_; }
    void Min(int32_t m);
    int32_t Max() const { return max_; }
    void Max(int32_t m);
    int32_t Value() const { return value_; }
    void Value(int32_t v);

    int32_t TrackLength() const { return trackLength_; }
    int32_t ThumbWidth() const { return thumbWidth_; }
    cwTextBox& Thumb() const { return *txtButton_; }
    PlatformTimer& DelayTimer() const { return *tmrDelay_; }
    // A typed number applied now, a wheel run ended: MouseUp when there was one.
    void EndEdit();

    Event<> ValueChanged;
    // The end of a gesture: a release on the thumb, the pointer leaving after wheel steps or the wheel
    // resting for the typing delay, a typed number applied.
    Event<> MouseUp;
    Event<> MouseDown;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_Resize() override;
    void W_AddedToHierarchy() override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

    // The number at the start of a thumb text: digits with blanks between them skipped, up to the first
    // other character ("45 %" gives 45, "" gives 0).
    static double ReadNumber(const std::string& text);

private:
    void PositionThumb();
    void ThumbTextRule();
    void SetValueFromX(double x);
    void txtButton_Change();
    void tmrDelay_Timer();
    // The typing delay's work: a typed number applied, the thumb text rewritten; a typed number or a
    // wheel run ends the gesture.
    void ApplyTyped();
    // Digits typed into the thumb wait for the delay.
    bool TypedWaiting() const;
    void SelectAllThumbText();

    std::shared_ptr<cwTextBox> txtButton_;
    std::shared_ptr<PlatformTimer> tmrDelay_;
    std::vector<ScopedConnection> conns_;
    int32_t min_ = 0, max_ = 100, value_ = 100;
    int32_t trackLength_ = 0, thumbWidth_ = 50;
    std::string unit_;
    bool wheelFlag_ = false;
    bool positioning_ = false;
};

} // namespace pv
