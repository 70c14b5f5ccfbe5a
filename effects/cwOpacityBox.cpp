/*
 * Couples a spin box and a digits box over one percentage list and decides when a change deserves
 * an AddHistory. The constructor wires the widgets to virtual handlers that a derived class
 * supplies, and PlaceBoxes later puts both boxes into the widget. RaiseTyped compares the text
 * with typedText_, or takes the wheel's answer while a wheel step runs, and offers the result
 * through Typed and Continued for as long as AddHistory runs.
 */
#include "effects/cwOpacityBox.h"

#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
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
    // Connected after SetDataSource, so a row move during filling reaches no handler:
    // dsOpacity_Move is pure virtual and needs the derived object.
    conns_.emplace_back(dsOpacity_->Move.Connect([this](int row) { dsOpacity_Move(row); }));
    conns_.emplace_back(upDnOpacity_->MouseUp.Connect([this] { UpDnOpacity_MouseUp(); }));
    conns_.emplace_back(txtOpacity_->Change.Connect([this] { txtOpacity_Change(); }));
    conns_.emplace_back(txtOpacity_->KeyDown.Connect([this](int& KeyCode, int&) { txtOpacity_KeyDown(KeyCode); }));
}

cwOpacityBox::Entering::Entering(cwOpacityBox& b) : box(b) {
    // Only the outermost handler records the text: with "150" clamped to "100", entered_ stays
    // "150" through the nested run.
    if (box.entering_++ == 0) box.entered_ = box.txtOpacity_->Text();
}

void cwOpacityBox::txtOpacity_KeyDown(int KeyCode) {
    // The number typed ends: digits typed next are another.
    if (KeyCode == vk::Return || KeyCode == vk::Tab) typedText_.clear();
}

cwOpacityBox::~cwOpacityBox() {
    // Disconnects the lambdas that captured this while the members still exist; wheel_ and
    // entered_ are declared after conns_ and would otherwise be destroyed before it.
    conns_.clear();
}

void cwOpacityBox::RaiseTyped() {
    const std::string now = entering_ > 0 ? entered_ : txtOpacity_->Text();
    const std::string& before = typedText_;
    // One text must begin with the other: "4" then "45" continues, as does "45" back to "4", but
    // "45" then "7" does not. An empty text on either side starts anew.
    continued_ = wheelStep_ ? wheelGoing_
                            : !before.empty() && !now.empty() && (now.rfind(before, 0) == 0 || before.rfind(now, 0) == 0);
    typedText_ = now;
    // Clears both flags on leaving, even if an AddHistory handler throws.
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
        if (EventName == "W_LostFocus" && Sender.get() == txtOpacity_.get()) typedText_.clear();
        // The events the step raises come here too, nested.
        if (WheelOverDigits(Sender, EventName)) {
            struct Step {
                bool& step;
                ~Step() { step = false; }
            } step{wheelStep_};
            wheelStep_ = true;
            // Read before Take sees this step, so it tells of the steps before it.
            wheelGoing_ = wheel_.Going();
            wheel_.Take(Sender, EventName, P);
            return;
        }
        if (!wheel_.Take(Sender, EventName, P)) return;
        // The run ended: a number typed next is a step of its own.
        typedText_.clear();
        // Raised directly, not through RaiseTyped, so this call does not set Typed or Continued.
        AddHistory.Raise();
    });
}

} // namespace pv
