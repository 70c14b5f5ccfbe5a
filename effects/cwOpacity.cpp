#include "effects/cwOpacity.h"

#include "effects/NumberBox.h"
#include "effects/cwEffectEditor.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr int32_t kMost = 100, kLeast = 0;
constexpr double kSpinHeight = 24, kBoxHeight = 22, kArrowsWidth = 16;
constexpr int kCentred = 2;
} // namespace

cwOpacity::cwOpacity() {
    upDnOpacity_ = std::make_shared<cwUpDown>();
    upDnOpacity_->Widget().BackColor(-1);
    dsOpacity_ = upDnOpacity_->SetDataSource(
        Variant(std::static_pointer_cast<DispatchObject>(NumberList(kMost, kLeast))), "Key", "");
    txtOpacity_ = std::make_shared<cwTextBox>();
    conns_.emplace_back(dsOpacity_->Move.Connect([this](int row) { dsOpacity_Move(row); }));
    conns_.emplace_back(upDnOpacity_->MouseUp.Connect([this] { UpDnOpacity_MouseUp(); }));
    conns_.emplace_back(txtOpacity_->Change.Connect([this] { txtOpacity_Change(); }));
    conns_.emplace_back(txtOpacity_->Click.Connect([this] { txtOpacity_Click(); }));
}

cwOpacity::~cwOpacity() {
    conns_.clear();
}

void cwOpacity::W_AddedToHierarchy() {
    const double w = CLng(W->InnerWidth());
    W->Widgets().Add(upDnOpacity_, "UpDnOpacity", 0, 0, w, kSpinHeight);
    PlaceDigitsBox(*upDnOpacity_, txtOpacity_, "txtOpacity", {0, 0, w - kArrowsWidth, kBoxHeight}, kCentred);
    W->SetFocus(); // keys reach the popup (Escape) also when its arrows are used
}

void cwOpacity::SvgItem(std::shared_ptr<cSVGItem> layer) {
    layer_ = std::move(layer);
    Loading loading(loading_);
    if (!layer_) return;
    txtOpacity_->Text(NumberText(layer_->Opacity()));
    opacityAtBinding_ = CLng(layer_->Opacity());
}

void cwOpacity::txtOpacity_Change() {
    Trap("cwOpacity:txtOpacity_Change", [&] {
        ClampDigits(*txtOpacity_, kLeast, kMost);
        const auto typed = WholeNumber(txtOpacity_->Text());
        if (!typed) return;
        if (RowValue(*dsOpacity_) != typed) FindNumber(*dsOpacity_, *typed);
        if (!loading_ && *typed != opacityAtBinding_) AddHistory.Raise();
    });
}

void cwOpacity::txtOpacity_Click() {
    Trap("cwOpacity:txtOpacity_Click", [&] { txtOpacity_->SelectAll(); });
}

void cwOpacity::dsOpacity_Move(int) {
    const auto value = RowValue(*dsOpacity_);
    if (!value) return;
    if (layer_) layer_->Opacity(*value);
    if (txtOpacity_->Text() != NumberText(*value)) txtOpacity_->Text(NumberText(*value));
    if (!loading_) Changed.Raise();
}

void cwOpacity::UpDnOpacity_MouseUp() {
    Trap("cwOpacity:UpDnOpacity_MouseUp", [&] { AddHistory.Raise(); });
}

void cwOpacity::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                EventParams& P) {
    Trap("cwOpacity:W_BubblingEvent", [&] {
        // Escape released anywhere in the popup closes it, as on the popup itself.
        if (EscapeReleased(EventName, P)) HideHostForm(*W);
        if (!dynamic_cast<cwTextBox*>(Sender.get())) return;
        if (auto* box = WheelOverDigits(Sender, EventName)) {
            wheelMark_ = true;
            WheelStep(*box, P[2].ToInt());
        }
        // A run of wheel steps ends with one more snapshot at the box's next other event.
        if (EventName != "Change" && EventName != "W_MouseWheel" && wheelMark_) {
            wheelMark_ = false;
            AddHistory.Raise();
        }
    });
}

void cwOpacity::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(*W, CC, dx, dy);
}

void cwOpacity::W_MouseEnter(WidgetCore*) {
    Trap("cwOpacity:W_MouseEnter", [&] { W->Refresh(); });
}

void cwOpacity::W_MouseLeave(WidgetCore*) {
    Trap("cwOpacity:W_MouseLeave", [&] { W->Refresh(); });
}

void cwOpacity::W_KeyUp(int& KeyCode, int&) {
    if (KeyCode == kEscapeKey) HideHostForm(*W);
}

} // namespace pv
