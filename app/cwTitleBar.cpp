/*
 * Builds the bar along the top of the main window and lets its three buttons minimise, maximise or
 * restore, and close the form held in G().fMain. The bar owns the button group; a double click on
 * the bar and the maximise button share one toggle, which goes by G().MainWindowState. Resizing
 * and joining a form both lead to PlaceFormButtons, which keeps the group at the right edge.
 * Closing passes through ConfirmClose first, so that a changed design can still be saved. The
 * version label stays hidden until Version is called with a text.
 */
#include "app/cwTitleBar.h"

#include <algorithm>
#include <cmath>

#include "app/AppView.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "model/cDesign.h"
#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwImage.h"
#include "platform/widgets/cwLabel.h"

namespace pv {

namespace {
// The product label and the version beside it: both as wide as their texts, the version a little apart.
constexpr double LabelLeft = 60, ProductTop = 12, ProductWidth = 260, ProductHeight = 24;
constexpr double VersionLeft = 290, VersionTop = 10, VersionWidth = 80, VersionHeight = 20, VersionGap = 8;

// The width a label needs for its caption on one line, in its units.
double CaptionWidth(const cwLabel& label) {
    // The font is applied between Save and Restore, so the measuring context gets its former state
    // back. The margin counts on both sides and the sum is rounded up: a text of 100.3 with a
    // margin of 2 gives 105.
    DrawingContext& cc = label.Widget().MeasureContext();
    cc.Save();
    label.Widget().ApplyFontTo(cc);
    const double width = cc.TextWidth(label.Caption());
    cc.Restore();
    return std::ceil(width + 2 * label.InnerMargin());
}

// Raises an error instead of returning null, so callers can use the result at once; they call it
// inside Trap. The returned pointer also keeps the form alive while it unloads.
std::shared_ptr<FormWindow> MainForm() {
    auto& f = G().fMain;
    if (!f || !f->Form) Raise(vberr::ObjectNotSet, "The main window does not exist");
    return f->Form;
}
} // namespace

// ---------------------------------------------------------------- window buttons

cwFormButtons::cwFormButtons() {
    W->BackColor(-1);
    btnMin = AddButton("btnMin", 10, "Minimize", "Minimize");
    // Image and tip are the ones btnMax_Click sets after maximising, so they fit a window that
    // starts out maximised.
    btnMax = AddButton("btnMax", 40, "Windows", "Decrease");
    btnClose = AddButton("btnFormClose", 70, "Cancel", "Close");
    btnMin->Click.Connect([this] { btnMin_Click(); });
    btnMax->Click.Connect([this] { btnMax_Click(); });
    btnClose->Click.Connect([this] { btnClose_Click(); });
}

std::shared_ptr<cwButton> cwFormButtons::AddButton(const std::string& key, double left, const std::string& imageKey,
                                                  const std::string& toolTipKey) {
    auto b = New_w<cwButton>("cwButton");
    Widgets().Add(b, key, left, 0, 20, 20, true);
    b->ImageKey(imageKey);
    b->ImageSize(16);
    b->ImageKeyRenderBehaviour(3);
    b->Widget().ToolTip(LanguageText(toolTipKey).ToolTip);
    b->Widget().ToolTipDelay(1000);
    b->Widget().ToolTipDuration(2000);
    // The handler is stored in the button itself. Capturing the shared pointer there would make
    // the button own itself and never be freed; the raw pointer is valid as long as the handler
    // exists.
    cwButton* raw = b.get();
    // The width is passed for the height too, so the button is drawn in a square.
    b->OwnerDrawUpState.Connect([raw](DrawingContext& cc, double x, double y, double dx, double, bool& cancel) {
        ButtonDrawUpState(*raw, cc, x, y, dx, dx, cancel);
    });
    return b;
}

void cwFormButtons::btnMax_Click() {
    Trap("cwFormButtons:btnMax_Click", [&] {
        auto form = MainForm();
        AppContext& g = G();
        // State 2 is kept only in MainWindowState: the other branch moves the form to the work
        // area and never sets its WindowState to 2. The flag, not the form, therefore decides
        // which way the toggle goes.
        if (g.MainWindowState == 2) {
            form->WindowState(0);
            g.MainWindowState = 0;
            form->Move(g.RestoreLeft, g.RestoreTop, g.RestoreWidth, g.RestoreHeight);
            btnMax->Widget().ToolTip(LanguageText("Maximize").ToolTip);
            btnMax->ImageKey("Window");
        } else {
            g.MainWindowState = 2;
            // Half the difference between outer and inner width is the frame on one side. With
            // 1016 and 1000 it is 8, so on a work area from 0 to 1920 the form goes to -8 with a
            // width of 1936, and its inner part fills the area exactly.
            const int h = int(form->Width() - form->InnerWidth()) / 2;
            auto m = W->Monitor();
            if (!m) m = GetPrimaryDisplay();
            form->Move(m->WorkLeft - h, m->WorkTop - h, (m->WorkRight - m->WorkLeft) + 2 * h,
                       (m->WorkBottom - m->WorkTop) + 2 * h);
            btnMax->Widget().ToolTip(LanguageText("Decrease").ToolTip);
            btnMax->ImageKey("Windows");
        }
        btnMax->Widget().Refresh();
    });
}

void cwFormButtons::btnMin_Click() {
    // MainWindowState is left alone, so the maximise button still toggles from the earlier state
    // once the window is back.
    Trap("cwFormButtons:btnMin_Click", [&] { MainForm()->WindowState(1); });
}

bool cwFormButtons::ConfirmClose() {
    const cDesign& design = G().Design();
    // A design without layers counts as nothing to save, even when it is marked as changed.
    if (design.LayerCount() == 0 || !design.DesignChanged()) return true;
    bool closed = false;
    const int answer = ShowMsgBox("", LanguageText("SaveDesign").Text, 4, "MsgSaveDesign", false, &closed);
    // The question closed without an answer keeps the window (its No would close without saving), as
    // does a save the user cancelled.
    if (closed) return false;
    // An answer of 6 opens the save dialog, and DesignChanged is then asked again to learn whether
    // the save took place. Other answers fall through to true and the changes are dropped.
    if (answer == 6) {
        G().Views().Design().ShowSaveTemplate();
        if (design.DesignChanged()) return false;
    }
    return true;
}

void cwFormButtons::btnClose_Click() {
    Trap("cwFormButtons:btnClose_Click", [&] {
        // An error while asking or saving leaves this block before Unload, so the window stays
        // open.
        if (ConfirmClose()) MainForm()->Unload();
    });
}

void cwFormButtons::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    // A back colour of -1 means no fill; the constructor sets it, so the title bar shows through.
    if (W->BackColor() == -1) return;
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(W->BackColor(), W->Alpha());
    CC.Fill();
}

