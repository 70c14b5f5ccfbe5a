#pragma once
// The shape picker: the built-in shapes of the shape library as image rows; a pick gives the layer
// that shape's image ID, drawing and name at once, and leaves the rest of its look as it is.
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwShapeSelect : public cwEditorBody {
  public:
    static constexpr const char* CaptionKey = "ShapeSelection";
    static constexpr double DialogWidth = 220, DialogHeight = 240;

    // Lists the items of the context's ShapeLibrary.
    explicit cwShapeSelect(EditorContext ctx);
    std::string TypeName() const override { return "cwShapeSelect"; }

    // The layer now has another image ID than when the picker opened.
    bool IsSettingsChanged() const;
    // The layer to change: keeps a copy and selects the row of its shape (none when it is no
    // library shape), without reporting a change.
    void SvgItem(std::shared_ptr<cSVGItem> layer);
    // The layer got another shape; once per change.
    Event<> Changed;

    void vlstShapes_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void vlstShapes_Click();
    void vlstShapes_DblClick();
    void btnOk_Click() override;
    // Selects the opening shape's row again, which puts the opening shape back.
    void btnCancel_Click() override;
    void W_GotFocus() override;

    cwVListNew& Shapes() const { return *vlstShapes_; }

  private:
    // The selected shape into the layer, unless it is the layer's shape already.
    void ChooseShape();
    int RowOf(const cSVGItem& layer) const;

    std::shared_ptr<cwVListNew> vlstShapes_;
};

} // namespace pv
