/*
 * Shows a message above a row of answer buttons and turns the user's answer into a number in
 * result_. The label exists from construction, so the caption can be set and HeightFor asked
 * before the box is shown. The style and the check box flags must be set before the box is added
 * to the widget tree, because the buttons are built then, and only once. A button click or a typed
 * first letter ends in the same handlers, which store result_ and then unload the form through
 * CloseWindow.
 */
#include "widgets/cwMsgBox.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {

// Returns the first whole UTF-8 character in upper case, not the first byte. The lead byte gives
// the length: "é" starts with 0xC3, so two bytes are taken. Empty text gives an empty string.
std::string FirstLetter(const std::string& text) {
    if (text.empty()) return "";
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(text[0]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    return UCase(text.substr(0, n));
}

// Encodes a character code as UTF-8 so it can be compared with the letters from FirstLetter. For
// 0xE9 the lead byte is 0xC0 | 3 = 0xC3 and the second 0x80 | 0x29 = 0xA9, which is "é".
std::string Utf8Of(int code) {
    std::string s;
    auto u = static_cast<uint32_t>(code);
    if (u < 0x80) {
        s += char(u);
    } else if (u < 0x800) {
        s += char(0xC0 | (u >> 6));
        s += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += char(0xE0 | (u >> 12));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
    } else {
        s += char(0xF0 | (u >> 18));
        s += char(0x80 | ((u >> 12) & 0x3F));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
    }
    return s;
}

} // namespace

cwMsgBox::cwMsgBox() {
    QuietWidgetTexts quiet;
    lblCaption = New_w<cwLabel>("cwLabel");
    Widgets().Add(lblCaption, "lblCaption", 0, 0, 0, 0, true);
    lblCaption->Alignment(2);
    lblCaption->WordWrap(true);
    // The letters come from the translated captions, so the keys that answer the box change with
    // the language.
    yesLetter_ = FirstLetter(WidgetLanguageText("Yes").Text);
    noLetter_ = FirstLetter(WidgetLanguageText("No").Text);
}

namespace {
// The label above the buttons: its place and height in units when the message fits.
constexpr double kLabelLeft = 5, kLabelTop = 2, kLabelHeight = 50;
// The theme's framed rectangle (its border colour, the focus colour while the box has the focus).
constexpr int kFramedRectangle = 8;
} // namespace

void cwMsgBox::Caption(const std::string& text) { lblCaption->Caption(text); }

// Height of a box whose message fits the label. HeightFor adds to it and W_AddedToHierarchy
// subtracts it again, so both must use the same style.
double cwMsgBox::BaseHeight(int style) { return style == 0 ? 130 : 140; }

// Tells the owner how high the body must be for the caption at the given width, so caption and
// style must be set first. The label's own font is applied to the measuring context, otherwise the
// line breaks could differ from the painted ones.
double cwMsgBox::HeightFor(double width, double maxHeight) const {
    const double base = BaseHeight(style_);
    const WidgetCore& label = lblCaption->Widget();
    DrawingContext& cc = label.MeasureContext();
    label.ApplyFontTo(cc);
    const double margin = lblCaption->InnerMargin();
    // Laid out as the label paints it (breaks between words), drawn unseen on the measuring surface.
    const TextExtent text = cc.DrawTextInBox(0, 0, std::nearbyint(width) - 2 * kLabelLeft, kLabelHeight,
                                             lblCaption->Caption(), false, 2, margin, false, 0, 0);
    // Only what exceeds the standard label height counts. With style 0, a text height of 70 and a
    // margin of 3, needed is 76 - 50 = 26 and the result 130 + 26 = 156.
    const double needed = std::ceil(text.height + 2 * margin) - kLabelHeight;
    // maxHeight limits the growth, but the base height wins if maxHeight is smaller.
    return std::max(base, std::min(base + std::max(0.0, needed), maxHeight));
}

std::shared_ptr<cwButton> cwMsgBox::AddButton(const std::string& key, const std::string& captionKey, double left,
                                              double top, double width, double height) {
    auto b = New_w<cwButton>("cwButton");
    Widgets().Add(b, key, left, top, width, height, true);
    b->Caption(WidgetLanguageText(captionKey).Text);
    return b;
}

