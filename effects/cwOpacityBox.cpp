#include "effects/cwOpacityBox.h"

#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr int kCentred = 2;
} // namespace

cwOpacityBox::cwOpacityBox() {
    upDnOpacity_ = std::make_shared<cwUpDown>();
    upDnOpacity_->Widget().BackColor(-1);
    dsOpacity_ = upDnOpacity_->SetDataSource(
        Variant(std::static_pointer_cast<DispatchObject>(NumberList(Most, Least))), "Key", "");
    txtOpacity_ = std::make_shared<cwTextBox>();
    conns_.emplace_back(dsOpacity_->Move.Connect([this](int row) { dsOpacity_Move(row); }));
    conns_.emplace_back(upDnOpacity_->MouseUp.Connect([this] { UpDnOpacity_MouseUp(); }));
    conns_.emplace_back(txtOpacity_->Change.Connect([this] { txtOpacity_Change(); }));
}

cwOpacityBox::~cwOpacityBox() {
    conns_.clear();
}

void cwOpacityBox::RaiseTyped() {
    const std::string now = txtOpacity_->Text();
    const std::string& before = typedText_;
    continued_ = !before.empty() && !now.empty() && (now.rfind(before, 0) == 0 || before.rfind(now, 0) == 0);
    typedText_ = now;
    struct Reset {
        bool &typed, &continued;
        ~Reset() { typed = continued = false; }
    } reset{typed_, continued_};
    typed_ = true;
    AddHistory.Raise();
}

void cwOpacityBox::PlaceBoxes(const EditorBox& spin, const EditorBox& box) {
    W->Widgets().Add(upDnOpacity_, "UpDnOpacity", spin.l, spin.t, spin.w, spin.h);
    PlaceDigitsBox(*upDnOpacity_, txtOpacity_, "txtOpacity", box, kCentred);
}

void cwOpacityBox::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender,
                                   const std::string& EventName, EventParams& P) {
    Trap(Source("W_BubblingEvent"), [&] {
        if (wheel_.Take(Sender, EventName, P)) AddHistory.Raise();
    });
}

} // namespace pv
