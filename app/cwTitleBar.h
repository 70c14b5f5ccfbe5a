#pragma once
// The main window's title bar (logo, product label, version) and its window buttons.
#include <memory>
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class cwButton;
class cwImage;
class cwLabel;

class cwFormButtons : public WidgetOwner {
public:
    cwFormButtons();
    std::string TypeName() const override { return "cwFormButtons"; }

    // Maximise to the work area of the monitor under the buttons, or restore the saved rectangle.
    void btnMax_Click();
    void btnMin_Click();
    // Asks "SaveDesign" when needed, then unloads the main window unless the user kept it open.
    void btnClose_Click();
    // The close question: true when the window may close.
    bool ConfirmClose();

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject*) override;
    void W_MouseEnter(WidgetCore*) override;
    void W_MouseLeave(WidgetCore*) override;

    std::shared_ptr<cwButton> btnMin, btnMax, btnClose;

private:
    std::shared_ptr<cwButton> AddButton(const std::string& key, double left, const std::string& imageKey,
                                        const std::string& toolTipKey);
};

class cwTitleBar : public WidgetOwner {
public:
    cwTitleBar();
    std::string TypeName() const override { return "cwTitleBar"; }

    std::shared_ptr<cwFormButtons> FormButtons;
    void Version(const std::string& text);
    const std::string& Version() const { return version_; }

    void W_Resize() override;
    void W_AddedToHierarchy() override;
    void W_DblClick() override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_MouseEnter(WidgetCore*) override;
    void W_MouseLeave(WidgetCore*) override;

private:
    // The button group 100 units from the right edge of the menu-bar form.
    void PlaceFormButtons();

    std::shared_ptr<cwImage> imgLogo;
    std::shared_ptr<cwLabel> lblPellavine, lblVersion;
    std::string version_;
};

} // namespace pv
