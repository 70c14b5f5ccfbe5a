#pragma once
// The screen pipette: an image button that the user presses and drags anywhere on the screen; while
// it is held, the colour of the screen pixel under the cursor is reported whenever it changes.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class cwButton;

class cwColorButton : public WidgetOwner {
public:
    static constexpr double InnerSize = 16;
    static constexpr int CrossCursor = 32515;

    explicit cwColorButton(std::shared_ptr<ColourHost> host);
    ~cwColorButton() override;
    std::string TypeName() const override { return "cwColorButton"; }

    void Refresh();
    int MousePointer() const;
    void MousePointer(int id);
    // The colour last sampled or set; the let also shows it as the inner button's back colour.
    int32_t Color() const { return color_; }
    void Color(int32_t value);
    int ImageSize() const;
    void ImageSize(int v);
    const std::string& ImageKey() const;
    void ImageKey(const std::string& v);
    const std::string& Caption() const;
    void Caption(const std::string& v);
    int ImageKeyRenderBehaviour() const;
    void ImageKeyRenderBehaviour(int v);
    const std::string& ToolTip() const;
    void ToolTip(const std::string& v);
    int ToolTipDelay() const;
    void ToolTipDelay(int ms);
    int ToolTipDuration() const;
    void ToolTipDuration(int ms);

    bool IsPicking() const { return picking_; }
    cwButton& InnerButton() const { return *btnColor_; }
    // Reads the screen pixel under the cursor and reports it when it differs (one move while held).
    void SampleCursor();

    Event<int32_t> ColorChanged; // Color
    Event<int32_t> MouseUp;      // Color

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    void btnColor_Click();

    std::shared_ptr<ColourHost> host_;
    std::shared_ptr<cwButton> btnColor_;
    int32_t color_ = 0;
    bool picking_ = false;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
