#pragma once
// The ICO size dialog: one switch per offered size (cConfig.IcoSizesAll), an other-size switch with
// its box, Default, Ok and Cancel. Ok stores the chosen sizes in cConfig.IcoSizes, the offered sizes
// in ascending order followed by the other size, and saves the settings.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cConfig;
class cwButton;
class cwLabel;
class cwTextBox;

class cwIcoSizes : public WidgetOwner {
public:
    explicit cwIcoSizes(cConfig& config);
    ~cwIcoSizes() override;
    std::string TypeName() const override { return "cwIcoSizes"; }

    // One switch per offered size, then the other-size switch (the last element).
    const std::vector<std::shared_ptr<cwButton>>& Switches() const { return chkSizes_; }
    cwButton& OtherSwitch() const { return *chkSizes_.back(); }
    cwTextBox& txtOtherSize() const { return *txtOtherSize_; }

    void txtOtherSize_Validate(bool& Cancel);
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void btnDefault_Click();
    void txtOtherSize_Change();
    void btnOk_Click();
    void btnCancel_Click();

private:
    std::shared_ptr<cwButton> FindSwitch(const std::string& size) const;

    cConfig& config_;
    std::shared_ptr<cwLabel> lblText_;
    std::vector<std::shared_ptr<cwButton>> chkSizes_;
    std::shared_ptr<cwTextBox> txtOtherSize_;
    std::shared_ptr<cwButton> btnDefault_, btnOk_, btnCancel_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
