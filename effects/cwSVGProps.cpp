/*
 * Edits a text layer's words, font, size and style, each change going through Design.Edit and then
 * RefreshItem. The size lives in two controls that drive each other: txtSize_Change moves the row
 * of dsSize_, and dsSize_Move writes the layer and sets the digits box, with a comparison on each
 * side to end the circle. The constructor fills the font list, so Init only has to find the
 * layer's font in it. Ok turns back on an empty text and otherwise stores the font settings before
 * it closes.
 */
#include "effects/cwSVGProps.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "data/cConfig.h"
#include "effects/NumberBox.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr EditorBox kLblText{10, 10, 40, 30}, kTxtContent{70, 12, 190, 24};
constexpr EditorBox kLblFont{10, 50, 40, 30}, kDropFonts{70, 50, 190, 24};
// kTxtSize takes 64 of the spin box's 80 units of width and leaves 16 free.
constexpr EditorBox kLblSize{10, 90, 50, 24}, kUpDnSize{70, 90, 80, 24}, kTxtSize{0, 0, 64, 22};
// The third switch is the widest: "Unterstrichen".
constexpr EditorBox kBtnBold{10, 130, 60, 24}, kBtnItalic{75, 130, 70, 24}, kBtnUnderline{150, 130, 120, 24};
constexpr double kOkLeft = 90, kOkTop = 160;
constexpr int32_t kSizeMost = 256, kSizeLeast = 1;
// Equal by chance: kSwitch goes to ButtonStyle and kCentred to AddDigitsBox, so one can change
// without the other.
constexpr int kSwitch = 2, kCentred = 2;
constexpr int kOkOnly = 0;

// Fonts of old screen sets that a font list does not offer, in lower case.
constexpr std::array<std::string_view, 12> kSkippedFonts = {
    "modern",   "script", "terminal", "fixedsys", "ms sans serif", "system",
    "ms serif", "roman",  "courier",  "ccsmall",  "cclarge",       "small fonts"};
// Last words of the charset variants of a font.
constexpr std::array<std::string_view, 5> kCharsetSuffixes = {"BALTIC", "CE", "CYR", "GREEK", "TUR"};

// Judges by the last word, in upper or lower case: "Arial CYR" and "Arial cyr" are variants. A
// name of one word, such as "CE", is not, as there is no font name before the suffix.
bool IsCharsetVariant(const std::string& name) {
    std::istringstream words(name);
    std::string word, last;
    int count = 0;
    while (words >> word) {
        last = word;
        ++count;
    }
    return count > 1 &&
           std::find(kCharsetSuffixes.begin(), kCharsetSuffixes.end(), UCase(last)) != kCharsetSuffixes.end();
}
} // namespace

std::vector<std::string> FontListNames(const std::vector<std::string>& systemFonts) {
    std::vector<std::string> names;
    auto seen = KeyedCollection::New(); // names compare as the list's keys do
    for (const std::string& name : systemFonts) {
        // The skipped names are compared whole: "Courier" goes, "Courier New" stays.
        const std::string lower = LCase(name);
        if (std::find(kSkippedFonts.begin(), kSkippedFonts.end(), lower) != kSkippedFonts.end()) continue;
        // On Windows a leading "@" marks the form of a font meant for vertical writing. The test
        // for an empty name has to come first, as front() needs a character.
        if (!name.empty() && name.front() == '@') continue;
        if (IsCharsetVariant(name) || seen->Exists(name)) continue;
        // Only the key counts here, the value is a filler. Of names the keys treat as equal, the
        // first one met is kept.
        seen->Add(Variant(true), name);
        names.push_back(name);
    }
    return names;
}

