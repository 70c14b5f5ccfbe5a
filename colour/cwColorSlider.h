#pragma once
// A horizontal slider for one whole-number colour component: label, a track painted through colour
// stops, two arrow markers at the value, and a value box (a text box over a spin list). A value typed
// or wheeled changes the colour at once and ends, like a drag, with one MouseUp: typing at Return, Tab
// or when the box loses the focus, wheeling when the pointer leaves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/cColorStop.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwLabel;
class cwTextBox;
class cwUpDown;
class DataSource;

class cwColorSlider : public WidgetOwner {
public:
    // Layout in widget units.
    struct Layout {
        static constexpr double LabelLeft = 3, LabelWidth = 10, Height = 20;
        static constexpr double TrackLeft = 20, TrackTop = 2, TrackHeight = 16, ImageHeight = 14;
        static constexpr double TrackSpare = 80;      // widget width less track width
        static constexpr double PressMargin = 2;      // presses this far beside the track still count
        static constexpr double BoxFromRight = 50, BoxWidth = 45;
        static constexpr double TextWidth = 29, TextHeight = 18, TextFontSize = 8;
        static constexpr double Marker = 8;
    };
    static constexpr int ArrowPart = 14;

    cwColorSlider();
    ~cwColorSlider() override;
    std::string TypeName() const override { return "cwColorSlider"; }

    void Refresh() {}
    void Init(const std::string& Name, int32_t Min, int32_t Max, int32_t Value, const std::vector<cColorStop>& Stops);
    std::vector<cColorStop> ColorStops() const { return stops_.value_or(std::vector<cColorStop>{}); }
    void ColorStops(const std::vector<cColorStop>& stops);
    const std::string& Name() const { return name_; }
    void Name(const std::string& v);
    const std::string& ImageKey() const { return imageKey_; }
    void ImageKey(const std::string& v) { imageKey_ = v; }
    bool DrawBorder() const { return drawBorder_; }
    void DrawBorder(bool v) { drawBorder_ = v; }
    int32_t Max() const { return max_; }
    void Max(int32_t v);
    int32_t Min() const { return min_; }
    void Min(int32_t v);
    int32_t Value() const { return value_; }
    void Value(int32_t v);
    bool Enabled() const { return enabled_; }
    void Enabled(bool v);
    void InitMinMax(int32_t Min, int32_t Max);
    int32_t HueColor() const { return hueColor_; }

    int32_t TrackLeft() const { return trackLeft_; }
    int32_t TrackWidth() const { return trackWidth_; }
    int32_t MarkerX() const { return markerX_; }
    bool Dragging() const { return dragging_; }
    cwTextBox* ValueBox() const { return txtValue_.get(); }
    cwUpDown* SpinList() const { return upDn_.get(); }
    const std::shared_ptr<DataSource>& Values() const { return dsValues_; }

    // Ends the typing or wheeling since the last end (MouseUp); nothing when there was none.
    void EndEdit();

    Event<int32_t> Changed; // Value
    Event<> MouseUp;
    Event<> MouseDown;
    Event<> MouseMove;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_AddedToHierarchy() override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    void InitUpDnValue();
    double ClampToTrack(double x) const;
    void ValueFromPointer(double x);
    void ReadHueColor(double x);
    void txtValue_Change();
    void ProcessValueBox();
    void txtValue_Click();
    void dsValues_Move(int row);
    void UpDnValue_MouseUp();
    void txtValue_KeyDown(int KeyCode);

    std::string name_, imageKey_;
    int32_t min_ = 0, max_ = 0, value_ = 0;
    std::optional<std::vector<cColorStop>> stops_;
    bool drawBorder_ = false, enabled_ = false, dragging_ = false;
    bool typed_ = false, wheeled_ = false; // since the last end of an edit
    int32_t hueColor_ = 0;
    int32_t trackLeft_ = int32_t(Layout::TrackLeft), trackWidth_ = 0, markerX_ = 0;
    int arrowState_ = 0;
    std::shared_ptr<cwLabel> lblName_;
    std::shared_ptr<cwUpDown> upDn_;
    std::shared_ptr<cwTextBox> txtValue_;
    std::shared_ptr<DataSource> dsValues_;
    std::vector<ScopedConnection> conns_, dsConns_;
};

} // namespace pv
