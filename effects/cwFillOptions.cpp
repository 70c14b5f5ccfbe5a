/*
 * Binds a drop-down to the context's option names and writes the picked number into the current
 * layer through the design's Edit. The list is created and bound in the constructor but gets its
 * place in the widget tree in W_AddedToHierarchy. Init and the click handler share loading_: while
 * Init holds it, a Click caused by setting the row ends at the handler's first test. Escape can
 * arrive from the body itself or bubble up from the list, and both routes hide the host form.
 */
#include "effects/cwFillOptions.h"

#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"

namespace pv {

namespace {
// The note runs from 3 to 18 and the list from 20 to 44, which fits the PopupHeight of 50; a
// change here has to keep to that height.
constexpr double kNoteTop = 3, kNoteHeight = 15, kNoteFontSize = 8;
constexpr double kListTop = 20, kListHeight = 24;
} // namespace

cwFillOptions::cwFillOptions(EditorContext ctx) : ctx_(std::move(ctx)) {
    dropFillOptions_ = std::make_shared<cwDropDownList>();
    // Without names the list gets no data source here, and Init then selects row -1.
    if (ctx_.FillOptionNames)
        dropFillOptions_->SetDataSource(
            Variant(std::static_pointer_cast<DispatchObject>(ctx_.FillOptionNames)), "Key", "Value");
    conns_.emplace_back(dropFillOptions_->Click.Connect([this] { DropFillOptions_Click(); }));
}

cwFillOptions::~cwFillOptions() {
    // The list is shared with the widget tree and its handler captures this, so the connection is
    // dropped before the members go.
    conns_.clear();
}

void cwFillOptions::W_AddedToHierarchy() {
    const double w = CLng(W->InnerWidth());
    auto& kids = W->Widgets();
    lblNote_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblNote", 0, kNoteTop, w, kNoteHeight);
    lblNote_->Caption(WidgetLanguageText("SVGForbidden").Text);
    lblNote_->Widget().FontSize(kNoteFontSize);
    kids.Add(dropFillOptions_, "DropFillOptions", 0, kListTop, w, kListHeight);
    W->SetFocus(); // keys reach the popup (Escape) before the list is used
}

void cwFillOptions::Init() {
    if (!ctx_.CurrentLayer) return;
    // Showing the layer's own operator is no pick: nothing is written or reported.
    Loading loading(loading_);
    // The names are keyed by text, so operator 3 is looked up as "3". Exists is asked before
    // IndexOfKey, and an unlisted operator gives -1, which leaves the list without a selected row.
    const std::string key = std::to_string(ctx_.CurrentLayer->FillOptions());
    const auto& names = ctx_.FillOptionNames;
    dropFillOptions_->ListIndex(names && names->Exists(key) ? names->IndexOfKey(key) : -1);
}

bool cwFillOptions::IsPopup() const {
    try {
        auto popup = dropFillOptions_->Popup();
        return popup && popup->Visible();
    } catch (const VbError&) { // the state cannot be read
        return false;
    }
}

void cwFillOptions::DropFillOptions_Click() {
    Trap("cwFillOptions:DropFillOptions_Click", [&] {
        if (loading_ || !ctx_.CurrentLayer) return;
        auto ds = dropFillOptions_->DataSource();
        // There may be no current row, for instance after Init found no entry for the operator;
        // the layer then keeps its value.
        if (!ds || !ds->HasCurrentRow()) return;
        const int32_t fill = CLng(ds->FieldValue("Key"));
        // The edit comes before ValueChanged, so a listener that reads the layer finds the new
        // operator.
        ctx_.Design.Edit(ctx_.CurrentLayer, [&](cSVGItem& l) { l.FillOptions(fill); });
        ValueChanged.Raise();
    });
}

void cwFillOptions::W_KeyUp(int& KeyCode, int&) {
    if (KeyCode == vk::Escape) HideHostForm(*W);
}

void cwFillOptions::W_BubblingEvent(const std::shared_ptr<DispatchObject>&, const std::string& EventName,
                                    EventParams& P) {
    // Escape released in the list's field closes the popup as on the body itself.
    if (EscapeReleased(EventName, P)) HideHostForm(*W);
}

} // namespace pv