cwSVGProps::cwSVGProps(EditorContext ctx) : cwEffectEditor(std::move(ctx)) {
    auto text = [](const char* key) { return WidgetLanguageText(key).Text; };
    auto& kids = W->Widgets();
    AddLabel("lblText", text("Text"), kLblText);
    txtContent_ = kids.Add(std::make_shared<cwTextBox>(), "txtContent", kTxtContent.l, kTxtContent.t,
                           kTxtContent.w, kTxtContent.h);
    // Limits the input to the same number of characters to which Init cuts the stored text.
    txtContent_->MaxLength(int(cSVGItem::MaxTextCharacters));
    conns_.emplace_back(txtContent_->Change.Connect([this] { txtContent_Change(); }));
    conns_.emplace_back(txtContent_->Click.Connect([this] { txtContent_Click(); }));
    conns_.emplace_back(txtContent_->KeyDown.Connect([this](int& k, int& s) { txtContent_KeyDown(k, s); }));
    AddLabel("lblFont", text("Font"), kLblFont);
    dropFonts_ = kids.Add(std::make_shared<cwDropDownList>(), "DropFonts", kDropFonts.l, kDropFonts.t,
                          kDropFonts.w, kDropFonts.h);
    dropFonts_->IsFontSelection(true);
    conns_.emplace_back(dropFonts_->Click.Connect([this] { DropFonts_Click(); }));
    AddLabel("lblSize", text("Size"), kLblSize);
    dsSize_ = AddSpinBox(upDnSize_, "UpDnSize", kUpDnSize, kSizeMost, kSizeLeast,
                         [this](int i) { dsSize_Move(i); });
    // dsSize_Move reads txtSize_, which is null until this line, so the size list must not move
    // before it.
    txtSize_ = AddDigitsBox(*upDnSize_, "txtSize", kTxtSize, kCentred);
    conns_.emplace_back(txtSize_->Change.Connect([this] { txtSize_Change(); }));
    conns_.emplace_back(txtSize_->Click.Connect([this] { txtSize_Click(); }));
    auto toggle = [&](std::string_view key, const char* textKey, const EditorBox& box,
                      void (cwSVGProps::*click)()) {
        // The member pointer is captured by value because the button's callback outlives this
        // constructor call, and with it the parameter click.
        auto b = AddButton(key, text(textKey), box, [this, click] { (this->*click)(); });
        b->ButtonStyle(kSwitch);
        return b;
    };
    btnBold_ = toggle("btnBold", "Bold", kBtnBold, &cwSVGProps::btnBold_Click);
    btnItalic_ = toggle("btnItalic", "Italic", kBtnItalic, &cwSVGProps::btnItalic_Click);
    btnUnderline_ = toggle("btnUnderline", "Underlined", kBtnUnderline, &cwSVGProps::btnUnderline_Click);
    AddOkCancel(kOkLeft, kOkTop);
    // Needs dropFonts_, so it comes after the controls are built.
    Init_Fonts();
}

void cwSVGProps::Init_Fonts() {
    auto entries = KeyedCollection::New();
    // A font source in the context takes precedence; Cairo's families are the fallback.
    const auto system = ctx_.ScreenFonts ? ctx_.ScreenFonts() : CairoEngine::FontFamilies();
    // The name is key and value alike, which lets Init find the row by the layer's font name.
    for (const std::string& name : FontListNames(system))
        entries->Add(Variant(name), name);
    auto ds =
        dropFonts_->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(entries)), "Key", "");
    // The list is shown by name, not in the order in which the system gave the fonts.
    ds->Sort("Key Asc");
}

void cwSVGProps::Init() {
    // No loading flag is set in this method, so the controls write into the layer while they are
    // filled. The copy must be taken before that, or it would hold what they wrote instead of the
    // opening state.
    if (!TakeCopy()) return;
    const cSVGItem& L = Layer();
    // A longer text an earlier build stored shows as far as the layer draws it.
    txtContent_->Text(std::string(FirstCharacters(L.TextContent(), cSVGItem::MaxTextCharacters)));
    btnBold_->Value(L.TextFontBold() ? 1 : 0);
    btnItalic_->Value(L.TextFontItalic() ? 1 : 0);
    btnUnderline_->Value(L.TextFontUnderline() ? 1 : 0);
    if (auto ds = dropFonts_->DataSource()) ds->Find(L.TextFontName()); // shows the row, no Click
    // Held in a local variable because FindNumber can run dsSize_Move, which writes the layer's
    // size.
    const int32_t size = L.TextFontSize();
    FindNumber(*dsSize_, size);
    // The spin box stands on the size's row already (256 right after building): show it all the same.
    if (RowValue(*dsSize_) == size && txtSize_->Text().empty()) txtSize_->Text(NumberText(size));
}

bool cwSVGProps::IsSettingsChanged() const {
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    return L.TextContent() != S.TextContent() || L.TextFontName() != S.TextFontName() ||
           L.TextFontSize() != S.TextFontSize() || L.TextFontUnderline() != S.TextFontUnderline() ||
           L.TextFontItalic() != S.TextFontItalic() || L.TextFontBold() != S.TextFontBold();
}

void cwSVGProps::btnOk_Click() {
    Trap(Source("btnOk_Click"), [&] {
        if (txtContent_->Text().empty()) {
            // Raised inside Trap and before CloseDialog, so the editor stays open with its empty
            // text when there is no way to show the message.
            if (!ctx_.ShowMsgBox) Raise(vberr::ObjectNotSet, "No message box is available");
            const auto missing = WidgetLanguageText("TextMissing");
            ctx_.ShowMsgBox(missing.Text, missing.ToolTip, kOkOnly, "");
            // Puts the user back into the box that has to be filled; the return keeps the dialog
            // open and the defaults as they were.
            txtContent_->Widget().SetFocus();
            return;
        }
        StoreDefaults();
        CloseDialog();
    });
}

