/*
 * Holds the common working parts of the layer editors: value lists, image rows, child controls,
 * and the steps of Ok and Cancel. An editor takes a copy of the current layer when it opens, and
 * its controls then change the live layer through the design. RefreshItem follows such a change
 * with a redraw and raises Changed. Ok stores defaults, while Cancel puts the copy back before the
 * editor's own restoring step. The loading flag keeps handlers from writing while stored values
 * are being shown, and the connections to the controls are held in conns_ until the body is
 * destroyed.
 */
#include "effects/cwEffectEditor.h"

#include <algorithm>

#include "data/cConfig.h"
#include "effects/ColorSelectionPanel.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
constexpr double kButtonWidth = 60, kButtonHeight = 30, kButtonGap = 10;
// Cancel is wider than Ok: "Abbrechen" needs it.
constexpr double kCancelWidth = 70;
constexpr int32_t kTransparencyFirst = 100, kTransparencyLast = 5, kTransparencyStep = 5;
constexpr int kImageRowHeight = 40;
constexpr double kColorDialogWidth = 220, kColorDialogHeight = 280;
constexpr int kYes = 6, kYesNo = 4;
constexpr const char* kDeleteClipQuestionFlag = "MsgDelClip";
// The lists' own white field would hold the theme's light text: the spin boxes show their digits
// on the dialog's dark back, and the background rows name their images in dark text.
constexpr int32_t kNoBack = -1;
constexpr int32_t kRowTextColour = 2105376; // red, green and blue 32
constexpr double kRowImageLeft = 4, kRowImageTop = 4, kRowImageSide = 32;
constexpr int kAlignRight = 1;
constexpr double kRowTextMargin = 5;

Variant AsVariant(const std::shared_ptr<KeyedCollection>& c) {
    return Variant(std::static_pointer_cast<DispatchObject>(c));
}

// Ctrl alone held (the modifier mask of the last key press).
bool CtrlAlone(const EditorContext& ctx) {
    // Compares the whole mask instead of testing one bit, so Ctrl together with Shift does not
    // count. A missing function counts as no key held.
    return ctx.LastShiftState && ctx.LastShiftState() == vk::CtrlMask;
}
} // namespace

// NumberList(40, 0) gives 41 rows, "40" first and "0" last. If from is less than to, the list is
// empty.
std::shared_ptr<KeyedCollection> NumberList(int32_t from, int32_t to) {
    auto c = KeyedCollection::New();
    for (int32_t n = from; n >= to; --n)
        c->Add(Variant(n), std::to_string(n));
    return c;
}

// Gives 20 rows. The items are texts here, unlike the numbers in NumberList.
std::shared_ptr<KeyedCollection> TransparencyList() {
    auto c = KeyedCollection::New();
    for (int32_t n = kTransparencyFirst; n >= kTransparencyLast; n -= kTransparencyStep)
        c->Add(Variant(std::to_string(n)), std::to_string(n));
    return c;
}

// 2.5 gives "2" and 3.5 gives "4", so a fractional stored value can still be looked up among the
// keys of NumberList.
std::string NearestKey(double value) {
    return FormatNumberVb(RoundHalfEven(value));
}

void DrawImageRow(DrawingContext& CC, const WidgetCore& list, SvgRenderer& renderer, const cSVGItem& item,
                  double dx, double dy) {
    // One renderer serves every row, so each row has to parse its own image right before rendering
    // it.
    renderer.ParseSvg(item.SvgBytesRef());
    renderer.RenderSvg(CC, kRowImageLeft, kRowImageTop, kRowImageSide, kRowImageSide);
    list.ApplyFontTo(CC);
    // Beside the picture: a long name is shortened (its whole text the tool tip), never drawn over it.
    const double nameLeft = kRowImageLeft + kRowImageSide;
    // The name starts at 36, so a row 170 wide leaves it 134. For a row narrower than 36 the width
    // is held at 0 instead of going negative.
    CC.DrawTextInBox(nameLeft, 0, std::max(0.0, dx - nameLeft), dy, item.FriendlyName(), true, kAlignRight,
                     kRowTextMargin, true);
}

