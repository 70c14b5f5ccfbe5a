/*
 * Builds the settings page and writes each change to the stored configuration at once, with no
 * separate step to apply it. WidgetInit fills the controls from the configuration and connects
 * them afterwards; the handlers then set a value, save it and, where the running program can
 * follow, update the window, the page background or the design. The language is the exception: it
 * is stored, but the texts already read stay as they are, so a note about restarting is shown.
 * That note is held back while the language list is open.
 */
#include "app/cvIconSettingsView.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modBackup.h"
#include "app/modColourHost.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "app/modShowMsgBox.h"
#include "colour/cwCanvasColor.h"
#include "data/cConfig.h"
#include "data/modUpdateDB.h"
#include "model/cDesign.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/script/ScriptHost.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

namespace pv {

namespace {

constexpr int kCursorArrow = 32512, kCursorWait = 32514, kCursorHand = 32649;
constexpr int kSwitchStyle = 2, kDigitsOnly = 1;
constexpr int kFitImage = 5, kCentreImage = 3;
constexpr const char* kBackground = "Background";
constexpr const char* kChessBoard = "Chess_Board";

// Digits as a 32-bit number, the largest one when they go beyond it; 0 for no digits.
int32_t DigitsValue(const std::string& digits) {
    int64_t v = 0;
    for (char c : digits) {
        // Reading ends at the first character that is not a digit: "12a3" gives 12 and "-5" gives
        // 0.
        if (c < '0' || c > '9') break;
        // The cap is applied after each digit, so the 64-bit product cannot overflow however long
        // the text is. "99999999999" ends at 2147483647.
        v = std::min<int64_t>(int64_t(INT32_MAX), v * 10 + (c - '0'));
    }
    return int32_t(v);
}

} // namespace

cvIconSettingsView::cvIconSettingsView(cDesign& design, AppContext& app)
    : cvPlaceholderView(SettingsView, app), design_(design) {
    // These controls exist from construction, so their pointers are not null before WidgetInit,
    // which replaces them with the ones placed on the panel.
    btnResetAllMsg = New_w<cwButton>("cwButton");
    DropLanguage = std::make_shared<cwDropDownList>();
    txtUndoRedo = std::make_shared<cwTextBox>();
    // The language the program's texts are taken to be in for this run. ChooseLanguage and
    // DropLanguage_PopupClosed compare with it to decide whether a restart note is due.
    if (app_.GConfig) languageAtCreation_ = app_.GConfig->Language_ID();
}

cvIconSettingsView::~cvIconSettingsView() = default;

void cvIconSettingsView::WidgetInit(LayoutPanel& PanelDef) {
    if (PanelDef.Name() != "pnlMain") return;
    using L = Layout;
    ChildWidgets& kids = PanelDef.Widgets();
    // Connections from an earlier run are dropped before the controls are replaced, so no handler
    // stays tied to an old control through this list.
    conns_.clear();
    // Takes the tooltip of a text key and the shared timing; a caller can pass its own delay, as
    // the backup button does.
    auto tip = [](WidgetOwner& w, const char* key, int delay = L::ToolTipDelay) {
        w.Widget().ToolTip(LanguageText(key).ToolTip);
        w.Widget().ToolTipDelay(delay);
        w.Widget().ToolTipDuration(L::ToolTipDuration);
    };
    auto label = [&](const char* key, const Box& b, const std::string& caption) {
        auto l = kids.Add(New_w<cwLabel>("cwLabel"), key, b.l, b.t, b.w, b.h);
        l->Caption(caption);
        l->Widget().BackColor(-1);
        return l;
    };
    auto button = [&](const char* key, const Box& b) {
        return kids.Add(New_w<cwButton>("cwButton"), key, b.l, b.t, b.w, b.h);
    };
    auto onClick = [this](cwButton& b, void (cvIconSettingsView::*handler)()) {
        conns_.emplace_back(b.Click.Connect([this, handler] { (this->*handler)(); }));
    };

    lblVersion = label("lblVersion", L::Version,
                       LanguageText("Version").Text + " " + std::string(modUpdateDB::ProgramVersion));
    btnHomepage = button("btnHomepage", L::Homepage);
    tip(*btnHomepage, "Website");
    // The caption is also the target: btnHomepage_Click opens whatever text stands here.
    btnHomepage->Caption(app_.HelpWebsiteAddress);
    btnHomepage->Widget().MousePointer(kCursorHand);
    // Nothing in the program shows it.
    btnHomepage->Widget().Visible(false);
    lblHeader = label("lblHeader", L::Header, LanguageText("Settings").Text);
    lblHeader->Widget().FontSize(L::HeaderFontSize);

    label("lblScalefactor", L::ScaleLabel, LanguageText("Scalefactor").Text);
    DropScalefactor = kids.Add(std::make_shared<cwDropDownList>(), "DropScalefactor", L::Scale.l, L::Scale.t,
                               L::Scale.w, L::Scale.h);
    Init_DropScalefactor();
    label("lblLanguage", L::LanguageLabel, LanguageText("Language").Text);
    DropLanguage = kids.Add(std::make_shared<cwDropDownList>(), "DropLanguage", L::Language.l, L::Language.t,
                            L::Language.w, L::Language.h);
    ReadUnlessDamaged([&] { Init_DropLanguage(); });
    label("lblResetAllMsg", L::ResetLabel, LanguageText("ResetAllMsg").Text);
    btnResetAllMsg = button("btnResetAllMsg", L::Reset);
    btnResetAllMsg->Caption(LanguageText("btnResetAllMsg").Text);
    tip(*btnResetAllMsg, "btnResetAllMsg");

    label("lblCanvas", L::CanvasLabel, LanguageText("Canvas").Text);
    btnCanvas = button("btnCanvas", L::Canvas);
    tip(*btnCanvas, "CanvasColor");
    // The swatch starts from the stored colour, whereas the colour dialog later starts from the
    // design's present one.
    ShowCanvasSwatch(app_.GConfig->CanvasColor(), kFitImage);
    label("lblIconBG", L::IconBGLabel, LanguageText("IconBG").Text);
    btnIconBG = button("btnIconBG", L::IconBG);
    btnIconBG->ButtonStyle(kSwitchStyle);
    btnIconBG->Value(app_.GConfig->ShowIconBG() ? 1 : 0);
    tip(*btnIconBG, "IconBG");
    label("lblAppBG", L::AppBGLabel, LanguageText("AppBG").Text);
    btnAppBG = button("btnAppBG", L::AppBG);
    btnAppBG->ButtonStyle(kSwitchStyle);
    btnAppBG->Value(app_.GConfig->ShowAppBG() ? 1 : 0);
    tip(*btnAppBG, "AppBG");
    label("lblUndoRedo", L::HistoryLabel, LanguageText("History").Text);
    txtUndoRedo = kids.Add(std::make_shared<cwTextBox>(), "txtUndoRedo", L::History.l, L::History.t,
                           L::History.w, L::History.h);
    txtUndoRedo->Filter(kDigitsOnly);
    txtUndoRedo->Text(std::to_string(app_.GConfig->HistoryMax()));
    tip(*txtUndoRedo, "CountUndoRedo");

    lblBackupHeader = label("lblBackupHeader", L::BackupHeader, LanguageText("Backup").Text);
    lblBackupHeader->Widget().FontSize(L::HeaderFontSize);
    btnCopyDB = button("btnCopyDB", L::CopyDB);
    btnCopyDB->Caption(LanguageText("Backup").Text);
    tip(*btnCopyDB, "Backup", L::CopyDBToolTipDelay);

    // The handlers are connected after the controls have their starting values, so filling in the
    // page cannot trigger a save or a new layout.
    onClick(*btnCanvas, &cvIconSettingsView::btnCanvas_Click);
    onClick(*btnResetAllMsg, &cvIconSettingsView::btnResetAllMsg_Click);
    onClick(*btnIconBG, &cvIconSettingsView::btnIconBG_Click);
    onClick(*btnAppBG, &cvIconSettingsView::btnAppBG_Click);
    onClick(*btnHomepage, &cvIconSettingsView::btnHomepage_Click);
    onClick(*btnCopyDB, &cvIconSettingsView::btnCopyDB_Click);
    conns_.emplace_back(DropLanguage->Click.Connect([this] { DropLanguage_Click(); }));
    conns_.emplace_back(DropLanguage->PopupClosed.Connect([this] { DropLanguage_PopupClosed(); }));
    conns_.emplace_back(DropScalefactor->Click.Connect([this] { DropScalefactor_Click(); }));
    conns_.emplace_back(txtUndoRedo->Click.Connect([this] { txtUndoRedo_Click(); }));
    conns_.emplace_back(
        txtUndoRedo->Validate.Connect([this](bool& cancel) { txtUndoRedo_Validate(cancel); }));
}

void cvIconSettingsView::HandleResize(double, double) {
    LayoutPanels();
    RefreshMainPanels();
}

// Lists the zoom percentages on offer for a work area given in pixels. A taller area than
// TallWorkArea raises the upper end of the range, and the loop stops early at the first step where
// the largest view would no longer fit.
std::vector<int> cvIconSettingsView::ScaleFactors(int workWidth, int workHeight) {
    std::vector<int> factors;
    const int last = workHeight > TallWorkArea ? ScaleTallTo : ScaleTo;
    for (int percent = ScaleFrom; percent <= last; percent += ScaleStep) {
        const double zoom = percent / 100.0;
        // Dividing by the zoom turns pixels into units: 1920 pixels at 150 percent hold 1280
        // units. The first step is exempt from the test, so a small display still gets an entry.
        if (percent > ScaleFrom && (workWidth / zoom < LargestViewWidth || workHeight / zoom < LargestViewHeight))
            break;
        factors.push_back(percent);
    }
    return factors;
}

void cvIconSettingsView::Init_DropScalefactor() {
    scaleFactors_ = KeyedCollection::New();
    auto monitor = DropScalefactor->Widget().Monitor();
    // Without a display to measure, the list of a display of the size the list was made for.
    const int workWidth = monitor ? monitor->WorkRight - monitor->WorkLeft : 1920;
    const int workHeight = monitor ? monitor->WorkBottom - monitor->WorkTop : TallWorkArea;
    // Key and value hold the same number, the key as text, which is what the Find calls look up.
    for (int percent : ScaleFactors(workWidth, workHeight))
        scaleFactors_->Add(Variant(percent), std::to_string(percent));
    DropScalefactor->SetDataSource(Variant(scaleFactors_), "Key", "Value");
    // The present factor, when it is one of the list.
    const double percent = app_.GConfig->UserZoom() * 100;
    // A factor stored as a fraction may not come back as an exact whole number: 1.1 * 100 is
    // slightly more than 110 and still selects "110". A factor of 1.125 gives 112.5, matches no
    // entry and leaves the selection alone.
    if (std::abs(percent - std::nearbyint(percent)) < 1e-9)
        DropScalefactor->DataSource()->Find(std::to_string(int(std::nearbyint(percent))));
}

void cvIconSettingsView::Init_DropLanguage() {
    rsLanguage_ = app_.Cnn->Query("Select * From Language");
    DropLanguage->SetDataSource(Variant(rsLanguage_), "ID", "Language");
    // Moves to the row of the stored language, so that the list opens on the present choice.
    DropLanguage->DataSource()->FindFirst("ID = " + std::to_string(app_.GConfig->Language_ID()));
}

void cvIconSettingsView::ShowCanvasSwatch(int32_t colour, int imageFitting) {
    btnCanvas->Widget().BackColor(colour);
    // The value -1 means no colour. It is shown as a chessboard picture sized to the button's
    // height; for a real colour the picture is removed so that the colour itself can be seen.
    if (colour == -1) {
        btnCanvas->ImageSize(int(btnCanvas->Widget().Height()));
        btnCanvas->ImageKeyRenderBehaviour(imageFitting);
        btnCanvas->ImageKey(kChessBoard);
    } else {
        btnCanvas->ImageKey("");
    }
    btnCanvas->Widget().Refresh();
}

// ---------------------------------------------------------------- scale factor

void cvIconSettingsView::ApplyScaleFactor(int percent) {
    // The factor is kept as a fraction, so 125 becomes 1.25. It has to be set before the layout
    // calls below, which are meant to work with the new zoom.
    app_.GConfig->UserZoom(percent / 100.0);
    app_.GConfig->Save();
    LayoutPanels();
    // The whole window takes the new scale at its present size.
    if (auto& main = app_.fMain; main && main->Form)
        main->Form_ResizeWithDimensions(std::nearbyint(main->Form->InnerWidth()),
                                        std::nearbyint(main->Form->InnerHeight()));
}

void cvIconSettingsView::DropScalefactor_Click() {
    Trap("cvIconSettingsView:DropScalefactor_Click", [&] {
        const std::string text = DropScalefactor->Text();
        int percent = 0;
        // from_chars reads the leading digits and ignores what follows, so "125%" would give 125.
        // Text without a leading number, zero and negative values leave the zoom unchanged.
        if (std::from_chars(text.data(), text.data() + text.size(), percent).ec != std::errc() ||
            percent <= 0)
            return;
        ApplyScaleFactor(percent);
    });
}

void cvIconSettingsView::ResetScaleFactor() {
    Trap("cvIconSettingsView:ResetScaleFactor", [&] {
        // Selects the first factor of the list and then takes the same path as a user's choice, so
        // the reset is saved and laid out too.
        DropScalefactor->DataSource()->Find(std::to_string(ScaleFrom));
        DropScalefactor_Click();
    });
}

// ---------------------------------------------------------------- language

void cvIconSettingsView::ChooseLanguage(int32_t languageID) {
    const int32_t stored = app_.GConfig->Language_ID();
    // Choosing the stored language again neither saves nor shows a note.
    if (languageID == stored) return;
    // In the open list the arrow keys choose as they move and Return only closes it: a note shown now
    // would close the list under them and take their Return. It waits until the list closes.
    const bool listOpen = DropLanguage->Popup() != nullptr;
    // Only the first change after the list opens is recorded. Going from 1 to 2 and on to 3 keeps
    // 1 as the starting point for DropLanguage_PopupClosed.
    if (listOpen && !storedBeforeList_) storedBeforeList_ = stored;
    // Every choice is stored; the texts of this run stay in the language they were read in.
    app_.GConfig->Language_ID(languageID);
    app_.GConfig->Save();
    // With the list closed the note can come at once, but not when the choice returns to the
    // language this run started with, since nothing would change on a restart.
    if (!listOpen && languageID != languageAtCreation_) ShowRestartNote();
}

void cvIconSettingsView::ShowRestartNote() {
    // In the language of the running program, like its other texts (in English where the table lacks it).
    std::string note = LanguageText(RestartKey).Text;
    if (note.empty()) note = RestartMessage;
    ShowMsgBox(note, note, 0);
}

void cvIconSettingsView::DropLanguage_PopupClosed() {
    Trap("cvIconSettingsView:DropLanguage_PopupClosed", [&] {
        // Taking the value also clears it, so the next opening starts afresh. It is empty when
        // nothing was changed in the list, and then no note follows.
        const auto before = std::exchange(storedBeforeList_, std::nullopt);
        const int32_t stored = app_.GConfig->Language_ID();
        // Two tests must pass. Moving from 1 to 2 and back to 1 ends where the list began, so
        // there is no note. If the run started in 1, 2 was stored earlier and 1 is chosen now, the
        // stored value did change but matches the running texts, so again there is none.
        if (before && stored != *before && stored != languageAtCreation_) ShowRestartNote();
    });
}

void cvIconSettingsView::DropLanguage_Click() {
    Trap("cvIconSettingsView:DropLanguage_Click", [&] {
        auto ds = DropLanguage->DataSource();
        // Without a current row there is no ID to read, so the stored language stays.
        if (!ds || !ds->HasCurrentRow()) return;
        ChooseLanguage(ds->FieldValue("ID").ToInt());
    });
}

// ---------------------------------------------------------------- questions and backgrounds

void cvIconSettingsView::btnResetAllMsg_Click() {
    Trap("cvIconSettingsView:btnResetAllMsg_Click", [&] {
        if (!app_.GConfig) return;
        app_.GConfig->ResetMessages();
        app_.GConfig->Save();
    });
}

void cvIconSettingsView::btnIconBG_Click() {
    Trap("cvIconSettingsView:btnIconBG_Click", [&] {
        app_.GConfig->ShowIconBG(btnIconBG->Value() != 0);
        app_.GConfig->Save();
    });
}

void cvIconSettingsView::btnAppBG_Click() {
    Trap("cvIconSettingsView:btnAppBG_Click", [&] {
        const bool on = btnAppBG->Value() != 0;
        app_.GConfig->ShowAppBG(on);
        app_.GConfig->Save();
        // The page's own background changes at once if the main window has its view; otherwise the
        // setting is just stored.
        if (auto& main = app_.fMain; main && main->View)
            main->View->View(ViewName())->BackgroundImageKey(on ? kBackground : "");
    });
}

// ---------------------------------------------------------------- canvas colour

void cvIconSettingsView::btnCanvas_Click() {
    Trap("cvIconSettingsView:btnCanvas_Click", [&] {
        using L = Layout;
        CanvasBG = std::make_shared<cwCanvasColor>(ShellColourHost());
        CanvasBG->Color(design_.CanvasColor()); // as the design canvas shows it now
        // Connected after the starting colour is set, so handing that colour over does not count
        // as a choice and save it.
        canvasConn_ = CanvasBG->ColorChanged.Connect([this](int32_t c) { CanvasBG_ColorChanged(c); });
        double x = 0, y = 0, px = 0, py = 0, pw = 0, ph = 0;
        btnCanvas->Widget().CalculateScreenOffsets(x, y);
        btnCanvas->Widget().AbsolutePixelRect(px, py, pw, ph);
        // This second reference keeps the colour widget alive for the whole call, whatever happens
        // to the member while the dialog is open.
        auto dialog = CanvasBG;
        // The dialog opens beside the button, at its left edge plus its width in pixels plus a
        // gap. The call returns when the dialog has ended, and until then each colour change
        // reaches CanvasBG_ColorChanged.
        ToolDialog().ShowWidget(dialog, LanguageText("CanvasColor").Text, x + pw + L::CanvasDialogGap, y,
                                L::CanvasDialogWidth, L::CanvasDialogHeight);
        // The connection is released before the widget it belongs to.
        canvasConn_ = ScopedConnection();
        CanvasBG.reset();
    });
}

void cvIconSettingsView::CanvasBG_ColorChanged(int32_t Color) {
    // Runs for each change while the dialog is open, so the latest colour is already saved when it
    // closes and there is nothing to confirm or take back.
    app_.GConfig->CanvasColor(Color);
    app_.GConfig->Save();
    ShowCanvasSwatch(Color, kCentreImage);
    // The design canvas follows while the user chooses.
    design_.CanvasColor(Color);
}

// ---------------------------------------------------------------- undo history

void cvIconSettingsView::txtUndoRedo_Click() {
    Trap("cvIconSettingsView:txtUndoRedo_Click", [&] { txtUndoRedo->SelectAll(); });
}

void cvIconSettingsView::ApplyHistorySize() {
    // An emptied box counts as 0, and the 0 is written back so that the box shows what is stored.
    if (txtUndoRedo->Text().empty()) txtUndoRedo->Text("0");
    const int32_t size = DigitsValue(txtUndoRedo->Text());
    app_.GConfig->HistoryMax(size);
    app_.GConfig->Save();
    // The running history gets the new limit too, so it applies without a restart.
    design_.History().Max(size);
}

void cvIconSettingsView::txtUndoRedo_Validate(bool&) {
    // The cancel flag is left untouched: the filter and the cap in DigitsValue turn whatever was
    // typed into a usable number, so the entry is not refused.
    ApplyHistorySize();
}

// ---------------------------------------------------------------- web site and backup

void cvIconSettingsView::btnHomepage_Click() {
    Trap("cvIconSettingsView:btnHomepage_Click", [&] { OpenInDesktop(btnHomepage->Caption()); });
}

std::string cvIconSettingsView::Backup(const std::string& stamp) {
    // A failed backup reports its error and claims no file.
    if (!RunBackup(stamp)) return "";
    const std::string file = BackupFileName(stamp);
    ShowMsgBox("", LanguageText("BackupMessage").Text + " " + file, 0);
    return file;
}

void cvIconSettingsView::btnCopyDB_Click() {
    // The button and the pointer come back however the backup ends.
    struct Busy {
        cvIconSettingsView& v;
        explicit Busy(cvIconSettingsView& view) : v(view) {
            // Disabled for the length of the backup, so that a second click cannot start another
            // one.
            v.btnCopyDB->Widget().Enabled(false);
            if (v.app_.fMain && v.app_.fMain->Form) v.app_.fMain->Form->MousePointer(kCursorWait);
        }
        ~Busy() {
            if (v.app_.fMain && v.app_.fMain->Form) v.app_.fMain->Form->MousePointer(kCursorArrow);
            v.btnCopyDB->Widget().Enabled(true);
        }
    };
    Trap("cvIconSettingsView:btnCopyDB_Click", [&] {
        // Lives inside the trapped body, so its destructor also runs when an exception leaves
        // Backup. Backup shows its message before this scope ends, so the button is still disabled
        // at that point.
        Busy busy(*this);
        Backup(BackupStamp(std::time(nullptr)));
    });
}

} // namespace pv
