/*
 * Lists the shapes of the library and writes the chosen one into the current layer. SvgItem
 * supplies the layer, takes the copy and selects the matching row; from then on a click leads to
 * ChooseShape. Shapes are told apart by ID throughout, and Cancel selects the opening shape
 * through the same path before it puts the copy back.
 */
#include "effects/cwShapeSelect.h"

#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/ui/ChildWidgets.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
constexpr EditorBox kVlstShapes{15, 10, 190, 165};
constexpr double kOkLeft = 45, kOkTop = 190;

bool SameID(const cSVGItem& a, const cSVGItem& b) {
    return a.ID().ToString() == b.ID().ToString();
}
} // namespace

cwShapeSelect::cwShapeSelect(EditorContext ctx) : cwEditorBody(std::move(ctx)) {
    vlstShapes_ = W->Widgets().Add(std::make_shared<cwVListNew>(), "vlstShapes", kVlstShapes.l, kVlstShapes.t,
                                   kVlstShapes.w, kVlstShapes.h);
    MakeImageRowList(*vlstShapes_);
    // The list needs just a count, because each row is drawn on request by OwnerDrawItem. The
    // count is taken once, here.
    vlstShapes_->ListCount(ctx_.ShapeLibrary ? ctx_.ShapeLibrary->Count() : 0);
    conns_.emplace_back(vlstShapes_->Click.Connect([this] { vlstShapes_Click(); }));
    conns_.emplace_back(vlstShapes_->DblClick.Connect([this] { vlstShapes_DblClick(); }));
    conns_.emplace_back(
        vlstShapes_->OwnerDrawItem.Connect([this](int i, DrawingContext& cc, double dx, double dy, double a) {
            vlstShapes_OwnerDrawItem(i, cc, dx, dy, a);
        }));
    AddOkCancel(kOkLeft, kOkTop);
}

int cwShapeSelect::RowOf(const cSVGItem& layer) const {
    const std::string key = layer.ID().ToString();
    // No library, an empty ID and an ID the library lacks all give -1, the index for no selection.
    // IndexOfKey is asked only for a key that exists.
    if (!ctx_.ShapeLibrary || key.empty() || !ctx_.ShapeLibrary->Exists(key)) return -1;
    return ctx_.ShapeLibrary->IndexOfKey(key);
}

bool cwShapeSelect::IsSettingsChanged() const {
    return HasCopy() && !SameID(Layer(), Saved());
}

void cwShapeSelect::SvgItem(std::shared_ptr<cSVGItem> layer) {
    ctx_.CurrentLayer = std::move(layer);
    if (!TakeCopy()) return;
    // Selecting the row can raise Click; under the flag ChooseShape returns before it edits the
    // layer.
    Loading loading(loading_);
    vlstShapes_->ListIndex(RowOf(Layer()));
}

void cwShapeSelect::vlstShapes_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double) {
    DrawLayerRow(*vlstShapes_, ctx_.ShapeLibrary, Index, CC, dx, dy);
}

void cwShapeSelect::ChooseShape() {
    const int row = vlstShapes_->ListIndex();
    if (loading_ || row < 0 || !ctx_.ShapeLibrary) return;
    auto item = LayerAt(*ctx_.ShapeLibrary, row);
    cSVGItem& L = Layer();
    // Choosing the shape the layer already has makes no edit and raises no Changed.
    if (!item || SameID(*item, L)) return;
    // Only the shape's identity, drawing and name change; the layer's other properties stay. The
    // ID must go along with the bytes, as RowOf and IsSettingsChanged rely on it.
    ctx_.Design.Edit(L, [&](cSVGItem& l) {
        l.ID(item->ID());
        l.SvgBytes(item->SvgBytesRef());
        l.FriendlyName(item->FriendlyName());
    });
    Changed.Raise();
}

void cwShapeSelect::vlstShapes_Click() {
    Trap(Source("vlstShapes_Click"), [&] { ChooseShape(); });
}

void cwShapeSelect::vlstShapes_DblClick() {
    // Just closes, since a click has already written the shape.
    Trap(Source("vlstShapes_DblClick"), [&] { btnOk_Click(); });
}

void cwShapeSelect::btnOk_Click() {
    Trap(Source("btnOk_Click"), [&] { CloseDialog(); });
}

void cwShapeSelect::btnCancel_Click() {
    Trap(Source("btnCancel_Click"), [&] {
        if (HasCopy()) {
            vlstShapes_->ListIndex(RowOf(Saved())); // its Click puts the opening shape back
            // Covers a selection that raised no Click; if one did, the IDs match and this does
            // nothing. For an opening shape outside the library the row is -1, and PutBackLayer
            // alone does the work.
            ChooseShape();
            PutBackLayer();
        }
        CloseDialog();
    });
}

void cwShapeSelect::W_GotFocus() {
    vlstShapes_->Widget().SetFocus();
}

} // namespace pv
