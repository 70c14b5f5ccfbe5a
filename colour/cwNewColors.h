#pragma once
// The colour-theme editor: two pages chosen by tabs (the generated palette and the custom palette),
// a name box, Save and Close. Save writes the colours of the page on show as a theme; the dialog stays
// open so that several themes can be made.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class cDesign;
class cwButton;
class cwCustomPalette;
class cwLabel;
class cwPalette;
class cwTabItem;
class cwTextBox;

class cwNewColors : public WidgetOwner {
public:
    // Layout in widget units.
    struct Layout {
        static constexpr double TabHeight = 30, PageTop = 30;
        static constexpr double PaletteWidth = 350, PaletteHeight = 340;
        static constexpr double CustomLeft = 10, CustomWidth = 350, CustomHeight = 370;
        static constexpr double NameTop = 390, NameHeight = 24, LabelLeft = 10, LabelWidth = 50;
        static constexpr double NameLeft = 70, NameWidth = 260;
        static constexpr double ButtonTop = 430, ButtonWidth = 80, ButtonHeight = 30;
        static constexpr double SaveFromCentre = 90, ButtonGap = 20;
    };

    cwNewColors(std::shared_ptr<ColourHost> host, cDesign& design);
    ~cwNewColors() override;
    std::string TypeName() const override { return "cwNewColors"; }

    // The work behind the tabs, the name box and the buttons.
    void SelectTab(cwTabItem& tab);
    // True when the name may not leave the name box (a built-in theme's name); says so.
    bool RefuseName();
    void Save();
    void Close();

    cwPalette* Palette() const { return palette_.get(); }
    cwCustomPalette* CustomPalette() const { return custom_.get(); }
    cwTabItem* PaletteTab() const { return tabPalette_.get(); }
    cwTabItem* CustomTab() const { return tabCustom_.get(); }
    cwTabItem* CurrentTab() const { return currentTab_; }
    cwTextBox* NameBox() const { return txtName_.get(); }
    cwButton* SaveButton() const { return btnSave_.get(); }
    cwButton* CloseButton() const { return btnClose_.get(); }

    Event<> ThemesChanged;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_AddedToHierarchy() override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    void txtName_Change();
    void Message(const std::string& textKey);

    std::shared_ptr<ColourHost> host_;
    cDesign& design_;
    std::shared_ptr<cwLabel> lblTab_, lblName_;
    std::shared_ptr<cwTabItem> tabPalette_, tabCustom_;
    cwTabItem* currentTab_ = nullptr;
    std::shared_ptr<cwPalette> palette_;
    std::shared_ptr<cwCustomPalette> custom_;
    std::shared_ptr<cwTextBox> txtName_;
    std::shared_ptr<cwButton> btnSave_, btnClose_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