void MakeImageRowList(cwVListNew& list) {
    // The height of 40 leaves 4 units above and below the picture, which is 32 high and starts at
    // 4.
    list.RowHeight(kImageRowHeight);
    list.Widget().ForeColor(kRowTextColour);
}

std::shared_ptr<cSVGItem> LayerAt(const KeyedCollection& layers, int index) {
    if (index < 0 || index >= layers.Count()) return nullptr;
    // The cast gives nullptr for an item that is not a layer, so callers need only one test for
    // both a bad index and a foreign item.
    return std::dynamic_pointer_cast<cSVGItem>(layers.ItemAt(index).ToObject());
}

void PaintBackColour(const WidgetCore& w, DrawingContext& CC, double dx, double dy) {
    // With no back colour nothing is painted, and whatever lies beneath the widget stays visible.
    if (w.BackColor() == -1) return;
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(w.BackColor(), w.Alpha());
    CC.Fill();
}

bool EscapeReleased(std::string_view eventName, const EventParams& P) {
    // The order of the tests matters: the first parameter is read only for a key event, and
    // converted only once it is known to be numeric.
    return eventName == "W_KeyUp" && P[0].IsNumeric() && P[0].ToInt() == vk::Escape;
}

// --- every body ---

void cwBodyWidget::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(*W, CC, dx, dy);
}

void cwBodyWidget::W_MouseEnter(WidgetCore*) {
    Trap(Source("W_MouseEnter"), [&] { W->Refresh(); });
}

void cwBodyWidget::W_MouseLeave(WidgetCore*) {
    Trap(Source("W_MouseLeave"), [&] { W->Refresh(); });
}

// --- every editor body ---

cwEditorBody::cwEditorBody(EditorContext ctx) : ctx_(std::move(ctx)) {}

cwEditorBody::~cwEditorBody() {
    // conns_ is declared before the buttons, so member destruction alone would release them first
    // while their handlers, which capture this, were still connected.
    conns_.clear();
}

// Callers may use the reference without a test, because a missing layer raises here instead of
// returning.
cSVGItem& cwEditorBody::Layer() const {
    if (!ctx_.CurrentLayer) Raise(vberr::ObjectNotSet, "There is no current layer");
    return *ctx_.CurrentLayer;
}

const cSVGItem& cwEditorBody::Saved() const {
    if (!saved_) Raise(vberr::ObjectNotSet, "The editor holds no copy of the layer");
    return *saved_;
}

bool cwEditorBody::TakeCopy() {
    if (!ctx_.CurrentLayer) return false;
    // A further call replaces the copy, so Cancel and the change tests refer to the latest
    // opening.
    saved_ = ctx_.CurrentLayer->Clone(false);
    return true;
}

void cwEditorBody::CloseDialog() {
    HideHostForm(*W);
}

void cwEditorBody::PutBackLayer() {
    // Restores the layer as a whole and does nothing without a copy. RestoreBag covers the
    // settings alone and raises when the layer or the copy is missing.
    if (HasCopy()) ctx_.Design.PutBack({ctx_.CurrentLayer, saved_});
}

void cwEditorBody::RestoreBag() {
    ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.Settings(Saved().Settings()); });
}

bool cwEditorBody::ConfirmClipDeletion() const {
    if (!ctx_.ShowMsgBox) Raise(vberr::ObjectNotSet, "No message box is available");
    const auto question = WidgetLanguageText("DeleteClip");
    // One language entry supplies both strings, its text as the title and its tool tip as the
    // message. Any answer other than Yes counts as a refusal.
    return ctx_.ShowMsgBox(question.Text, question.ToolTip, kYesNo, kDeleteClipQuestionFlag) == kYes;
}

std::shared_ptr<cwLabel> cwEditorBody::AddLabel(std::string_view key, const std::string& caption,
                                                const EditorBox& box) {
    auto l = W->Widgets().Add(New_w<cwLabel>("cwLabel"), key, box.l, box.t, box.w, box.h);
    l->Caption(caption);
    return l;
}

