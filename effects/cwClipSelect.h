#pragma once
// The clip-form editor: the current layer is clipped by a circle or a rounded square, each with an
// optional extra line, showing only inside or only outside the form. Position, size and corner radius
// are typed or stepped in whole 256ths of the icon area; every change is written into the layer at
// once and reported by ValueChanged.
#include <cstdint>
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwTextBox;

// The clip defaults: the eight clip fields of the layer (not its colour, existence or visibility) as
// the bag of a fresh layer, stored in the settings and saved.
void SaveClipDefaults(const cSVGItem& layer, cConfig& config);

class cwClipSelect : public cwEditorBody {
  public:
    static constexpr const char* CaptionKey = "ClipWithForm";
    static constexpr double DialogWidth = 290, DialogHeight = 210;
    // The forms of ClipShapeForms.
    static constexpr int32_t Circle = 0, CircleAndLine = 1, Rectangle = 2, RectangleAndLine = 3;

    explicit cwClipSelect(EditorContext ctx);
    ~cwClipSelect() override;
    std::string TypeName() const override { return "cwClipSelect"; }

    // Shows the current layer's clip; writes nothing.
    void Init();
    // A clip field other than ClipExists and ClipVisible differs from the copy.
    bool IsClipChanged() const;
    // The clip fields were written, put back (Cancel) or the clip removed (Delete).
    Event<> ValueChanged;

    void DropShapes_Click();
    void txtPosX_Change();
    void txtPosY_Change();
    void txtSize_Change();
    void txtRadius_Change();
    void txtSize_Click();
    void txtSize_Validate(bool& Cancel);
    void dsPosX_Move(int NewRowIdxZeroBased);
    void dsPosY_Move(int NewRowIdxZeroBased);
    void dsSize_Move(int NewRowIdxZeroBased);
    void dsRadius_Move(int NewRowIdxZeroBased);
    void btnColor_Click();
    void ColorSelection_ColorChanged(int32_t Color);
    void btnInvert_Click();
    // Stores the clip defaults and closes.
    void btnOk_Click() override;
    // Puts the whole bag back and closes.
    void btnCancel_Click() override;
    // Asks; on Yes the layer loses its form clip and the dialog closes.
    void btnDelete_Click();
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

    // The largest radius the size allows (a quarter of it, at most the list's 64).
    int32_t MaxRadius() const { return maxRadius_; }
    cwDropDownList& DropShapes() const { return *dropShapes_; }
    cwUpDown& UpDnPosX() const { return *upDnPosX_; }
    cwUpDown& UpDnPosY() const { return *upDnPosY_; }
    cwUpDown& UpDnSize() const { return *upDnSize_; }
    cwUpDown& UpDnRadius() const { return *upDnRadius_; }
    cwTextBox& TxtPosX() const { return *txtPosX_; }
    cwTextBox& TxtPosY() const { return *txtPosY_; }
    cwTextBox& TxtSize() const { return *txtSize_; }
    cwTextBox& TxtRadius() const { return *txtRadius_; }
    cwButton& ColorButton() const { return *btnColor_; }
    cwButton& InvertButton() const { return *btnInvert_; }

  private:
    void PositionChanged(cwTextBox& box, DataSource& ds);
    void RowMoved(cwTextBox& box, const DataSource& ds);
    void SetMaxRadius(int32_t size);
    void ShowFormControls(int32_t form);
    // The controls into the layer's clip fields (not while loading), then ValueChanged.
    void ApplyClip();

    std::shared_ptr<cwDropDownList> dropShapes_;
    std::shared_ptr<cwUpDown> upDnPosX_, upDnPosY_, upDnSize_, upDnRadius_;
    std::shared_ptr<cwTextBox> txtPosX_, txtPosY_, txtSize_, txtRadius_;
    std::shared_ptr<DataSource> dsPosX_, dsPosY_, dsSize_, dsRadius_;
    std::shared_ptr<cwLabel> lblColor_, lblRadius_;
    std::shared_ptr<cwButton> btnColor_, btnInvert_, btnDelete_;
    std::shared_ptr<KeyedCollection> forms_;
    int32_t maxRadius_;
};

} // namespace pv