void cwFormButtons::W_MouseEnter(WidgetCore*) {
    Trap("cwFormButtons:W_MouseEnter", [&] { W->Refresh(); });
}

void cwFormButtons::W_MouseLeave(WidgetCore*) {
    Trap("cwFormButtons:W_MouseLeave", [&] { W->Refresh(); });
}

// ---------------------------------------------------------------- title bar

cwTitleBar::cwTitleBar() {
    imgLogo = New_w<cwImage>("cwImage");
    Widgets().Add(imgLogo, "imgLogo", 20, 2, 38, 38, true);
    imgLogo->ImageKey("Logo");
    imgLogo->Stretch(true);

    lblPellavine = New_w<cwLabel>("cwLabel");
    Widgets().Add(lblPellavine, "lblPellavine", LabelLeft, ProductTop, ProductWidth, ProductHeight, true);
    lblPellavine->Caption(ProductName);
    lblPellavine->Widget().FontSize(16);
    lblPellavine->Widget().FontItalic(true);
    lblPellavine->Widget().BackColor(-1);
    // Measured only after caption, size and italics are set, because CaptionWidth uses the
    // widget's present font.
    lblPellavine->Widget().Width(std::max(ProductWidth, CaptionWidth(*lblPellavine)));

    lblVersion = New_w<cwLabel>("cwLabel");
    Widgets().Add(lblVersion, "lblVersion", VersionLeft, VersionTop, VersionWidth, VersionHeight, false);
    lblVersion->Widget().FontSize(13);
    lblVersion->Widget().ForeColor(0 | (140 << 8) | (195 << 16));
    lblVersion->Widget().BackColor(-1);

    FormButtons = std::make_shared<cwFormButtons>();
    Widgets().Add(FormButtons, "FormButtons", 600, 10, 100, 20, true);
}

void cwTitleBar::Version(const std::string& text) {
    version_ = text;
    lblVersion->Caption(text);
    // Beside the product name's text, which reaches past the version's place in the layout.
    const double left = std::max(VersionLeft, LabelLeft + CaptionWidth(*lblPellavine) + VersionGap);
    // With a product text 260 wide, left is 60 + 260 + 8 = 328; with 200 the sum is 268 and the
    // minimum of 290 holds. The new caption must be set before its width is measured here.
    lblVersion->Widget().Move(left, VersionTop, std::max(VersionWidth, CaptionWidth(*lblVersion)), VersionHeight);
    lblVersion->Widget().Visible(true);
}

void cwTitleBar::W_Resize() { PlaceFormButtons(); }

// Also when the bar joins the menu-bar form: the window keeps its first size until the maximise, and
// the buttons must not wait for a resize to reach the right edge.
void cwTitleBar::W_AddedToHierarchy() { PlaceFormButtons(); }

void cwTitleBar::PlaceFormButtons() {
    double width = 0;
    if (auto root = W->Root()) width = root->InnerWidth();
    // The group is 100 wide, so at an inner width of 1200 it starts at 1100 and ends at the edge.
    // Without a root the width stays 0 and the group sits at -100, out of sight, until a later
    // call finds one.
    FormButtons->Widget().Move(width - 100, FormButtons->Widget().Top(), 0, 0);
    FormButtons->Widget().Refresh();
    W->Refresh();
}

void cwTitleBar::W_DblClick() {
    Trap("cwTitleBar:W_DblClick", [&] { FormButtons->btnMax_Click(); });
}

void cwTitleBar::W_KeyDown(int&, int&) {}

void cwTitleBar::W_MouseEnter(WidgetCore*) {
    Trap("cwTitleBar:W_MouseEnter", [&] { W->Refresh(); });
}

void cwTitleBar::W_MouseLeave(WidgetCore*) {
    Trap("cwTitleBar:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