std::shared_ptr<cwButton> cwEditorBody::AddButton(std::string_view key, const std::string& caption,
                                                  const EditorBox& box, std::function<void()> onClick) {
    auto b = W->Widgets().Add(New_w<cwButton>("cwButton"), key, box.l, box.t, box.w, box.h);
    b->Caption(caption);
    // The handler stays connected as long as the body keeps the connection in conns_, so callers
    // have nothing to hold themselves.
    conns_.emplace_back(b->Click.Connect(std::move(onClick)));
    return b;
}

// The control itself comes back through spin, and the return value is the data source from which
// the editor later reads the chosen number.
std::shared_ptr<DataSource> cwEditorBody::AddSpinBox(std::shared_ptr<cwUpDown>& spin, std::string_view key,
                                                     const EditorBox& box, int32_t from, int32_t to,
                                                     std::function<void(int)> onMove) {
    spin = W->Widgets().Add(std::make_shared<cwUpDown>(), key, box.l, box.t, box.w, box.h);
    spin->Widget().BackColor(kNoBack);
    auto ds = spin->SetDataSource(AsVariant(NumberList(from, to)), "Key", "");
    // Connected only after the list is bound, so nothing raised by the binding reaches onMove
    // before the caller has received the data source.
    conns_.emplace_back(ds->Move.Connect(std::move(onMove)));
    return ds;
}

void cwEditorBody::AddOkCancel(double left, double top) {
    // The lambda calls the virtual handler at click time, so a body built from its constructor
    // still reaches the derived editor's version.
    btnOk_ = AddButton("btnOk", WidgetLanguageText("Ok").Text, {left, top, kButtonWidth, kButtonHeight},
                       [this] { btnOk_Click(); });
    btnOk_->Default(true);
    auto& ok = btnOk_->Widget();
    btnCancel_ = AddButton("btnCancel", WidgetLanguageText("Cancel").Text,
                           {ok.Left() + ok.Width() + kButtonGap, ok.Top(), kCancelWidth, kButtonHeight},
                           [this] { btnCancel_Click(); });
    btnCancel_->Cancel(true);
}

void cwEditorBody::DrawLayerRow(const cwVListNew& list, const std::shared_ptr<KeyedCollection>& items,
                                int Index, DrawingContext& CC, double dx, double dy) const {
    // Without a collection or a renderer the row stays unpainted, as it does for an index that has
    // no layer.
    if (!items || !ctx_.Renderer) return;
    if (auto item = LayerAt(*items, Index)) DrawImageRow(CC, list.Widget(), *ctx_.Renderer, *item, dx, dy);
}

namespace {
// A design key must not contain this character, since CandidateKey cuts the listed key at its
// first occurrence.
constexpr char kCopyMark = '\x1f'; // between a listed copy's key and its identity
} // namespace

// The first layer with key "12" is listed as "12". A later copy with identity 7 is listed as "12",
// the mark and "7", which keeps the collection's keys distinct. The list holds clones, so drawing
// a row does not touch the design's layers.
void AddCandidateLayer(KeyedCollection& candidates, const cSVGItem& layer, const std::string& key) {
    auto clone = layer.Clone(false);
    const std::string listed =
        candidates.Exists(key) ? key + kCopyMark + std::to_string(clone->LayerUid()) : key;
    // The clone is moved away only here, after its identity has gone into the listed key.
    candidates.Add(Variant(std::move(clone)), listed);
}

std::string CandidateKey(std::string_view listedKey) {
    // Without a mark, find returns npos and substr keeps the whole key.
    return std::string(listedKey.substr(0, listedKey.find(kCopyMark)));
}

