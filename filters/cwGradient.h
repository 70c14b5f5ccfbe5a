#pragma once
// The gradient editor: a linear gradient in one of four directions or a radial one with a movable
// centre, its colour stops on the stop bar with colour, opacity and position of the selected stop,
// and named gradient presets. Every edit is written into the current layer at once and the canvas
// redrawn; Cancel puts the whole layer back as it was at Init, Ok keeps the gradient as the
// default of layers that have none and raises Changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filters/FilterWidgets.h"
#include "platform/core/Event.h"
#include "platform/core/Variant.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class DataSource;
class FilterHost;
class cDesign;
class KeyedCollection;
class cRecordset;
class cSVGItem;
class cwAngle;
class cwButton;
class cwColorButton;
class cwColorSelection1;
class cwDropDownList;
class cwGradSlider;
class cwLabel;
class cwLoadSettings;
class cwSaveSettings;
class cwTextBox;
class cwUpDown;
class cwVListNew;

class cwGradient : public cwBodyWidget {
  public:
    // Layout in widget units; the panel shows the editor 250 x 220.
    struct Layout {
        static constexpr double Width = 250, Height = 220;
        static constexpr double SliderLeft = 10, SliderTop = 70, SliderSpare = 20, SliderHeight = 30;
        static constexpr double ThumbnailSide = 20;
        static constexpr double ColorDialogWidth = 220, ColorDialogHeight = 280;
        static constexpr double LoadDialogWidth = 320, LoadDialogHeight = 260, LoadDialogGap = 330;
        static constexpr double SaveDialogWidth = 320, SaveDialogHeight = 200;
    };
    static constexpr int32_t GradientPresets = 1; // TemplateTypes_ID of gradient presets
    static constexpr int ThumbnailSize = 32;

    // It edits the design's current layer, which does not change while the editor is open.
    cwGradient(cDesign& design, std::shared_ptr<FilterHost> host);
    ~cwGradient() override;
    std::string TypeName() const override { return "cwGradient"; }

    // Takes the copy of the current layer and gives a layer without stops the stored default
    // gradient or black to white; nothing without a current layer.
    void Init();
    // The current layer's property bag differs from the copy Init took.
    bool IsSettingsChanged() const;

    // Raised by Ok only, before the dialog closes, whether or not anything changed.
    Event<> Changed;

    // --- the actions behind the controls (the handlers trap and call these) ---
    void Ok();
    void Cancel();
    // The dialog ended with Cancel.
    bool Cancelled() const { return cancelled_; }
    void ChooseDirection();
    void CentreRadial();
    void InvertClicked();
    void OpacityTextChanged();
    void PositionTextChanged();
    void OpacityMoved(int row);
    void PositionMoved(int row);
    void StopSelected(int32_t index);
    // The colour popup at the colour button; returns when it has closed.
    void ShowColorSelection();
    void StopColourChosen(int32_t colour);
    // Applies a gradient settings text (a preset): stop 0 selected and shown.
    void ApplySettingsText(const std::string& settings);
    void SavePreset();
    void OpenPresets();
    // The preset list from the database; the row to select afterwards (-1: none).
    void InitvlstTemplates(int index);
    // The 32 x 32 PNG of the preset thumbnail: the shape "Filled_Rectangle" filled with the current
    // gradient, framed; empty when the shape library has no such shape.
    Bytes ThumbnailPng();

    int32_t StopIndex() const { return stopIndex_; }
    const std::string& PresetName() const { return presetName_; }
    const std::string& PresetDescription() const { return presetDescription_; }
    const std::shared_ptr<cSVGItem>& Snapshot() const { return snapshot_; }

    cwGradSlider* Slider() const { return slider_.get(); }
    cwAngle& Angle() const { return *angle_; }
    cwDropDownList& DropRadial() const { return *dropRadial_; }
    cwButton& ColorButton() const { return *btnColor_; }
    cwButton& InvertSwitch() const { return *chkGradInvert_; }
    cwButton& CenterButton() const { return *btnCenter_; }
    cwColorButton& Pipette() const { return *btnPipette_; }
    cwTextBox& OpacityBox() const { return *txtOpacity_; }
    cwTextBox& PositionBox() const { return *txtPos_; }
    cwVListNew& Templates() const { return *vlstTemplates_; }

    void W_AddedToHierarchy() override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

  private:
    // The current layer to read; ChangeLayer changes it through the design.
    const cSVGItem& Layer() const;
    void ChangeLayer(const std::function<void(cSVGItem&)>& change);
    // Fills the controls from the layer.
    void ShowGradientSettings();
    void RefreshCanvas();
    void ShowStopValue(cwTextBox& box, double fraction);
    // A percent box changed: clamped to 0..100, then its spin box follows the number.
    void BoxChanged(cwTextBox& box, DataSource& spin);
    // A percent spin box moved: the value / 100 into the key of the selected stop.
    void SpinMoved(DataSource& spin, cwTextBox& box, const char* stopKey);
    std::shared_ptr<cwUpDown> AddPercentBox(std::shared_ptr<cwTextBox>& box, std::shared_ptr<DataSource>& ds,
                                            const char* spinKey, const char* boxKey, double top);
    void ConnectHandlers();

    cDesign& design_;
    std::shared_ptr<FilterHost> host_;
    std::shared_ptr<cSVGItem> snapshot_;
    bool cancelled_ = false;
    int32_t stopIndex_ = 0;
    bool loading_ = false;
    std::string presetName_, presetDescription_;
    std::shared_ptr<cRecordset> presetRows_;
    std::shared_ptr<KeyedCollection> directionRows_;
    std::shared_ptr<DataSource> dsOpacity_, dsPos_;
    std::shared_ptr<cwLoadSettings> loadDialog_;
    std::shared_ptr<cwSaveSettings> saveDialog_;
    std::shared_ptr<cwColorSelection1> colorSelection_;

    std::shared_ptr<cwLabel> lblDirection_, lblColor_, lblOpacity_, lblPos_;
    std::shared_ptr<cwDropDownList> dropRadial_;
    std::shared_ptr<cwButton> btnColor_, btnSave_, btnOpen_, chkGradInvert_, btnCenter_, btnOk_, btnCancel_;
    std::shared_ptr<cwVListNew> vlstTemplates_;
    std::shared_ptr<cwColorButton> btnPipette_;
    std::shared_ptr<cwGradSlider> slider_;
    std::shared_ptr<cwAngle> angle_;
    std::shared_ptr<cwUpDown> upDnOpacity_, upDnPos_;
    std::shared_ptr<cwTextBox> txtOpacity_, txtPos_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
