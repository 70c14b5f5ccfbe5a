#pragma once
// The colour-filter panel of the design view: the seven filter modes of a layer as option buttons,
// the scope (the current layer or all layers), named colour presets with save and delete, and the
// buttons that open the gradient editor and the colour replacement. It writes no filter itself: a
// choice is reported through ValueChanged and the design view applies it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filters/FilterWidgets.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class FilterHost;
class cDesign;
class cRecordset;
class cSVGItem;
class cwButton;
class cwColorReplace3;
class cwDropDownList;
class cwGradient;
class cwLabel;
class cwSaveColorSettings;

class cwColorSettings : public cwBodyWidget {
  public:
    // Layout in widget units; the design view places the panel 220 x 145.
    struct Layout {
        static constexpr double Width = 220, Height = 145;
        static constexpr double LineLeft = 10, LineY = 30; // the line under the scope options
    };

    // The panel and its dialogs work on the design's current layer.
    cwColorSettings(cDesign& design, std::shared_ptr<FilterHost> host);
    ~cwColorSettings() override;
    std::string TypeName() const override { return "cwColorSettings"; }

    // The scope: 0 the current layer, 1 all layers. The let also checks the matching option.
    int32_t Layer() const { return layer_; }
    void Layer(int32_t value);
    // The filter of the checked option (the layer filter values, -1 Original).
    int32_t ColorFilter() const { return colorFilter_; }
    int32_t PreviousFilter() const { return previousFilter_; }
    // Takes over the current layer's filter without raising anything or opening a dialog.
    void Init();
    // Reloads the preset list and selects (and so loads) the preset with that ID; -1: none.
    void Init_DropSettings(int32_t ColorFilter_ID);
    // Checks the option of that filter value (its click runs); other values uncheck every option.
    void SetOptFilter(int32_t filter);

    // Layer (the scope), AddHistory (an undo snapshot is due afterwards), Filter.
    Event<int32_t, bool, int32_t> ValueChanged;
    // The colour replacement saved a colour theme.
    Event<> ThemesChanged;

    // --- the actions behind the controls (the handlers trap and call these) ---
    void FilterOptionClicked(int32_t filter);
    void OpenGradient();
    void OpenColorReplace();
    void SavePreset();
    void DeletePreset();
    void LoadPreset();

    cwButton& FilterOption(int32_t filter) const;
    cwButton& ScopeOption(int32_t scope) const;
    cwButton& GradientButton() const { return *btnGradient_; }
    cwButton& ReplaceButton() const { return *btnColorReplace_; }
    cwButton& SaveButton() const { return *btnSave_; }
    cwButton& DeleteButton() const { return *btnDelete_; }
    cwDropDownList& DropSettings() const { return *dropSettings_; }

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;

  private:
    struct FilterOptionInfo;
    static const std::vector<FilterOptionInfo>& FilterOptions();

    std::shared_ptr<cSVGItem> CurrentLayer() const;
    void RaiseValueChanged(bool AddHistory);
    void UpdateButtonStates();
    // After a dialog that left its mode without a result: back to the mode chosen before (Original
    // when that was the mode itself).
    void FallBackFrom(int32_t mode);
    // The mode's dialog was cancelled: the layer back as it was before the mode was chosen (or the dialog
    // opened), and the fallback unless the layer was in that mode with its result.
    void PutBackOpening(const cDesign::LayerMemo& opening, int32_t mode);
    // The memo taken when the user chose a dialog's mode, for its Cancel; empty otherwise.
    cDesign::LayerMemo TakeOpening();
    std::shared_ptr<cwButton> AddOption(WidgetCore& parent, std::string_view key, std::string_view textKey,
                                        double left, double top, double width);

    cDesign& design_;
    std::shared_ptr<FilterHost> host_;
    int32_t layer_ = 0;
    int32_t colorFilter_ = FilterMode::Unchanged;
    int32_t previousFilter_ = 0;
    bool suppress_ = false, loading_ = false;
    cDesign::LayerMemo opening_;
    std::shared_ptr<cRecordset> presets_;
    std::shared_ptr<cwGradient> gradient_;
    std::shared_ptr<cwColorReplace3> colorReplace_;
    std::shared_ptr<cwSaveColorSettings> saveSettings_;

    std::shared_ptr<cwLabel> lblContent_;
    std::shared_ptr<cwButton> optCurrLayer_, optAllLayers_, optNothing_;
    std::vector<std::shared_ptr<cwButton>> filterOptions_; // in the order of FilterOptions()
    std::shared_ptr<cwButton> btnColorReplace_, btnGradient_, btnSave_, btnDelete_;
    std::shared_ptr<cwDropDownList> dropSettings_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