// Has three outcomes: no value while loading, "" when no row is chosen, otherwise the design key
// without a copy's identity. Callers have to tell the first two apart, because "" is a choice to
// be written.
std::optional<std::string> cwEditorBody::ChosenCandidate(cwVListNew& list) {
    // Clearing the row raises Click again, and that nested call already handles the empty choice.
    // The test for a chosen row ends the recursion while Ctrl is still held.
    if (CtrlAlone(ctx_) && list.ListIndex() >= 0) list.ListIndex(-1);
    if (loading_) return std::nullopt;
    const int row = list.ListIndex();
    return row < 0 ? std::string() : CandidateKey(ctx_.CandidateLayers->KeyAt(row));
}

// Call it after ChosenCandidate, which may clear the row; the identity then becomes 0 to go with
// the empty key.
uint64_t cwEditorBody::ChosenCandidateUid(cwVListNew& list) const {
    const int row = list.ListIndex();
    if (row < 0 || !ctx_.CandidateLayers || row >= ctx_.CandidateLayers->Count()) return 0;
    auto layer = std::dynamic_pointer_cast<cSVGItem>(ctx_.CandidateLayers->ItemAt(row).ToObject());
    return layer ? layer->LayerUid() : 0;
}

void cwEditorBody::ShowColorSelection(cwButton& button, const std::string& caption, double dx, double dy,
                                      bool showEmptyButton, std::function<void(int32_t)> picked) {
    // Both services are checked before the panel is made, so a failure here leaves colorSelection_
    // as it was.
    if (!ctx_.NewColorSelection) Raise(vberr::ObjectNotSet, "No colour selection panel is available");
    auto& show = WidgetServices::Instance().ShowToolDialog;
    if (!show) Raise(vberr::ObjectNotSet, "No tool dialog is available");
    colorSelection_ = ctx_.NewColorSelection();
    // Drops the panel on every way out, an exception included. The connection is declared later
    // and is therefore destroyed first, so the handler is disconnected before the panel goes.
    struct Release {
        std::shared_ptr<ColorSelectionPanel>& panel;
        ~Release() { panel.reset(); }
    } release{colorSelection_};
    ScopedConnection connection = colorSelection_->ColorChanged.Connect(std::move(picked));
    colorSelection_->Color(button.Widget().BackColor());
    colorSelection_->ShowEmptyButton(showEmptyButton);
    double x = 0, y = 0;
    button.Widget().CalculateScreenOffsets(x, y);
    show(colorSelection_->Body(), caption, x + dx, y + dy, kColorDialogWidth, kColorDialogHeight);
}

// --- the editors of the contract ---

void cwEffectEditor::RefreshItem() {
    // The empty function changes no field; the edit serves only to request the redraw. Changed
    // comes afterwards, so its listeners run once the redraw has been requested.
    ctx_.Design.Edit(Layer(), {}, {.Redraw = true});
    Changed.Raise();
}

// The caller names the kind by passing the matching setter of cConfig. The whole bag is stored,
// including settings this editor does not show.
void cwEffectEditor::StoreBagIn(void (cConfig::*setting)(const std::string&)) {
    cConfig& config = ctx_.Config;
    const std::string bag = Layer().Settings();
    (config.*setting)(bag);
    config.Save();
}

void cwEffectEditor::WriteRow(int row, const DataSource& ds, void (cSVGItem::*let)(double),
                              bool evenWhileLoading) {
    if ((loading_ && !evenWhileLoading) || row < 0) return;
    // The row number serves only to rule out "no row"; the value comes from the data source. In a
    // list from 40 down to 0, row 0 writes 40.
    const double value = ds.FieldValue("Value").ToDouble();
    ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { (l.*let)(value); });
    RefreshItem();
}

void cwEffectEditor::btnOk_Click() {
    Trap(Source("btnOk_Click"), [&] {
        // Defaults are stored while the dialog is still open; an error here skips CloseDialog.
        StoreDefaults();
        CloseDialog();
    });
}

void cwEffectEditor::btnCancel_Click() {
    Trap(Source("btnCancel_Click"), [&] {
        // The design tells the views of what is put back, the opacity too.
        PutBackLayer();
        // Must follow PutBackLayer, since an editor may redraw here and that redraw has to use the
        // restored settings.
        RestoreLayer();
        CloseDialog();
    });
}

