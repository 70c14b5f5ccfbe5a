/*
 * Lets the user pick another image layer whose outline clips the current layer, and set the offset
 * of that outline. Init copies the layer, refills the shared CandidateLayers with clones and shows
 * the stored offset. After that, a click or a spin step edits the live layer through the design
 * and asks for a redraw. A picked source has its own form clip hidden, and that source is
 * remembered so that another pick, Ok, Cancel or Delete can show it again. Ok also writes the link
 * from the source back to this layer.
 */
#include "effects/cwClipWithIcon.h"

#include <algorithm>

#include "data/cConfig.h"
#include "effects/NumberBox.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
constexpr EditorBox kLblDistance{10, 10, 50, 24}, kUpDnDist{90, 10, 50, 24};
constexpr EditorBox kLblOverlayIcon{10, 50, 80, 24}, kVlstOverlayIcons{90, 50, 170, 140};
constexpr double kOkLeft = 35, kOkTop = 200, kButtonWidth = 60, kButtonHeight = 30, kButtonGap = 10;
constexpr int32_t kOffsetMost = 40, kOffsetLeast = 0;
constexpr const char* kBaseIconKey = "_BaseIco";
constexpr const char* kOverlayKey = "_Overlay";
constexpr const char* kDesignElements = "Design Elements";

// Library images are keyed by their image ID; text, shape and effect layers by a word and a time.
bool IsImageLayerKey(std::string_view key) {
    // The empty test is needed because all_of is true for an empty range. "1234" passes, while a
    // key holding a letter passes only if it is one of the two fixed words.
    return key == kBaseIconKey || key == kOverlayKey ||
           (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }));
}
} // namespace

cwClipWithIcon::cwClipWithIcon(EditorContext ctx) : cwEffectEditor(std::move(ctx)) {
    AddLabel("lblDistance", WidgetLanguageText("Offset").Text, kLblDistance);
    // The list runs downwards, so row 0 holds 40 and row 40 holds 0; a row number is not the
    // offset.
    dsDist_ = AddSpinBox(upDnDist_, "UpDnDist", kUpDnDist, kOffsetMost, kOffsetLeast,
                         [this](int i) { dsDist_Move(i); });
    AddLabel("lblOverlayIcon", WidgetLanguageText("Selection").Text, kLblOverlayIcon);
    vlstOverlayIcons_ =
        W->Widgets().Add(std::make_shared<cwVListNew>(), "vlstOverlayIcons", kVlstOverlayIcons.l,
                         kVlstOverlayIcons.t, kVlstOverlayIcons.w, kVlstOverlayIcons.h);
    MakeImageRowList(*vlstOverlayIcons_);
    vlstOverlayIcons_->ListCount(ctx_.CandidateLayers ? ctx_.CandidateLayers->Count() : 0);
    conns_.emplace_back(vlstOverlayIcons_->Click.Connect([this] { vlstOverlayIcons_Click(); }));
    conns_.emplace_back(vlstOverlayIcons_->OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) {
            vlstOverlayIcons_OwnerDrawItem(i, cc, dx, dy, a);
        }));
    AddOkCancel(kOkLeft, kOkTop);
    auto& cancel = btnCancel_->Widget();
    // Needs the buttons made by AddOkCancel. Ok starts at 35 and Cancel at 105 with width 70, so
    // Delete starts at 185 and ends at 245, inside the dialog's width of 275.
    btnDelete_ = AddButton(
        "btnDelete", WidgetLanguageText("Delete").Text,
        {cancel.Left() + cancel.Width() + kButtonGap, btnOk_->Widget().Top(), kButtonWidth, kButtonHeight},
        [this] { btnDelete_Click(); });
}

std::string cwClipWithIcon::CurrentKey() const {
    return ctx_.Design.KeyOf(ctx_.CurrentLayer.get());
}

void cwClipWithIcon::Init() {
    Init(ctx_.Design.IndexOf(ctx_.CurrentLayer.get()));
}

void cwClipWithIcon::Init(int32_t LayerIndex) {
    // Without a current layer nothing is listed or shown, and the later steps, which would raise,
    // are not reached.
    if (!TakeCopy()) return;
    layerIndex_ = LayerIndex;
    // While this guard lives, dsDist_Move and ChosenCandidate do nothing, so showing the stored
    // values cannot write them back.
    Loading loading(loading_);
    Init_OverlayIcons(LayerIndex);
    // An offset beyond the list (from stored settings) shows the nearest end and stays in the layer.
    FindNumber(*dsDist_, std::clamp(Layer().ClipIOffset(), kOffsetLeast, kOffsetMost));
}

void cwClipWithIcon::Init_OverlayIcons(int32_t LayerIndex) {
    auto& candidates = ctx_.CandidateLayers;
    if (!candidates) Raise(vberr::ObjectNotSet, "There is no collection for the candidate layers");
    // The collection is shared with the context, so it is emptied and refilled in place rather
    // than replaced.
    candidates->RemoveAll();
    const cDesign& design = ctx_.Design;
    // With LayerIndex 3 the loop visits 0, 1 and 2, so the layer can't become its own source. A
    // negative index lists nothing.
    const int32_t front = std::min(LayerIndex, design.LayerCount());
    for (int32_t i = 0; i < front; ++i) {
        auto layer = design.LayerAt(i);
        const std::string& key = design.KeyAt(i);
        if (layer && layer->Visible() && IsImageLayerKey(key) && layer->Style() != kDesignElements)
            AddCandidateLayer(*candidates, *layer, key);
    }
    vlstOverlayIcons_->ListCount(candidates->Count());
}

