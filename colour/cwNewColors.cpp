/*
 * Joins a palette page and a custom page under two tabs and stores the colours of the active one
 * as a named theme. A click on a tab bubbles up to W_BubblingEvent and on to SelectTab, which
 * swaps the pages; currentTab_ then tells Save which page to ask. Save checks the name, asks
 * before replacing a theme, writes it and only then raises ThemesChanged and reloads the custom
 * page's list. The custom page reports back through events when a theme is loaded or deleted
 * there.
 */
#include "colour/cwNewColors.h"

#include <algorithm>
#include <cmath>

#include "colour/ColourHost.h"
#include "colour/ColourWidgets.h"
#include "colour/cwCustomPalette.h"
#include "colour/cwPalette.h"
#include "colour/modColorThemes.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTabItem.h"
#include "widgets/cwTextBox.h"

namespace pv {

namespace {
constexpr int kOk = 0, kYesNo = 4, kNo = 7;
// Each key names both a tab, inside lblTab_, and its page, inside this widget. SelectTab tells the
// tabs apart by them.
const std::string kPaletteKey = "Palette", kCustomKey = "CustomPalette";
} // namespace

cwNewColors::cwNewColors(std::shared_ptr<ColourHost> host, cDesign& design)
    : host_(std::move(host)), design_(design) {}

cwNewColors::~cwNewColors() { conns_.clear(); }

void cwNewColors::W_AddedToHierarchy() {
    using L = Layout;
    // lblTab_ doubles as the sign that the children exist, so a second call adds and connects
    // nothing.
    if (lblTab_) return;
    const double w = std::nearbyint(W->InnerWidth());
    lblTab_ = Widgets().Add(New_w<cwLabel>("cwLabel"), "lblTab", 0, 0, w, L::TabHeight);
    tabPalette_ = std::make_shared<cwTabItem>();
    // SetCaption returns the width the tab needs, and the second tab starts where the first one
    // ends.
    const int w1 = tabPalette_->SetCaption(WidgetLanguageText("ColorTheme").Text);
    lblTab_->Widgets().Add(tabPalette_, kPaletteKey, 0, 0, w1, L::TabHeight);
    tabCustom_ = std::make_shared<cwTabItem>();
    const int w2 = tabCustom_->SetCaption(WidgetLanguageText("Colors").Text);
    lblTab_->Widgets().Add(tabCustom_, kCustomKey, w1, 0, w2, L::TabHeight);

    // The pages end at the dialog's right edge (they are laid out a little wider than the dialog).
    palette_ = Widgets().Add(std::make_shared<cwPalette>(), kPaletteKey, 0, L::PageTop, std::min(L::PaletteWidth, w),
                             L::PaletteHeight);
    custom_ = Widgets().Add(std::make_shared<cwCustomPalette>(host_, design_), kCustomKey, L::CustomLeft, L::PageTop,
                            std::min(L::CustomWidth, w - L::CustomLeft), L::CustomHeight, false);
    lblName_ =
        Widgets().Add(New_w<cwLabel>("cwLabel"), "lblName", L::LabelLeft, L::NameTop, L::LabelWidth, L::NameHeight);
    lblName_->Caption(WidgetLanguageText("Name").Text);
    txtName_ =
        Widgets().Add(std::make_shared<cwTextBox>(), "txtName", L::NameLeft, L::NameTop, L::NameWidth, L::NameHeight);
    const double saveLeft = w / 2 - L::SaveFromCentre;
    btnSave_ = New_w<cwButton>("cwButton");
    btnSave_->Caption(WidgetLanguageText("Save").Text);
    Widgets().Add(btnSave_, "btnSave", saveLeft, L::ButtonTop, L::ButtonWidth, L::ButtonHeight);
    btnSave_->Widget().Enabled(false);
    btnClose_ = New_w<cwButton>("cwButton");
    btnClose_->Caption(WidgetLanguageText("Close").Text);
    btnClose_->Cancel(true);
    Widgets().Add(btnClose_, "btnClose", saveLeft + L::ButtonWidth + L::ButtonGap, L::ButtonTop, L::ButtonWidth,
                  L::ButtonHeight);

    conns_.emplace_back(txtName_->Change.Connect([this] { txtName_Change(); }));
    conns_.emplace_back(
        txtName_->Click.Connect([this] { Trap("cwNewColors:txtName_Click", [&] { txtName_->SelectAll(); }); }));
    // The flag is only ever set, not cleared, so a name that passes leaves it as it came in.
    conns_.emplace_back(txtName_->Validate.Connect([this](bool& cancel) {
        Trap("cwNewColors:txtName_Validate", [&] {
            if (RefuseName()) cancel = true;
        });
    }));
    conns_.emplace_back(btnSave_->Click.Connect([this] { Trap("cwNewColors:btnSave_Click", [&] { Save(); }); }));
    conns_.emplace_back(btnClose_->Click.Connect([this] { Trap("cwNewColors:btnClose_Click", [&] { Close(); }); }));
    // Puts the loaded theme's name into the box, so that a following Save is aimed at that same
    // theme.
    conns_.emplace_back(custom_->ThemeChanged.Connect([this](const std::string& name) { txtName_->Text(name); }));
    conns_.emplace_back(custom_->ThemeDeleted.Connect([this] {
        ThemesChanged.Raise();
        txtName_->Text("");
    }));

    // SelectTab hands the current tab to ChooseTab, so one must be set first. The call comes last
    // because it uses the name box and both pages.
    currentTab_ = tabPalette_.get();
    SelectTab(*tabPalette_);
}

// Every move between the tabs empties the name; with the switch on, the custom palette takes the
// generated colours.
void cwNewColors::SelectTab(cwTabItem& tab) {
    txtName_->Text("");
    ChooseTab(currentTab_, tab);
    const std::string& key = tab.Widget().Key();
    if (key == kPaletteKey) {
        custom_->Widget().Visible(false);
        palette_->Widget().Visible(true);
    } else if (key == kCustomKey) {
        // Replaces all 40 slots, so while the switch is on, colours edited on the custom page are
        // lost each time its tab is chosen.
        if (palette_->OverwriteColors()) custom_->ColorSelection(*palette_->ColorSelection());
        custom_->Widget().Visible(true);
        palette_->Widget().Visible(false);
    }
}

// Save needs a name that is more than blanks.
void cwNewColors::txtName_Change() {
    Trap("cwNewColors:txtName_Change", [&] {
        btnSave_->Widget().Enabled(NameGiven(txtName_->Text()));
        btnSave_->Widget().Refresh();
    });
}

bool cwNewColors::RefuseName() {
    if (!modColorThemes::IsBuiltInName(txtName_->Text())) return false;
    Message("NameExists2");
    return true;
}

void cwNewColors::Message(const std::string& textKey) {
    const WidgetText t = WidgetLanguageText(textKey);
    host_->ShowMsgBox(t.Text, t.ToolTip, kOk, "");
}

void cwNewColors::Save() {
    std::shared_ptr<KeyedCollection> colors;
    if (currentTab_ == tabPalette_.get()) colors = palette_->ColorSelection();
    else if (currentTab_ == tabCustom_.get()) colors = custom_->ColorSelection();
    // Ends without a message, for instance when all slots of the custom page are empty.
    if (!colors || colors->Count() == 0 || !NameGiven(txtName_->Text())) return;
    const std::string name = Trim(txtName_->Text());
    // The built-in themes are never overwritten, whatever blanks or letter case the name has.
    if (modColorThemes::IsBuiltInName(name)) {
        Message("NameExists2");
        txtName_->Widget().SetFocus();
        return;
    }
    auto cnn = host_->MainConnection();
    if (!cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    // The name is bound as a parameter, so quotes in it do no harm. NOCASE lets "Sea" find a
    // stored "sea"; SQLite folds only the ASCII letters this way.
    auto rs = cnn->Query("Select * From ColorThemes Where Name = ? COLLATE NOCASE", {Variant(name)});
    if (rs->RecordCount() > 0) {
        rs->MoveFirst();
        // A second guard that goes by ID and so holds whatever name the system theme is stored
        // under.
        if (rs->Fields("ID").Value().ToLong() == modColorThemes::SystemThemeID) {
            Message("NameExists2");
            txtName_->Widget().SetFocus();
            return;
        }
        const WidgetText q = WidgetLanguageText("NameExists");
        // On no, the focus returns to the name and nothing is written. Otherwise rs stays on the
        // row found, and WriteTheme receives that row to overwrite.
        if (host_->ShowMsgBox(q.Text, q.ToolTip, kYesNo, "") == kNo) {
            txtName_->Widget().SetFocus();
            return;
        }
    } else {
        // With no such name, WriteTheme receives a new row through the same recordset.
        rs->AddNew();
    }
    std::vector<int32_t> list;
    for (int i = 0; i < colors->Count(); ++i) list.push_back(colors->ItemAt(i).ToInt());
    // A failure keeps the name in the box, so the user can try again, and listeners are not told
    // of a change.
    if (!modColorThemes::WriteTheme(*cnn, *rs, name, list)) {
        Message("SaveError");
        return;
    }
    ThemesChanged.Raise();
    // Brings the saved theme into the custom page's drop-down, which has no chosen entry
    // afterwards.
    custom_->InitThemes();
    txtName_->Text("");
}

void cwNewColors::Close() { HideHostForm(*W); }

void cwNewColors::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                  EventParams&) {
    Trap("cwNewColors:W_BubblingEvent", [&] {
        // A null result means the event was no click on either tab, and nothing happens.
        if (auto* tab = ClickedTab(Sender, EventName, {tabPalette_.get(), tabCustom_.get()})) SelectTab(*tab);
    });
}

void cwNewColors::W_KeyDown(int& KeyCode, int&) {
    Trap("cwNewColors:W_KeyDown", [&] {
        if (KeyCode != vk::Escape) return;
        KeyCode = 0; // handled: the close button must not run it a second time
        Close();
    });
}

void cwNewColors::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(CC, *W, dx, dy);
}

void cwNewColors::W_MouseEnter(WidgetCore*) {
    Trap("cwNewColors:W_MouseEnter", [&] { W->Refresh(); });
}

void cwNewColors::W_MouseLeave(WidgetCore*) {
    Trap("cwNewColors:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
