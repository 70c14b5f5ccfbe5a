#pragma once
// The colour popup: a Theme tab (the theme chooser) and a Color tab (the adjustment panel), the
// pipette, a button that empties the colour, Ok and Cancel. Every change is reported at once;
// Cancel reports the starting colour again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class cColorItem;
class cwButton;
class cwColorAdjust;
class cwColorButton;
class cwColorThemes;
class cwLabel;
class cwTabItem;

class cwColorSelection1 : public WidgetOwner {
public:
    // Layout in widget units; W and H are the inner size when the popup joins the widget tree.
    struct Layout {
        static constexpr double SmallButton = 20, ButtonTop = 4, PipetteLeft = 160, EmptyLeft = 190;
        static constexpr double PanelLeft = 10, PanelTop = 30, PanelSize = 200;
        static constexpr double TabLeft = 10, TabHeight = 30, TabSpare = 80; // the strip is W - 80 wide
        // Cancel is wider than Ok: "Abbrechen" needs it.
        static constexpr double OkFromBottom = 40, OkShift = 30, OkWidth = 60, OkHeight = 30, CancelStep = 70,
                                CancelWidth = 70;
    };

    explicit cwColorSelection1(std::shared_ptr<ColourHost> host);
    ~cwColorSelection1() override;
    std::string TypeName() const override { return "cwColorSelection1"; }

    // The current colour, -1 when empty. The let also sets the colour that Cancel restores and raises
    // nothing.
    int32_t Color() const;
    void Color(int32_t value);
    bool ShowPipette() const { return showPipette_; }
    void ShowPipette(bool v);
    bool ShowEmptyButton() const { return showEmptyButton_; }
    void ShowEmptyButton(bool v);
    bool ShowOkButton() const { return showOkButton_; }
    void ShowOkButton(bool v);
    // The theme shown on the Theme tab; only while the popup is in a widget tree.
    int32_t ColorThemesID() const;
    void ColorThemesID(int32_t ID);
    // 0 Theme tab, 1 Color tab.
    int SelectionTab() const { return selectionTab_; }

    // The actions behind the buttons and keys.
    void SelectTab(cwTabItem& tab);
    void Cancel();
    void EmptyColor();
    void Ok();

    cwColorButton& Pipette() const { return *btnPipette_; }
    cwButton& EmptyButton() const { return *btnEmpty_; }
    cwColorThemes* Themes() const { return themes_.get(); }
    cwColorAdjust* Adjust() const { return adjust_.get(); }
    cwTabItem* ThemeTab() const { return tabTheme_.get(); }
    cwTabItem* ColorTab() const { return tabColor_.get(); }
    cwButton* OkButton() const { return btnOk_.get(); }
    cwButton* CancelButton() const { return btnCancel_.get(); }

    Event<int32_t> ColorChanged;                          // Color
    Event<int32_t, const std::string&> ThemeChanged;      // ThemeID, ThemeName

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_AddedToHierarchy() override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    void LoadIntoAdjust();
    void ThemesPicked();

    std::shared_ptr<ColourHost> host_;
    std::shared_ptr<cColorItem> current_, restore_;
    int selectionTab_ = 0;
    bool showPipette_ = true, showEmptyButton_ = true, showOkButton_ = true;
    std::shared_ptr<cwButton> btnEmpty_, btnOk_, btnCancel_;
    std::shared_ptr<cwColorButton> btnPipette_;
    std::shared_ptr<cwColorThemes> themes_;
    std::shared_ptr<cwColorAdjust> adjust_;
    std::shared_ptr<cwLabel> lblTab_;
    std::shared_ptr<cwTabItem> tabTheme_, tabColor_;
    cwTabItem* currentTab_ = nullptr;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
