#pragma once
// The body of the rename dialog: a label, a text box with the current name, Save and Close. Save is
// possible only for a changed, non-empty name and hands it to the owner through NameChanged.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwButton;
class cwLabel;
class cwTextBox;

class cwRename : public WidgetOwner {
public:
    cwRename();
    ~cwRename() override;
    std::string TypeName() const override { return "cwRename"; }

    void Name(const std::string& v);

    cwTextBox& TextBox() const { return *txtName_; }
    cwButton& SaveButton() const { return *btnSave_; }
    cwButton& CloseButton() const { return *btnClose_; }

    Event<const std::string&> NameChanged;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

private:
    void txtName_Change();
    void btnSave_Click();
    void btnClose_Click();

    std::shared_ptr<cwLabel> lblName_;
    std::shared_ptr<cwTextBox> txtName_;
    std::shared_ptr<cwButton> btnSave_, btnClose_;
    std::vector<ScopedConnection> conns_;
    std::string name_;
};

} // namespace pv