// Lays out the label and builds the buttons for the style. It runs once, since a second pass would
// add the buttons again.
void cwMsgBox::W_AddedToHierarchy() {
    if (laidOut_) return;
    laidOut_ = true;
    QuietWidgetTexts quiet;
    const double B = std::nearbyint(W->InnerWidth());
    // Room the body was given for a longer message: the label grows, the buttons move down.
    const double extra = std::max(0.0, std::nearbyint(W->InnerHeight()) - BaseHeight(style_));
    // A body of 156 with style 0 gives extra = 26, so the label becomes 76 high and the buttons
    // start at 76.
    lblCaption->Widget().Move(kLabelLeft, kLabelTop, B - 2 * kLabelLeft, kLabelHeight + extra);
    const double top = kLabelHeight + extra;
    if (style_ == 0 || style_ == 16) {
        btnOk = AddButton("btnOk", "Ok", B / 2 - 30, top, 60, 30);
        // The single button answers both Enter and Escape.
        btnOk->Widget().IsDefaultButton(true);
        btnOk->Widget().IsCancelButton(true);
        btnOk->Click.Connect([this] { btnOk_Click(); });
    } else if (style_ == 3 || style_ == 4) {
        // Two buttons of 40 with a gap of 10 are 90 wide, so starting 45 left of the middle
        // centres them. At a width of 300 Yes starts at 105 and No at 155.
        btnYes = AddButton("btnYes", "Yes", style_ == 4 ? B / 2 - 45 : B / 2 - 80, top, 40, 30);
        double noLeft = btnYes->Widget().Left() + btnYes->Widget().Width() + 10;
        btnNo = AddButton("btnNo", "No", noLeft, btnYes->Widget().Top(), 40, 30);
        btnNo->Widget().IsDefaultButton(true);
        // Escape answers as the box's way out: Cancel where it has one, else No (else Ok).
        if (style_ == 4 && !escapeUnanswered_) btnNo->Widget().IsCancelButton(true);
        // With escapeUnanswered_ set, Escape in a Yes/No box closes the window without touching
        // result_, so the owner can tell it from No. The key is caught at the form, which exists
        // only if the box already hangs under a root with a form.
        auto form = style_ == 4 && escapeUnanswered_ && W->Root() ? W->Root()->Form() : nullptr;
        if (form) {
            formKeys_ = form->KeyDown.Connect([this](int& KeyCode, int&) {
                if (KeyCode != vk::Escape) return;
                // Clears the key so that later handlers do not act on the same Escape.
                KeyCode = 0;
                CloseWindow();
            });
        }
        btnYes->Click.Connect([this] { btnYes_Click(); });
        btnNo->Click.Connect([this] { btnNo_Click(); });
        if (style_ == 3) {
            double cancelLeft = btnNo->Widget().Left() + btnYes->Widget().Width() + 10;
            btnCancel = AddButton("btnCancel", "Cancel", cancelLeft, btnYes->Widget().Top(), 80, 30);
            btnCancel->Widget().IsDefaultButton(true);
            btnCancel->Widget().IsCancelButton(true);
            btnCancel->Click.Connect([this] { btnCancel_Click(); });
        }
    }
    // One check box serves both purposes; if both flags are set, the "DontShowMessage" caption is
    // used.
    if (showMsgCheckBox_ || showUseForAll_) {
        btnNoMessage =
            AddButton("btnNoMessage", showMsgCheckBox_ ? "DontShowMessage" : "UseForAll", 30, top + 40, 290, 30);
        btnNoMessage->ButtonStyle(2);
        btnNoMessage->Value(0);
        btnNoMessage->Click.Connect([this] { btnNoMessage_Click(); });
    }
    // With the focus on the body itself, typed letters arrive in W_KeyPress; once a button has the
    // focus they arrive through W_BubblingEvent.
    W->SetFocus();
}

// False as long as the check box has not been built, so the answer handlers need no test of their
// own.
bool cwMsgBox::UseForAllTicked() const { return showUseForAll_ && btnNoMessage && btnNoMessage->Value() != 0; }

// Does nothing when the box is not in a window. The handlers set result_ before calling this, so
// the answer is in place when the form unloads.
void cwMsgBox::CloseWindow() {
    auto root = W->Root();
    if (!root) return;
    if (auto form = root->Form()) form->Unload();
}

void cwMsgBox::btnOk_Click() {
    Trap("cwMsgBox:btnOk_Click", [&] {
        result_ = 1;
        CloseWindow();
    });
}

void cwMsgBox::btnYes_Click() {
    Trap("cwMsgBox:btnYes_Click", [&] {
        // A ticked "UseForAll" turns the plain Yes, 6, into 5.
        result_ = UseForAllTicked() ? 5 : 6;
        CloseWindow();
    });
}

void cwMsgBox::btnNo_Click() {
    Trap("cwMsgBox:btnNo_Click", [&] {
        result_ = UseForAllTicked() ? 2 : 7;
        CloseWindow();
    });
}

void cwMsgBox::btnCancel_Click() {
    Trap("cwMsgBox:btnCancel_Click", [&] {
        result_ = 2;
        CloseWindow();
    });
}

void cwMsgBox::btnNoMessage_Click() {
    // The flag that asked for the check box also carries its answer: ticking sets it to false,
    // meaning do not show the message again, and unticking sets it back to true.
    Trap("cwMsgBox:btnNoMessage_Click", [&] { showMsgCheckBox_ = !(btnNoMessage->Value() != 0); });
}

// Compares in upper case, so "y" and "Y" both answer an English box. Yes is tested first and wins
// if both captions start with the same letter; an empty caption matches no key.
void cwMsgBox::OnChar(int keyAscii) {
    std::string typed = UCase(Utf8Of(keyAscii));
    if (!yesLetter_.empty() && typed == yesLetter_) btnYes_Click();
    else if (!noLetter_.empty() && typed == noLetter_) btnNo_Click();
}

void cwMsgBox::W_KeyPress(int& KeyAscii) { OnChar(KeyAscii); }

void cwMsgBox::W_BubblingEvent(const std::shared_ptr<DispatchObject>&, const std::string& EventName,
                               EventParams& P) {
    // A key typed while one of the buttons has the focus.
    if (EventName == "W_KeyPress") OnChar(int(P[0].ToLong()));
}

void cwMsgBox::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    // A back colour of -1 skips the frame as well as the background.
    if (W->BackColor() == -1) return;
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(W->BackColor(), W->Alpha());
    CC.Fill();
    // A frame of its own: over a dialog of the same face (and where no window manager frames the
    // window) the box would otherwise not stand apart from the controls it covers.
    if (auto theme = WidgetEngine::Instance().Theme())
        theme->DrawTo(CC, *W, kFramedRectangle, 0, 0.5, 0.5, dx - 1, dy - 1);
}

void cwMsgBox::W_MouseEnter(WidgetCore*) {
    Trap("cwMsgBox:W_MouseEnter", [&] { W->Refresh(); });
}

void cwMsgBox::W_MouseLeave(WidgetCore*) {
    Trap("cwMsgBox:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
