#pragma once
// Edits one colour as hex, RGB and HSL, linked both ways; for the HSL shift filter it edits relative
// shifts instead. The panel collapses to its header strip (swatch and hex box) and expands again.
// ValueChanged tells every change as it is made; MouseUp the end of one: a slider released, a value
// typed into a box and ended by Return, Tab or leaving the box, a wheel run over a slider ended.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cColorItem;
class cwColorSlider;
class cwTextBox;
class PlatformTimer;

class cwColorAdjust : public WidgetOwner {
public:
    // Layout in widget units.
    struct Layout {
        static constexpr double Header = 22, ExpandedHeight = 175;
        static constexpr double HexWidth = 60, HexHeight = 22, HexFontSize = 9;
        static constexpr double SliderHeight = 20;
        static constexpr std::array<double, 6> SliderTops{27, 52, 77, 102, 127, 152};
        static constexpr std::array<double, 3> RelativeTops{30, 55, 80};     // H, S, L in the shift mode
        static constexpr std::array<double, 3> AbsoluteHslTops{105, 130, 155}; // H, S, L back from it
        static constexpr double ArrowLeft = 4, ArrowTop = 4, ArrowSize = 14;
        static constexpr double AnimationStep = 10;
    };
    static constexpr int TimerInterval = 15;
    static constexpr int32_t HslShift = -5; // the filter mode of relative shifts
    static constexpr int32_t NoLayout = -7;

    cwColorAdjust();
    ~cwColorAdjust() override;
    std::string TypeName() const override { return "cwColorAdjust"; }

    void Refresh();
    int32_t ColorFilter() const { return colorFilter_; }
    void ColorFilter(int32_t v);
    // The panel's own item (not a copy); the let loads a copy into the children and raises nothing.
    const std::shared_ptr<cColorItem>& ColorItem() const { return colorItem_; }
    void ColorItem(const cColorItem& item);
    bool Expanded() const { return expanded_; }
    void Expanded(bool v);
    bool ExpandAllowed() const { return expandAllowed_; }
    void ExpandAllowed(bool v) { expandAllowed_ = v; }

    bool Loading() const { return loading_; }
    int32_t AnimHeight() const { return animHeight_; }
    PlatformTimer& DelayTimer() const { return *tmrDelay_; }
    cwTextBox& HexBox() const { return *txtHex_; }
    // "sldRed", "sldGreen", "sldBlue", "sldHue", "sldSat", "sldLum"
    cwColorSlider& Slider(const std::string& key) const;
    // One step of the height animation (the timer's work).
    void AnimationStep();
    // Ends what was typed or wheeled into the panel and not ended yet (MouseUp); nothing without it.
    void EndEdit();

    Event<bool> ExpandedChanged;
    Event<const std::shared_ptr<cColorItem>&> ValueChanged;
    Event<> MouseUp;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_AddedToHierarchy() override;
    void W_Click() override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    enum SliderIndex { Red, Green, Blue, Hue, Sat, Lum };
    bool Relative() const { return colorFilter_ == HslShift; }
    void LoadColorItem();
    void RefreshTracks(bool withHue);
    void RgbSlider_Changed(int index, int32_t value);
    void HslSlider_Changed(int index, int32_t value);
    void InitRGB();
    void ConvertRGBtoHSL();
    void ConvertHSLtoRGB();
    void ReloadAndReport();
    void txtHex_Change();
    void txtHex_Click();
    void txtHex_KeyDown(int KeyCode);
    void EndHexEdit();
    void sldHue_MouseDown();
    void Slider_MouseUp();
    void tmrDelay_Timer();

    std::shared_ptr<cColorItem> colorItem_;
    int32_t colorFilter_ = 0, lastFilter_ = NoLayout;
    bool expanded_ = false, expandAllowed_ = true, loading_ = false;
    bool hexTyped_ = false; // since the last end of an edit
    int32_t mouseDownY_ = 0, animHeight_ = 0;
    std::shared_ptr<PlatformTimer> tmrDelay_;
    std::shared_ptr<cwTextBox> txtHex_;
    std::array<std::shared_ptr<cwColorSlider>, 6> sliders_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
