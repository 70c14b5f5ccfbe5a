#pragma once
// The theme chooser: a drop-down of the colour themes, the swatches of the chosen one in a scrolled
// container, a button that opens the theme editor and one that deletes the chosen theme.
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
class cwDropDownList;
class cwLabel;
class cwThemesPalette;
class cwVScrollBar;
class DataSource;

class cwColorThemes : public WidgetOwner {
public:
    // Layout in widget units.
    struct Layout {
        static constexpr double DropLeft = 5, DropTop = 4, DropWidth = 135, DropWidthNoButtons = 190, DropHeight = 20;
        static constexpr double ColorsLeft = 150, DeleteLeft = 173, ButtonTop = 8, ButtonSize = 16;
        static constexpr double ContentLeft = 5, ContentTop = 30, ContentWidth = 170, ContentHeight = 130;
        static constexpr double GridWidth = 180, GridHeight = 300;
        static constexpr double ScrollLeft = 175, ScrollWidth = 15;
        static constexpr int ScrollMax = 300, ScrollLarge = 170, ScrollSmall = 16;
        static constexpr double EditorWidth = 345, EditorHeight = 470;
    };

    explicit cwColorThemes(std::shared_ptr<ColourHost> host);
    ~cwColorThemes() override;
    std::string TypeName() const override { return "cwColorThemes"; }

    // The colour last picked (the object itself); the let stores a clone, redraws and raises ValueChanged.
    const std::shared_ptr<cColorItem>& ColorItem() const { return colorItem_; }
    void ColorItem(const cColorItem& item);
    // ID of the theme chosen in the drop-down (0 without one); the let chooses the theme with this ID.
    int32_t ColorThemesID() const;
    void ColorThemesID(int32_t ID);
    bool ShowButtons() const { return showButtons_; }
    void ShowButtons(bool v);
    // Reloads the theme list.
    void Init();

    // Whether the chosen theme may be deleted (not a built-in one).
    bool CanDeleteTheme() const;
    // Deletes the chosen theme after the question (the delete button's work).
    void DeleteTheme();
    // Opens the theme editor (the new-theme button's work).
    void ShowThemeEditor();

    cwDropDownList& DropDown() const { return *drop_; }
    cwThemesPalette& Palette() const { return *palette_; }
    cwVScrollBar& VScroll() const { return *vScroll_; }
    cwButton& DeleteButton() const { return *btnDelete_; }
    cwButton& ColorsButton() const { return *btnColors_; }

    Event<> ValueChanged;
    Event<int32_t, const std::string&> ThemeChanged; // ThemeID, ThemeName

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    void LoadThemes();
    void DropDown_Click();
    void ThemeSwitch();
    void btnColors_Click();
    void btnDelete_Click();
    void ThemesPalette_ValueChanged(int32_t Color);
    void ThemesPalette_Scroll(int LineOffset);
    void ScrollByLines(int LineOffset);
    void SyncPaletteScroll();

    std::shared_ptr<ColourHost> host_;
    std::shared_ptr<cColorItem> colorItem_;
    bool showButtons_ = true;
    std::shared_ptr<cwDropDownList> drop_;
    std::shared_ptr<cwButton> btnColors_, btnDelete_;
    std::shared_ptr<cwLabel> content_;
    std::shared_ptr<cwThemesPalette> palette_;
    std::shared_ptr<cwVScrollBar> vScroll_;
    std::shared_ptr<WidgetOwner> editor_; // only while its dialog is open
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
