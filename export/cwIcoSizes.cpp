/*
 * Lets the user choose the sizes stored for icon files: one switch for each size the configuration
 * offers, plus a last switch with a text box for a size of the user's own. Each switch carries its
 * size in its Tag, and the text box keeps the last switch's Tag in step with what is typed, so OK
 * can read all switches in the same way. The configuration is read when the widget is built and
 * written only on OK; Default merely sets the switches, and Cancel hides the form without storing
 * anything.
 */
#include "export/cwIcoSizes.h"

#include "app/modFunctions.h"
#include "data/cConfig.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"

namespace pv {

namespace {
// Layout in widget units: the switches fill slots column by column.
constexpr double SlotLeft = 20, SlotTop = 50, SlotStep = 30, SlotBottom = 150, ColumnStep = 100;
// The other-size switch ends 10 units before the dialog's right edge.
constexpr double SizeSwitchWidth = 100, OtherSwitchWidth = 110, OtherBoxWidth = 50, SlotHeight = 20;
constexpr double LabelLeft = 100, LabelTop = 12, LabelWidth = 120, LabelHeight = 24;
constexpr double ButtonTop = 180, ButtonHeight = 30, DefaultLeft = 50, DefaultWidth = 80, OkLeft = 140,
                 OkWidth = 60, CancelGap = 10, CancelWidth = 70; // "Abbrechen" needs the wider Cancel
constexpr int SwitchStyle = 2, DigitsOnly = 1, Centred = 2, OtherSizeDigits = 3;
constexpr int LargestSize = 256;
constexpr const char* SwitchPrefix = "chkSizes";
constexpr const char* OtherKey = "chkSizesOther";

struct Slots {
    double left = SlotLeft, top = SlotTop;
    // The next free slot, then the slot after it.
    std::pair<double, double> Take() {
        auto here = std::pair{left, top};
        top += SlotStep;
        // Tops run 50, 80, 110, 140; the next would be 170, past 150, so a column holds four slots
        // and the fifth lies at left 120, top 50.
        if (top > SlotBottom) top = SlotTop, left += ColumnStep;
        return here;
    }
};

// Accepts digits only, so a sign, a space, a decimal point or an empty text fails. The empty case
// matters: it is the Tag of the last switch while no size is typed.
bool IsWholeNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
} // namespace

cwIcoSizes::cwIcoSizes(cConfig& config) : config_(config) {
    auto& kids = W->Widgets();
    lblText_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblText", LabelLeft, LabelTop, LabelWidth, LabelHeight);
    lblText_->Caption("RGB/A " + LanguageText("Icon").Text + " " + LanguageText("Sizes").Text);

    Slots slots;
    for (const std::string& size : Split(config_.IcoSizesAll(), ",")) {
        auto [l, t] = slots.Take();
        // The key is the prefix plus the size, "chkSizes32" for 32, and FindSwitch builds the same
        // key to find the switch again.
        auto sw = kids.Add(New_w<cwButton>("cwButton"), SwitchPrefix + size, l, t, SizeSwitchWidth, SlotHeight);
        sw->ButtonStyle(SwitchStyle);
        sw->Caption(size + "x" + size);
        sw->Widget().Tag(Variant(size));
        chkSizes_.push_back(sw);
    }
    auto [ol, ot] = slots.Take();
    auto other = kids.Add(New_w<cwButton>("cwButton"), OtherKey, ol, ot, OtherSwitchWidth, SlotHeight);
    other->ButtonStyle(SwitchStyle);
    other->Caption(LanguageText("OtherSize").Text);
    other->Widget().Tag(Variant(std::string()));
    // Must stay the last entry: FindSwitch leaves the last one out of its search.
    chkSizes_.push_back(other);
    auto [bl, bt] = slots.Take();
    txtOtherSize_ = kids.Add(std::make_shared<cwTextBox>(), "txtOtherSize", bl, bt, OtherBoxWidth, SlotHeight);
    txtOtherSize_->Filter(DigitsOnly);
    txtOtherSize_->MaxLength(OtherSizeDigits);
    txtOtherSize_->Alignment(Centred);
    txtOtherSize_->Widget().Enabled(false);
    // Connected before the stored sizes are filled in, so a size put into the box below passes
    // through the same limit as a typed one.
    conns_.emplace_back(txtOtherSize_->Change.Connect([this] { txtOtherSize_Change(); }));
    conns_.emplace_back(txtOtherSize_->Validate.Connect([this](bool& cancel) { txtOtherSize_Validate(cancel); }));

    if (!config_.IcoSizes().empty()) {
        for (const std::string& size : Split(config_.IcoSizes(), ",")) {
            // A stored size with its own switch turns that on; any other size goes to the last
            // switch and its box. There is one box, so of several such sizes the last one stays.
            if (auto sw = FindSwitch(size)) {
                sw->Value(1);
            } else {
                other->Value(1);
                other->Widget().Tag(Variant(size));
                txtOtherSize_->Text(size);
            }
        }
    }
    // The box takes input only while its switch is on. This sets the state at the start, and
    // W_BubblingEvent keeps it up afterwards.
    txtOtherSize_->Widget().Enabled(other->Value() == 1);

    btnDefault_ = kids.Add(New_w<cwButton>("cwButton"), "btnDefault", DefaultLeft, ButtonTop, DefaultWidth, ButtonHeight);
    btnDefault_->Caption(LanguageText("Default").Text);
    btnDefault_->Default(true);
    btnOk_ = kids.Add(New_w<cwButton>("cwButton"), "btnOk", OkLeft, ButtonTop, OkWidth, ButtonHeight);
    btnOk_->Caption(LanguageText("Ok").Text);
    btnOk_->Default(true);
    btnCancel_ = kids.Add(New_w<cwButton>("cwButton"), "btnCancel", OkLeft + OkWidth + CancelGap, ButtonTop, CancelWidth,
                          ButtonHeight);
    btnCancel_->Caption(LanguageText("Cancel").Text);
    btnCancel_->Cancel(true);
    conns_.emplace_back(btnDefault_->Click.Connect([this] { btnDefault_Click(); }));
    conns_.emplace_back(btnOk_->Click.Connect([this] { btnOk_Click(); }));
    conns_.emplace_back(btnCancel_->Click.Connect([this] { btnCancel_Click(); }));
}

// The handlers hold this object by pointer, so they are disconnected before its members are
// destroyed.
cwIcoSizes::~cwIcoSizes() { conns_.clear(); }

// Compares texts, not numbers, and returns null for a size without a switch of its own.
std::shared_ptr<cwButton> cwIcoSizes::FindSwitch(const std::string& size) const {
    const std::string key = SwitchPrefix + size;
    // Writing i + 1 < size() skips the last entry and also holds for an empty vector, where size()
    // - 1 would wrap round.
    for (size_t i = 0; i + 1 < chkSizes_.size(); ++i)
        if (chkSizes_[i]->Widget().Key() == key) return chkSizes_[i];
    return nullptr;
}

void cwIcoSizes::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string&, EventParams&) {
    auto* button = dynamic_cast<cwButton*>(Sender.get());
    // Events of the other children are ignored. The event's name is not looked at: whatever the
    // switch sends, its present value decides.
    if (!button || button->Widget().Key() != OtherKey) return;
    txtOtherSize_->Widget().Enabled(button->Value() == 1);
    txtOtherSize_->Widget().Refresh();
}

