/*
 * Runs a colour popup in which two tabbed panels, a pipette and an empty button all edit one item,
 * current_. A pick is written to current_ first and then announced through ColorChanged, so a
 * listener follows the edit live and Ok has nothing left to send. Setting Color from code also
 * takes a second copy, restore_, which Cancel puts back and announces. The pipette and the empty
 * button exist from construction, but the panels, tabs, Ok and Cancel are built when the widget
 * joins a tree, so code that needs them checks for null, raises an error or has to run later.
 */
#include "colour/cwColorSelection1.h"

#include "colour/ColourHost.h"
#include "colour/ColourWidgets.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorThemes.h"
#include "model/cColorItem.h"
#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTabItem.h"

namespace pv {

namespace {
constexpr int kEscape = 27;
// SelectionTab() hands these values out, so callers may depend on the numbers themselves.
constexpr int kThemeTab = 0, kColorTab = 1;
} // namespace

cwColorSelection1::cwColorSelection1(std::shared_ptr<ColourHost> host) : host_(std::move(host)) {
    using L = Layout;
    current_ = std::make_shared<cColorItem>();
    restore_ = std::make_shared<cColorItem>();
    btnEmpty_ = NewImageButton(host_, "Chess_Board", int(L::SmallButton), conns_);
    conns_.emplace_back(btnEmpty_->Click.Connect(
        [this] { Trap("cwColorSelection1:btnEmpty_Click", [&] { EmptyColor(); }); }));
    Widgets().Add(btnEmpty_, "btnEmpty", L::EmptyLeft, L::ButtonTop, L::SmallButton, L::SmallButton);

    btnPipette_ = std::make_shared<cwColorButton>(host_);
    btnPipette_->ImageKey("Pipette");
    btnPipette_->ImageSize(int(L::SmallButton));
    conns_.emplace_back(btnPipette_->ColorChanged.Connect([this](int32_t c) {
        current_->Color(c);
        LoadIntoAdjust();
        ColorChanged.Raise(current_->Color());
    }));
    Widgets().Add(btnPipette_, "btnPipette", L::PipetteLeft, L::ButtonTop, L::SmallButton, L::SmallButton);
}

// The handlers capture this, so they are disconnected before the members they use are destroyed.
cwColorSelection1::~cwColorSelection1() { conns_.clear(); }

int32_t cwColorSelection1::Color() const { return current_->Color(); }

void cwColorSelection1::Color(int32_t value) {
    current_ = std::make_shared<cColorItem>();
    current_->Color(value);
    // A clone, not a second pointer to the same item: sharing it would let the next pick overwrite
    // the colour that Cancel needs.
    restore_ = current_->Clone();
    // A hidden adjustment panel can stay stale, because SelectTab loads it when the Color tab is
    // opened.
    if (selectionTab_ == kColorTab) LoadIntoAdjust();
}

void cwColorSelection1::ShowPipette(bool v) {
    showPipette_ = v;
    btnPipette_->Widget().Visible(v);
}

void cwColorSelection1::ShowEmptyButton(bool v) {
    showEmptyButton_ = v;
    btnEmpty_->Widget().Visible(v);
}

void cwColorSelection1::ShowOkButton(bool v) {
    showOkButton_ = v;
    // Before the popup joins a tree there are no such buttons; the stored flag is then applied
    // when W_AddedToHierarchy adds them.
    if (btnOk_) btnOk_->Widget().Visible(v);
    if (btnCancel_) btnCancel_->Widget().Visible(v);
}

int32_t cwColorSelection1::ColorThemesID() const {
    if (!themes_) Raise(vberr::ObjectNotSet);
    return themes_->ColorThemesID();
}

void cwColorSelection1::ColorThemesID(int32_t ID) {
    if (!themes_) Raise(vberr::ObjectNotSet);
    themes_->ColorThemesID(ID);
}

void cwColorSelection1::W_AddedToHierarchy() {
    using L = Layout;
    // themes_ doubles as the mark that the content is built; without this test a second call would
    // add the panels and handlers again.
    if (themes_) return;
    const int w = int(W->InnerWidth()), h = int(W->InnerHeight());
    themes_ = Widgets().Add(std::make_shared<cwColorThemes>(host_), "ColorThemes", L::PanelLeft, L::PanelTop,
                            L::PanelSize, L::PanelSize);
    themes_->ShowButtons(false);
    adjust_ = std::make_shared<cwColorAdjust>();
    adjust_->ExpandAllowed(false);
    // The last argument adds the panel hidden. It covers the same rectangle as the theme chooser,
    // and SelectTab shows one of the two at a time.
    Widgets().Add(adjust_, "ColorAdjust", L::PanelLeft, L::PanelTop, L::PanelSize, L::PanelSize, false);
    lblTab_ = Widgets().Add(New_w<cwLabel>("cwLabel"), "lblTab", L::TabLeft, 0, w - L::TabSpare, L::TabHeight);
    tabTheme_ = std::make_shared<cwTabItem>();
    // The returned width sizes this tab and is also the left edge of the next one, so the two
    // captions sit side by side in any language.
    const int w1 = tabTheme_->SetCaption(WidgetLanguageText("ColorTheme").Text);
    lblTab_->Widgets().Add(tabTheme_, "Theme", 0, 0, w1, L::TabHeight);
    tabColor_ = std::make_shared<cwTabItem>();
    const int w2 = tabColor_->SetCaption(WidgetLanguageText("Color").Text);
    lblTab_->Widgets().Add(tabColor_, "Color", w1, 0, w2, L::TabHeight);

    // Connected after the chooser is constructed, so the theme it selects for itself in its
    // constructor is not announced by the popup.
    conns_.emplace_back(themes_->ValueChanged.Connect([this] { ThemesPicked(); }));
    conns_.emplace_back(themes_->ThemeChanged.Connect(
        [this](int32_t id, const std::string& name) { ThemeChanged.Raise(id, name); }));
    conns_.emplace_back(adjust_->ValueChanged.Connect([this](const std::shared_ptr<cColorItem>& item) {
        current_->Color(item->Color());
        ColorChanged.Raise(current_->Color());
    }));

    currentTab_ = tabTheme_.get();
    SelectTab(*tabTheme_);

    // With an inner size of 300 by 280, Ok starts at 300 / 3 - 30 = 70 and ends at 130, Cancel
    // runs from 140 to 210, and both have their top at 240.
    const double okLeft = w / 3.0 - L::OkShift, top = h - L::OkFromBottom;
    btnOk_ = New_w<cwButton>("cwButton");
    btnOk_->Caption(WidgetLanguageText("Ok").Text);
    btnOk_->Default(true);
    Widgets().Add(btnOk_, "btnOk", okLeft, top, L::OkWidth, L::OkHeight, showOkButton_);
    btnCancel_ = New_w<cwButton>("cwButton");
    btnCancel_->Caption(WidgetLanguageText("Cancel").Text);
    btnCancel_->Cancel(true);
    Widgets().Add(btnCancel_, "btnCancel", okLeft + L::CancelStep, top, L::CancelWidth, L::OkHeight, showOkButton_);
    conns_.emplace_back(btnOk_->Click.Connect([this] { Trap("cwColorSelection1:btnOk_Click", [&] { Ok(); }); }));
    conns_.emplace_back(
        btnCancel_->Click.Connect([this] { Trap("cwColorSelection1:btnCancel_Click", [&] { Cancel(); }); }));
}

// Tells the tabs apart by the keys they were added under. Needs the panels, so it may run only
// after W_AddedToHierarchy has created them.
void cwColorSelection1::SelectTab(cwTabItem& tab) {
    ChooseTab(currentTab_, tab);
    const bool colorTab = tab.Widget().Key() == "Color";
    if (!colorTab && tab.Widget().Key() != "Theme") return;
    themes_->Widget().Visible(!colorTab);
    adjust_->Widget().Visible(colorTab);
    selectionTab_ = colorTab ? kColorTab : kThemeTab;
    // Picks on the Theme tab change current_ without touching the adjustment panel, so it has to
    // catch up here.
    if (colorTab) LoadIntoAdjust();
}

void cwColorSelection1::LoadIntoAdjust() {
    if (adjust_) adjust_->ColorItem(*current_);
}

void cwColorSelection1::ThemesPicked() {
    current_->Color(themes_->ColorItem()->Color());
    ColorChanged.Raise(current_->Color());
}

void cwColorSelection1::EmptyColor() {
    current_->InitColor();
    ColorChanged.Raise(-1);
}

// Every pick has already been stored and reported, so closing is all that remains. restore_ keeps
// its colour until Color is set again.
void cwColorSelection1::Ok() { HideHostForm(*W); }

void cwColorSelection1::Cancel() {
    current_ = restore_->Clone();
    if (themes_) {
        // ThemesPicked copies the chooser's colour into current_, so the chooser must get the
        // restored colour first; otherwise its last pick would win over the restored one.
        themes_->ColorItem()->Color(restore_->Color());
        ThemesPicked();
    } else {
        ColorChanged.Raise(current_->Color());
    }
    HideHostForm(*W);
}

void cwColorSelection1::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                        EventParams&) {
    Trap("cwColorSelection1:W_BubblingEvent", [&] {
        if (auto* tab = ClickedTab(Sender, EventName, {tabTheme_.get(), tabColor_.get()})) SelectTab(*tab);
    });
}

void cwColorSelection1::W_KeyDown(int& KeyCode, int&) {
    Trap("cwColorSelection1:W_KeyDown", [&] {
        if (KeyCode != kEscape) return;
        // Embedded in another dialog, Escape is that dialog's Cancel: its cancel button gets the key.
        auto root = W->Root();
        // True only for a popup placed directly under the root widget; at any deeper level the key
        // is left untouched.
        if (!root || W->Parent() != &root->Widget()) return;
        KeyCode = 0; // handled: the cancel button must not run it a second time
        Cancel();
    });
}

void cwColorSelection1::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(CC, *W, dx, dy);
}

void cwColorSelection1::W_MouseEnter(WidgetCore*) {
    Trap("cwColorSelection1:W_MouseEnter", [&] { W->Refresh(); });
}

void cwColorSelection1::W_MouseLeave(WidgetCore*) {
    Trap("cwColorSelection1:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