void cwSVGProps::StoreDefaults() {
    const cSVGItem& L = Layer();
    // A fresh item receives just the font properties, so the settings bag made from it does not
    // carry this layer's text.
    cSVGItem font;
    font.TextFontBold(L.TextFontBold());
    font.TextFontItalic(L.TextFontItalic());
    font.TextFontName(L.TextFontName());
    font.TextFontSize(L.TextFontSize());
    font.TextFontUnderline(L.TextFontUnderline());
    ctx_.Config.TextSettings(font.Settings());
    ctx_.Config.Save();
}

void cwSVGProps::RestoreLayer() {
    RefreshItem();
}

void cwSVGProps::txtContent_Change() {
    Trap(Source("txtContent_Change"), [&] {
        const std::string text = txtContent_->Text();
        // Takes pasted line breaks out: "ab\r\ncd" becomes "abcd". Only the pair is matched, a
        // lone "\n" stays.
        if (text.find("\r\n") != std::string::npos) txtContent_->Text(Replace(text, "\r\n", ""));
        // Reads the box again, since the local text may still hold the line breaks just removed.
        ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.TextContent(txtContent_->Text()); });
        RefreshItem();
    });
}

void cwSVGProps::txtContent_Click() {
    Trap(Source("txtContent_Click"), [&] { txtContent_->SelectAll(); });
}

// Shared by the key handlers of the text box and of the editor. KeyCode is a reference throughout,
// so the zero reaches whoever raised the event; other keys pass through unchanged.
void cwSVGProps::CancelByKey(int& KeyCode) {
    if (KeyCode != vk::Escape) return;
    KeyCode = 0; // taken: the cancel button is not pressed a second time
    btnCancel_Click();
}

void cwSVGProps::txtContent_KeyDown(int& KeyCode, int&) {
    Trap(Source("txtContent_KeyDown"), [&] { CancelByKey(KeyCode); });
}

void cwSVGProps::W_KeyDown(int& KeyCode, int&) {
    Trap(Source("W_KeyDown"), [&] { CancelByKey(KeyCode); });
}

void cwSVGProps::DropFonts_Click() {
    Trap(Source("DropFonts_Click"), [&] {
        ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.TextFontName(dropFonts_->Text()); });
        RefreshItem();
    });
}

void cwSVGProps::txtSize_Change() {
    Trap(Source("txtSize_Change"), [&] {
        // The range comes first: 300 typed becomes 256, and the row sought below is that of 256.
        ClampDigits(*txtSize_, kSizeLeast, kSizeMost);
        const auto typed = WholeNumber(txtSize_->Text());
        // Ends the circle with dsSize_Move: the text it sets comes back here with the row already
        // on that number. A text that yields no number leaves row and layer as they are.
        if (!typed || RowValue(*dsSize_) == typed) return;
        FindNumber(*dsSize_, *typed);
    });
}

void cwSVGProps::txtSize_Click() {
    Trap(Source("txtSize_Click"), [&] { txtSize_->SelectAll(); });
}

// Ignores the index and asks the list for its current value; with no value nothing is written.
void cwSVGProps::dsSize_Move(int) {
    const auto value = RowValue(*dsSize_);
    if (!value) return;
    ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.TextFontSize(*value); });
    // After a typed number the text already matches and is left alone; after a step of the spin
    // box it is brought up to date.
    if (txtSize_->Text() != NumberText(*value)) txtSize_->Text(NumberText(*value));
    RefreshItem();
}

void cwSVGProps::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                 EventParams& P) {
    Trap(Source("W_BubblingEvent"), [&] {
        // P[2] is read only once the event is known to be a wheel turn over a digits box, as other
        // events bubble through here too.
        if (auto* box = WheelOverDigits(Sender, EventName)) WheelStep(*box, P[2].ToInt());
    });
}

void cwSVGProps::btnBold_Click() {
    Trap(Source("btnBold_Click"), [&] {
        // Copies the button's state instead of inverting the layer's flag, so the two cannot drift
        // apart. Italic and underline work the same way.
        ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.TextFontBold(btnBold_->Value() == 1); });
        RefreshItem();
    });
}

void cwSVGProps::btnItalic_Click() {
    Trap(Source("btnItalic_Click"), [&] {
        ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.TextFontItalic(btnItalic_->Value() == 1); });
        RefreshItem();
    });
}

void cwSVGProps::btnUnderline_Click() {
    Trap(Source("btnUnderline_Click"), [&] {
        ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.TextFontUnderline(btnUnderline_->Value() == 1); });
        RefreshItem();
    });
}

void cwSVGProps::W_Paint(DrawingContext&, double, double, double, double, DispatchObject*) {}

} // namespace pv