void cwIcoSizes::txtOtherSize_Change() {
    Trap("cwIcoSizes:txtOtherSize_Change", [&] {
        // Three digits allow up to 999, so 300 becomes 256. If setting the text raises Change
        // again, 256 is no longer above the limit and the handler does not set it a second time.
        if (Val(txtOtherSize_->Text()) > LargestSize) txtOtherSize_->Text(std::to_string(LargestSize));
        OtherSwitch().Widget().Tag(Variant(txtOtherSize_->Text()));
    });
}

void cwIcoSizes::txtOtherSize_Validate(bool&) {
    // "0" and "000" are cleared when the box is validated. The cancel argument is left alone, so
    // this handler does not hold the user in the box.
    if (!txtOtherSize_->Text().empty() && Val(txtOtherSize_->Text()) == 0) txtOtherSize_->Text("");
}

void cwIcoSizes::btnDefault_Click() {
    Trap("cwIcoSizes:btnDefault_Click", [&] {
        // This turns off the last switch too. A size typed earlier stays in the box and the Tag,
        // but btnOk_Click skips it while the switch is off.
        for (auto& sw : chkSizes_) sw->Value(0);
        // Default sizes without a switch of their own are passed over.
        for (const std::string& size : Split(config_.IcoSizesWin10(), ","))
            if (auto sw = FindSwitch(size)) sw->Value(1);
        txtOtherSize_->Widget().Enabled(false);
    });
}

void cwIcoSizes::btnOk_Click() {
    Trap("cwIcoSizes:btnOk_Click", [&] {
        cwButton& other = OtherSwitch();
        const std::string otherSize = other.Widget().Tag().ToString();
        // A typed size whose own switch is on would be stored twice. Its Tag is emptied, so the
        // loop below skips it: with switch 32 on and 32 typed, 32 is stored once. If switch 32 is
        // off, the typed one is kept.
        if (!otherSize.empty())
            if (auto same = FindSwitch(otherSize); same && same->Value() == 1) other.Widget().Tag(Variant(std::string()));
        std::string sizes;
        for (auto& sw : chkSizes_) {
            const std::string size = sw->Widget().Tag().ToString();
            // A size of 0 would make a broken icon directory: it is never stored.
            if (sw->Value() != 1 || !IsWholeNumber(size) || Val(size) < 1) continue;
            // Sizes follow the order of the switches with the typed one last: 16 and 32 on and 48
            // typed give "16,32,48".
            if (!sizes.empty()) sizes += ",";
            sizes += size;
        }
        // With nothing usable chosen the default set is stored, not an empty list.
        if (sizes.empty()) sizes = config_.IcoSizesWin10();
        config_.IcoSizes(sizes);
        config_.Save();
        // Comes after the save, so an error in storing leaves the form open.
        HideHostForm(*W);
    });
}

void cwIcoSizes::btnCancel_Click() {
    Trap("cwIcoSizes:btnCancel_Click", [&] { HideHostForm(*W); });
}

void cwIcoSizes::W_KeyDown(int& KeyCode, int&) {
    Trap("cwIcoSizes:W_KeyDown", [&] {
        if (KeyCode == vk::Escape) btnCancel_Click();
    });
}

void cwIcoSizes::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    // A back colour of -1 means no background: nothing is painted.
    if (W->BackColor() == -1) return;
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(W->BackColor(), W->Alpha());
    CC.Fill();
}

void cwIcoSizes::W_MouseEnter(WidgetCore*) {
    Trap("cwIcoSizes:W_MouseEnter", [&] { W->Refresh(); });
}

void cwIcoSizes::W_MouseLeave(WidgetCore*) {
    Trap("cwIcoSizes:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
