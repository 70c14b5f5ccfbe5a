/*
 * Lets the user choose a colour theme from the database and pick a colour from its palette.
 * LoadThemes fills the drop-down list, and selecting a row leads to ThemeSwitch, which reloads the
 * palette, scrolls it to the top and raises ThemeChanged. A picked colour is stored in colorItem_
 * before ValueChanged is raised; that event carries no colour, so listeners read the item. All
 * scrolling goes through the scroll bar's value, from which the palette's position is derived.
 * Deleting a theme or finishing work in the theme editor comes back to LoadThemes, so the list is
 * read afresh from the database.
 */
#include "colour/cwColorThemes.h"

#include "colour/ColourHost.h"
#include "colour/ColourWidgets.h"
#include "colour/cwThemesPalette.h"
#include "colour/modColorThemes.h"
#include "model/cColorItem.h"
#include "platform/core/Trap.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/Centred.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"

namespace pv {

namespace {

constexpr int kThemeFrame = 8;
constexpr int kYes = 6, kYesNo = 4;
constexpr int kButtonImage = int(cwColorThemes::Layout::ButtonSize);

} // namespace

cwColorThemes::cwColorThemes(std::shared_ptr<ColourHost> host) : host_(std::move(host)) {
    using L = Layout;
    colorItem_ = std::make_shared<cColorItem>();
    drop_ = Widgets().Add(std::make_shared<cwDropDownList>(), "Drop", L::DropLeft, L::DropTop, L::DropWidth, L::DropHeight);
    btnColors_ = Widgets().Add(NewToolButton(host_, "Colors", "CreateColorTheme", kButtonImage, conns_), "btnColors",
                               L::ColorsLeft, L::ButtonTop, L::ButtonSize, L::ButtonSize);
    btnDelete_ = Widgets().Add(NewToolButton(host_, "Trash", "DeleteColorThemes", kButtonImage, conns_), "btnDelete",
                               L::DeleteLeft, L::ButtonTop, L::ButtonSize, L::ButtonSize);
    content_ = Widgets().Add(New_w<cwLabel>("cwLabel"), "PaletteContent", L::ContentLeft, L::ContentTop, L::ContentWidth,
                             L::ContentHeight);
    // The palette is a child of the content label, which stays in place and acts as a window:
    // scrolling moves the palette behind it.
    palette_ = content_->Widgets().Add(std::make_shared<cwThemesPalette>(host_), "ThemesPalette", 0, 0, L::GridWidth,
                                       L::GridHeight);
    vScroll_ = Widgets().Add(New_w<cwVScrollBar>("cwVScrollBar"), "VScroll", L::ScrollLeft, L::ContentTop,
                             L::ScrollWidth, L::ContentHeight);
    vScroll_->Min(0);
    vScroll_->Max(L::ScrollMax);
    vScroll_->LargeChange(L::ScrollLarge);
    vScroll_->SmallChange(L::ScrollSmall);

    // The handlers are connected before the themes are loaded below, because selecting a row
    // reaches ThemeSwitch through the list's Click event.
    conns_.emplace_back(drop_->Click.Connect([this] { DropDown_Click(); }));
    conns_.emplace_back(btnColors_->Click.Connect([this] { btnColors_Click(); }));
    conns_.emplace_back(btnDelete_->Click.Connect([this] { btnDelete_Click(); }));
    conns_.emplace_back(palette_->ValueChanged.Connect([this](int32_t c) { ThemesPalette_ValueChanged(c); }));
    conns_.emplace_back(palette_->Scroll.Connect([this](int n) { ThemesPalette_Scroll(n); }));
    conns_.emplace_back(vScroll_->Change.Connect(
        [this] { Trap("cwColorThemes:VScroll_Change", [&] { SyncPaletteScroll(); }); }));
    // Both scroll bar events lead to the same method, so the palette follows while the thumb is
    // dragged as well as after the value has changed.
    conns_.emplace_back(vScroll_->Scroll.Connect(
        [this] { Trap("cwColorThemes:VScroll_Scroll", [&] { SyncPaletteScroll(); }); }));
    conns_.emplace_back(vScroll_->MouseWheel.Connect([this](int, int, int lineOffset, double, double) {
        Trap("cwColorThemes:VScroll_MouseWheel", [&] { ScrollByLines(lineOffset); });
    }));

    ReadUnlessDamaged([&] {
        LoadThemes();
        // LoadThemes has selected a row by its position; the system theme is preferred as the
        // starting one. If the search leaves no row selected, the first is taken.
        if (auto ds = drop_->DataSource()) ds->FindFirst("ID = " + std::to_string(modColorThemes::SystemThemeID));
        if (drop_->ListIndex() < 0) drop_->ListIndex(0);
        else ThemeSwitch();
    });
    ShowButtons(true);
}

// Disconnects the handlers, which capture this, before the widgets and the colour item they work
// on are destroyed.
cwColorThemes::~cwColorThemes() { conns_.clear(); }

void cwColorThemes::ColorItem(const cColorItem& item) {
    // Keeps a clone, because later palette picks write into colorItem_ and would otherwise change
    // the caller's item.
    colorItem_ = item.Clone();
    W->Refresh();
    // Raised for a colour set from code too, so a listener that sets the item in its own handler
    // would call itself again.
    ValueChanged.Raise();
}

int32_t cwColorThemes::ColorThemesID() const {
    auto ds = drop_->DataSource();
    // Without a selected theme the answer is 0 rather than an error.
    if (!ds || !ds->HasCurrentRow()) return 0;
    return ds->FieldValue("ID").ToInt();
}

void cwColorThemes::ColorThemesID(int32_t ID) {
    if (auto ds = drop_->DataSource()) ds->FindFirst("ID = " + std::to_string(ID));
    // Works on whichever row is current after the search and returns quietly when there is none.
    // ThemeChanged is raised here just as for a choice by the user.
    ThemeSwitch();
    drop_->Widget().Refresh();
}

void cwColorThemes::ShowButtons(bool v) {
    using L = Layout;
    showButtons_ = v;
    btnDelete_->Widget().Visible(v);
    btnColors_->Widget().Visible(v);
    WidgetCore& d = drop_->Widget();
    // Only the width changes: without the two buttons the list takes over their room.
    d.Move(d.Left(), d.Top(), v ? L::DropWidth : L::DropWidthNoButtons, d.Height());
}

void cwColorThemes::Init() { LoadThemes(); }

void cwColorThemes::LoadThemes() {
    auto cnn = host_->MainConnection();
    // A missing connection raises an error here, before the list is touched, so the themes shown
    // so far stay.
    if (!cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    auto rs = cnn->Query("Select ID, Name from ColorThemes order by name");
    drop_->SetDataSource(Variant(rs), "ID", "Name");
    const int n = rs->RecordCount();
    // With exactly two themes the first by name, otherwise the last.
    drop_->ListIndex(n == 2 ? 0 : n - 1);
}

void cwColorThemes::DropDown_Click() {
    Trap("cwColorThemes:DropDown_Click", [&] { ThemeSwitch(); });
}

void cwColorThemes::ThemeSwitch() {
    auto ds = drop_->DataSource();
    if (!ds || !ds->HasCurrentRow()) return;
    const int32_t id = ds->FieldValue("ID").ToInt();
    palette_->Init(id);
    // Each theme starts at the top; otherwise the new palette would appear at the offset the
    // previous one was scrolled to.
    vScroll_->Value(0);
    btnDelete_->Widget().Enabled(CanDeleteTheme());
    W->Refresh();
    // Raised last, so that a listener finds the palette, the scroll position and the delete button
    // already matching the new theme.
    ThemeChanged.Raise(id, ds->FieldValue("Name").ToString());
}

// The built-in themes stay: "Web" and "Office Themes" by their exact names, and the theme with ID 1
// that the system relies on.
bool cwColorThemes::CanDeleteTheme() const {
    auto ds = drop_->DataSource();
    if (!ds || !ds->HasCurrentRow()) return false;
    const std::string& name = drop_->Text();
    // The names are compared exactly, case included: a theme called "web" does not count as built
    // in.
    return name != modColorThemes::WebTheme && name != modColorThemes::OfficeTheme &&
           ColorThemesID() != modColorThemes::SystemThemeID;
}

void cwColorThemes::btnDelete_Click() {
    Trap("cwColorThemes:btnDelete_Click", [&] { DeleteTheme(); });
}

void cwColorThemes::DeleteTheme() {
    // Tested again although ThemeSwitch disables the button for such themes, so the rule holds
    // however this method is reached.
    if (!CanDeleteTheme()) return;
    const WidgetText q = WidgetLanguageText("DeleteColorThemes");
    if (host_->ShowMsgBox(q.Text, q.ToolTip, kYesNo, "MsgDelColorThemes") != kYes) return;
    auto cnn = host_->MainConnection();
    if (!cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    // When nothing was deleted the list keeps its selection. After a deletion the reload is what
    // takes the theme out of the list and selects another.
    if (!modColorThemes::DeleteTheme(*cnn, ColorThemesID())) return;
    LoadThemes();
}

void cwColorThemes::btnColors_Click() {
    Trap("cwColorThemes:btnColors_Click", [&] { ShowThemeEditor(); });
}

void cwColorThemes::ShowThemeEditor() {
    using L = Layout;
    // The callback reloads the list, so a change made in the editor shows up in the drop-down
    // without the chooser being reopened.
    editor_ = host_->NewThemeEditor([this] { LoadThemes(); });
    if (!editor_) return;
    // Empties editor_ on every way out of this method, including an exception from the calls
    // below, so the member holds the editor no longer than this call lasts.
    struct Release {
        std::shared_ptr<WidgetOwner>& editor;
        ~Release() { editor.reset(); }
    } release{editor_};
    double left = 0, top = 0, width = 0, height = 0;
    host_->MainWindowRect(left, top, width, height);
    // The position is worked out from the main window's rectangle and the user's zoom, so that the
    // dialog opens centred on that window.
    const ScreenPoint at =
        ToolDialogCentredOn(left, top, width, height, L::EditorWidth, L::EditorHeight, host_->UserZoom());
    host_->ShowToolDialog(editor_, WidgetLanguageText("CreateColorTheme").Text, at.x, at.y, L::EditorWidth,
                          L::EditorHeight);
}

void cwColorThemes::ThemesPalette_ValueChanged(int32_t Color) {
    // The item must hold the new colour before the event, because listeners fetch it from there.
    colorItem_->Color(Color);
    ValueChanged.Raise();
}

void cwColorThemes::ThemesPalette_Scroll(int LineOffset) {
    Trap("cwColorThemes:ThemesPalette_Scroll", [&] { ScrollByLines(LineOffset); });
}

// Shared by the wheel over the palette, its frame and the scroll bar, so one line moves the same
// distance everywhere. A positive offset scrolls down.
void cwColorThemes::ScrollByLines(int LineOffset) { vScroll_->Value(vScroll_->Value() + LineOffset * Layout::ScrollSmall); }

void cwColorThemes::SyncPaletteScroll() {
    WidgetCore& grid = palette_->Widget();
    // The palette moves against the scroll value: at 50 its top lies at -50, which brings the part
    // 50 units down to the upper edge of the window.
    grid.Move(grid.Left(), -vScroll_->Value());
    // The window is repainted rather than the palette alone, since the move may also uncover parts
    // of the window.
    content_->Widget().Refresh();
}

void cwColorThemes::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                    EventParams& P) {
    // Only turns over the content label itself count here. The palette and the scroll bar report
    // theirs through their own events, and taking them here as well would scroll twice.
    if (EventName != "W_MouseWheel" || Sender.get() != content_.get()) return;
    Trap("cwColorThemes:PaletteContentW_MouseWheel", [&] { ScrollByLines(P[2].ToInt()); });
}

void cwColorThemes::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(CC, *W, dx, dy);
    // The frame is drawn after the background, which would otherwise cover it.
    if (auto theme = WidgetEngine::Instance().Theme()) theme->DrawTo(CC, *W, kThemeFrame, 0, 0, 0, dx, dy);
}

void cwColorThemes::W_MouseEnter(WidgetCore*) {
    Trap("cwColorThemes:W_MouseEnter", [&] { W->Refresh(); });
}

void cwColorThemes::W_MouseLeave(WidgetCore*) {
    Trap("cwColorThemes:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