bool cwClipWithIcon::IsSettingsChanged() const {
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    return L.ClipIOverlayKey() != S.ClipIOverlayKey() || L.ClipIOffset() != S.ClipIOffset();
}

void cwClipWithIcon::RefreshItem() {
    // Must come before the base step, which asks for the redraw: the zeroed ID makes that redraw
    // trace the outline again even if the key is unchanged.
    ctx_.Design.Edit(Layer(), [](cSVGItem& l) { l.ClipIOverlayID(0); });
    cwEffectEditor::RefreshItem();
}

void cwClipWithIcon::vlstOverlayIcons_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy,
                                                    double) {
    DrawLayerRow(*vlstOverlayIcons_, ctx_.CandidateLayers, Index, CC, dx, dy);
}

void cwClipWithIcon::vlstOverlayIcons_Click() {
    Trap(Source("vlstOverlayIcons_Click"), [&] { ChooseSource(); });
}

void cwClipWithIcon::ChooseSource() {
    const auto chosen = ChosenCandidate(*vlstOverlayIcons_);
    // Empty here means the editor is loading. A cleared choice arrives as the key "" and goes on,
    // which writes an empty key and the identity 0.
    if (!chosen) return;
    const std::string& key = *chosen;
    ctx_.Design.Edit(Layer(), [&](cSVGItem& l) {
        l.ClipIOverlayKey(key);
        l.ClipIOverlayUid(ChosenCandidateUid(*vlstOverlayIcons_));
    });
    // Only one hidden source is remembered, so the former one is shown before the next is hidden;
    // otherwise it would stay hidden.
    ShowHiddenClip();
    // While a layer serves as the source, its own form clip is not applied.
    if (auto source = ctx_.Design.LinkedLayer(key, Layer().ClipIOverlayUid()); source && source->ClipExists()) {
        // Its effect layers, which draw its clip as well, follow through the design.
        ctx_.Design.Edit(source, [](cSVGItem& s) { s.ClipVisible(false); });
        hiddenClipKey_ = key;
        hiddenClip_ = source;
    }
    RefreshItem();
}

void cwClipWithIcon::ShowHiddenClip() {
    if (hiddenClipKey_.empty()) return;
    hiddenClipKey_.clear();
    // The weak pointer yields nothing if the source has been destroyed meanwhile, and then there
    // is nothing to show.
    const auto hidden = hiddenClip_.lock();
    hiddenClip_.reset();
    if (hidden) ctx_.Design.Edit(hidden, [](cSVGItem& h) { h.ClipVisible(true); });
}

void cwClipWithIcon::dsDist_Move(int NewRowIdxZeroBased) {
    if (loading_ || NewRowIdxZeroBased < 0) return;
    // Reads the value of the data source's current row, since the row number counts down from 40.
    ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.ClipIOffset(CLng(dsDist_->FieldValue("Value"))); });
    RefreshItem();
}

void cwClipWithIcon::StoreDefaults() {
    cSVGItem& L = Layer();
    StoreBagIn(&cConfig::ClipIconSettings);
    const std::string source = L.ClipIOverlayKey();
    auto linked = ctx_.Design.LinkedLayer(source, L.ClipIOverlayUid());
    const auto old = ctx_.Design.LinkedLayer(Saved().ClipIOverlayKey(), Saved().ClipIOverlayUid());
    // If the dialog opened with source A and Ok is pressed with B, A loses its link to this layer
    // before B gets one. With the same source the link is simply rewritten.
    if (old && old != linked) ctx_.Design.Edit(old, [](cSVGItem& o) { o.ClipIBaseKey(""); });
    if (linked) {
        // The form clip goes; the flag that hid it returns to its default.
        if (linked->ClipExists() && hiddenClip_.lock() == linked) ShowHiddenClip();
        // The identity is stored beside the key because copies of a layer share the key.
        ctx_.Design.Edit(linked, [&](cSVGItem& l) {
            l.ClipIBaseKey(CurrentKey());
            l.ClipIBaseUid(L.LayerUid());
            l.ClipExists(false);
        });
    }
}

// Runs after btnCancel_Click has put the layer back, so the redraw already uses the restored key
// and offset.
void cwClipWithIcon::RestoreLayer() {
    ShowHiddenClip();
    RefreshItem();
}

void cwClipWithIcon::btnDelete_Click() {
    Trap(Source("btnDelete_Click"), [&] {
        if (!ConfirmClipDeletion()) return;
        cSVGItem& L = Layer();
        // Comes before EndIconClip, because putting the old bag back afterwards could overwrite
        // the ended clip with the source held in the copy.
        RestoreBag();
        ctx_.Design.EndIconClip(L);
        // A form clip hidden for a source picked here is shown again, as Cancel does.
        ShowHiddenClip();
        RefreshItem();
        CloseDialog();
    });
}

} // namespace pv