void cwEffectEditor::AddTransparencyList(const EditorBox& box) {
    dropDnOpacity_ =
        W->Widgets().Add(std::make_shared<cwDropDownList>(), "DropDnOpacity", box.l, box.t, box.w, box.h);
    // The key is bound in both places because in this list it is also the text shown, which
    // DropDnOpacity_Click later reads back.
    dropDnOpacity_->SetDataSource(AsVariant(TransparencyList()), "Key", "Key");
    conns_.emplace_back(dropDnOpacity_->Click.Connect([this] { DropDnOpacity_Click(); }));
}

void cwEffectEditor::SelectOpacityRow(double opacity) {
    if (auto ds = dropDnOpacity_->DataSource()) ds->Find(FormatNumberVb(opacity));
}

void cwEffectEditor::DropDnOpacity_Click() {
    Trap(Source("DropDnOpacity_Click"), [&] {
        // Showing the stored opacity during loading may select a row, and that must not count as a
        // change by the user.
        if (loading_) return;
        const double opacity = Val(dropDnOpacity_->Text());
        ctx_.Design.Edit(ctx_.CurrentLayer, [&](cSVGItem& l) { l.Opacity(opacity); });
        RefreshItem();
    });
}

// --- the shadow editors' background list ---

void cwShadowEditor::AddBackgroundList(const EditorBox& box) {
    vlstBg_ = W->Widgets().Add(std::make_shared<cwVListNew>(), "vlstBg", box.l, box.t, box.w, box.h);
    MakeImageRowList(*vlstBg_);
    // The count is taken when the list is built, so CandidateLayers has to be filled before then.
    // Without a collection the list is empty.
    vlstBg_->ListCount(ctx_.CandidateLayers ? ctx_.CandidateLayers->Count() : 0);
    conns_.emplace_back(vlstBg_->Click.Connect([this] { vlstBg_Click(); }));
    conns_.emplace_back(
        vlstBg_->OwnerDrawItem.Connect([this](int i, DrawingContext& cc, double dx, double dy, double a) {
            vlstBg_OwnerDrawItem(i, cc, dx, dy, a);
        }));
}

void cwShadowEditor::ShowBackground() {
    const auto& c = ctx_.CandidateLayers;
    const std::string key = Layer().EffBGKey();
    int row = -1;
    // The first layer of a key is listed under the plain key, so if that is missing there are no
    // copies of it to look for either.
    if (c && !key.empty() && c->Exists(key)) {
        // This row is the fallback. With "12" in row 0 and its copy with identity 7 in row 3, a
        // stored identity of 7 selects row 3, and an unlisted one leaves row 0.
        row = c->IndexOfKey(key);
        // The copy the background names, when one of that key is listed.
        for (int i = 0; i < c->Count(); ++i)
            if (auto layer = LayerAt(*c, i); layer && CandidateKey(c->KeyAt(i)) == key &&
                                               layer->LayerUid() == Layer().EffBGUid())
                row = i;
    }
    // Setting the index raises Click, so the caller must have the loading flag set, or
    // ChooseBackground would write the shown row back into the layer.
    vlstBg_->ListIndex(row);
}

void cwShadowEditor::vlstBg_Click() {
    Trap(Source("vlstBg_Click"), [&] { ChooseBackground(); });
}

void cwShadowEditor::ChooseBackground() {
    const auto key = ChosenCandidate(*vlstBg_);
    // Tests for a missing value, not for an empty key: "" passes and removes the background from
    // the layer.
    if (!key) return;
    ctx_.Design.Edit(Layer(), [&](cSVGItem& l) {
        l.EffBGKey(*key);
        // Key and identity are written in the same edit, because the key alone would not tell
        // which of several copies was chosen.
        l.EffBGUid(ChosenCandidateUid(*vlstBg_));
    });
    RefreshItem();
}

void cwShadowEditor::vlstBg_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double) {
    DrawLayerRow(*vlstBg_, ctx_.CandidateLayers, Index, CC, dx, dy);
}

} // namespace pv
