#pragma once
// The custom-palette page of the theme editor: up to 40 colours in a grid of slots, filled from a
// user theme, the pipette, the adjustment panel and the colours of the design's images; slots are
// moved by dragging and copied by dragging with Ctrl.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class cColorItem;
class cDesign;
class cwButton;
class cwColorAdjust;
class cwColorButton;
class cwDropDownList;
class KeyedCollection;

class cwCustomPalette : public WidgetOwner {
public:
    // Layout in widget units.
    struct Layout {
        static constexpr double DropLeft = 10, DropTop = 10, DropWidth = 200, DropHeight = 24;
        static constexpr double ButtonTop = 14, ButtonSize = 16;
        static constexpr double DeleteThemeLeft = 220, PipetteLeft = 240, ImageColorsLeft = 260;
        static constexpr double AddImageColorsLeft = 280, BaseColorsLeft = 300;
        static constexpr double AdjustLeft = 10, AdjustTop = 50, AdjustWidth = 295, AdjustHeight = 180;
        static constexpr double SlotButtonLeft = 310, DeleteAllTop = 244, DeleteTop = 274;
        // The grid: rows of SlotsPerRow squares of SlotSize, SlotSize + SlotGap apart, the first row
        // one step below the grid origin.
        static constexpr int SlotsPerRow = 10;
        static constexpr double SlotSize = 22, SlotGap = 8, SlotStep = SlotSize + SlotGap;
        static constexpr double GridSpare = 25;     // page width left beside the grid, halved on each side
        static constexpr double GridAboveAdjust = 20; // the grid origin lies this far above the panel's bottom
        static constexpr double SlotLine = 2;
    };
    static constexpr int SlotCount = 40;
    static constexpr int32_t Empty = -1;
    // What the base-colours button reads.
    enum BaseColors : int32_t { NoBaseColors = 0, BaseIconColors = 1, OverlayColors = 2 };

    // The image buttons read the design's current layer, its row among the layers and the base-icon
    // and overlay selections.
    cwCustomPalette(std::shared_ptr<ColourHost> host, cDesign& design);
    ~cwCustomPalette() override;
    std::string TypeName() const override { return "cwCustomPalette"; }

    // The colours of the filled slots in slot order (no keys).
    std::shared_ptr<KeyedCollection> ColorSelection() const;
    // Slot i takes item i by position, the slots beyond the collection become empty (items beyond 40
    // are ignored, -1 empties); slot 1 is selected and its colour goes to the adjustment panel.
    void ColorSelection(const KeyedCollection& colors);
    // Empties all slots and selects slot 1.
    void ClearSelection();
    // Reloads the user themes into the drop-down; none is chosen afterwards.
    void InitThemes();

    // Slots are numbered 1 to 40 here as on the screen.
    int32_t SlotColor(int slot) const;
    int SelectedSlot() const { return selectedSlot_; }
    int DragSlot() const { return dragSlot_; }
    int32_t BaseColorMode() const { return baseColorMode_; }
    // The grid origin, and the slot whose square holds a point of the page (0: none).
    void GridOrigin(double& x0, double& y0) const;
    int GetSlotAt(double x, double y) const;

    // The work behind the buttons and the drop-down.
    void LoadTheme();
    void DeleteTheme();
    void DeleteSelectedColor();
    void DeleteAllColors();
    void GetImageColors();
    void AddImageColors();
    void GetBaseColors();

    cwDropDownList& DropDown() const { return *drop_; }
    cwColorAdjust& ColorAdjust() const { return *adjust_; }
    cwColorButton& Pipette() const { return *btnPipette_; }
    cwButton& Button(const std::string& key) const;

    Event<const std::string&> ThemeChanged; // Name
    Event<> ThemeDeleted;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_AddedToHierarchy() override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

private:
    void AddChildren();
    void ConnectChildren();
    void InitImageButtons();
    int32_t& Slot(int slot) { return slots_[size_t(slot - 1)]; }
    bool Filled(int slot) const { return SlotColor(slot) != Empty; }
    int FilledCount() const;
    const std::shared_ptr<cColorItem>& SlotColorItem();
    void ShowSlotColor(int32_t color);
    void FillSlots(const std::vector<int32_t>& colors);
    std::vector<int32_t> LayerColors() const;
    bool CanDeleteTheme() const;
    void UpdateButtonStates();
    void RenderColorSlots(DrawingContext& cc);
    void ColorAdjust_ValueChanged(const std::shared_ptr<cColorItem>& item);
    void btnPipette_ColorChanged(int32_t color);

    std::shared_ptr<ColourHost> host_;
    cDesign& design_;
    std::array<int32_t, SlotCount> slots_;
    int selectedSlot_ = 1, dragSlot_ = -1;
    int32_t baseColorMode_ = NoBaseColors;
    std::shared_ptr<cColorItem> slotColorItem_;
    std::shared_ptr<KeyedCollection> themeList_;
    std::shared_ptr<cwDropDownList> drop_;
    std::shared_ptr<cwButton> btnDeleteTheme_, btnGetImageColors_, btnAddImageColors_, btnGetBaseColors_;
    std::shared_ptr<cwButton> btnDeleteAll_, btnDelete_;
    std::shared_ptr<cwColorButton> btnPipette_;
    std::shared_ptr<cwColorAdjust> adjust_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
