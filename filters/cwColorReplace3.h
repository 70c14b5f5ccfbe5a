#pragma once
// The colour replacement of the current layer: a two-column list pairs every colour of the layer's
// stored SVG (or of all base icons or all overlays) with a replacement colour chosen in the colour
// selection beside it. Every change is stored into the layer at once and announced, so that the
// canvas shows it; Ok makes one undo step of the whole change, Cancel puts back what the layer had.
// The chosen colours can also be saved as a new colour theme.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filters/FilterWidgets.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class FilterHost;
class cDesign;
class cSVGItem;
class cwButton;
class cwColorSelection1;
class cwLabel;
class cwTextBox;
class cwVListNew;

class cwColorReplace3 : public cwBodyWidget {
  public:
    // Layout in widget units; the panel shows the dialog 360 x 370.
    struct Layout {
        static constexpr double Width = 360, Height = 370;
        static constexpr double ListLeft = 10, ListTop = 0, ListWidth = 120, ListHeight = 230;
        static constexpr int RowHeight = 34, HeaderHeight = 24, ColumnWidth = 50;
        static constexpr double Swatch = 24, SwatchLeft = 13, SwatchTop = 4, SwatchLine = 2;
        static constexpr double SmallButton = 16, SmallTop = 240;
        static constexpr double DeleteAllLeft = 10, DeleteLeft = 40, ReplaceLeft = 70;
        static constexpr double NameTop = 260, LabelLeft = 10, LabelWidth = 50, NameLeft = 70,
                                NameWidth = 180, FieldHeight = 24;
        static constexpr double SwitchLeft = 10, SwitchTop = 290, SwitchWidth = 200;
        static constexpr double SaveLeft = 260, SaveWidth = 70;
        // Cancel is wider than Ok: "Abbrechen" needs it.
        static constexpr double OkLeft = 120, OkTop = 320, ButtonWidth = 60, ButtonHeight = 30,
                                ButtonGap = 10, CancelWidth = 70;
        static constexpr double SelectionLeft = 130, SelectionTop = 0, SelectionWidth = 220,
                                SelectionHeight = 260;
    };
    // What the all-images switch collects.
    enum Scope { NoImages = 0, AllBaseIcons = 1, AllOverlays = 2 };

    // It edits the design's current layer, which does not change while the dialog is open.
    cwColorReplace3(cDesign& design, std::shared_ptr<FilterHost> host);
    ~cwColorReplace3() override;
    std::string TypeName() const override { return "cwColorReplace3"; }

    Event<bool> ValueChanged; // AddHistory: the layer's lists were stored
    Event<> ThemesChanged;    // a colour theme was saved

    // --- the actions behind the controls (the handlers trap and call these) ---
    void RowClicked();
    void ColorChosen(int32_t colour);
    void DeleteColor();
    void DeleteAllColors();
    void ReplaceWithThemeColors();
    void UseThemeSwitched();
    void Ok();
    void Cancel();
    // The dialog ended with Cancel.
    bool Cancelled() const { return cancelled_; }
    void SaveTheme();
    // The name box is about to lose the focus: the built-in themes' names are refused.
    void ValidateName(bool& cancel);

    const std::vector<int32_t>& OldColors() const { return oldColors_; }
    const std::vector<int32_t>& NewColors() const { return newColors_; }
    int ImageScope() const { return scope_; }

    cwVListNew& ColorList() const { return *vlstColors_; }
    cwColorSelection1* ColorSelection() const { return colorSelection_.get(); }
    cwButton& DeleteButton() const { return *btnDelete_; }
    cwButton& DeleteAllButton() const { return *btnDeleteAll_; }
    cwButton& ReplaceButton() const { return *btnReplace_; }
    cwButton& UseThemeSwitch() const { return *btnUseTheme_; }
    cwButton& SaveButton() const { return *btnSave_; }
    cwTextBox& NameBox() const { return *txtName_; }

    void W_AddedToHierarchy() override;

  private:
    // The current layer to read; ChangeLayer changes it through the design.
    const cSVGItem& Layer() const;
    void ChangeLayer(const std::function<void(cSVGItem&)>& change);
    void InitReplaceColors();
    void CollectLayerColors();
    void CollectImagesColors();
    void LoadStoredReplaceColors();
    // The lists are set: the list gets one row per colour and its first row.
    void ShowRows();
    void StoreReplaceColors();
    void ApplyReplaceColors(bool addHistory);
    void UpdateButtonStates();
    void UpdateSaveButton();
    // A row's new colour when the user removes it: its old colour in the all-images mode, else none.
    int32_t ClearedColor(size_t row) const;
    void ShowInSelection(int32_t colour);
    int CurrentRow() const;
    void DrawHeader(DrawingContext& CC, double dy);
    void DrawRow(int index, DrawingContext& CC);

    cDesign& design_;
    std::shared_ptr<FilterHost> host_;
    std::vector<int32_t> oldColors_, newColors_;
    int scope_ = NoImages;
    std::shared_ptr<cSVGItem> opening_;
    bool cancelled_ = false;
    bool loading_ = false, hasReplacement_ = false;

    std::shared_ptr<cwVListNew> vlstColors_;
    std::shared_ptr<cwButton> btnDeleteAll_, btnDelete_, btnReplace_, btnUseTheme_, btnSave_, btnOk_,
        btnCancel_;
    std::shared_ptr<cwLabel> lblName_;
    std::shared_ptr<cwTextBox> txtName_;
    std::shared_ptr<cwColorSelection1> colorSelection_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
