// Editing the export options: the format, the size with its presets, the target folder, the two
// file-name parts, prefix and delimiter, and the JPG quality; and the file-name label built from them.
#include <charconv>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modShowMsgBox.h"
#include "data/cConfig.h"
#include "export/ExportFormats.h"
#include "export/cPreviewItem.h"
#include "export/cvIconExportView.h"
#include "model/cDesign.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/io/FileSystem.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwFolderDialog.h"
#include "widgets/cwProgressBar.h"
#include "widgets/cwTextBox.h"

namespace pv {

namespace {
// Keeps the option controls, the settings and the file-name label in step while the user edits.
// Most handlers end in Update_Name, which copies the controls into Names, lets the free function
// of the same name build the file name and shows it. A size goes from the preset list through
// DropSize_Click into the width and height boxes, and their Change decides whether the save button
// shows. Presets go the other way through the settings: they are saved first, and the list is then
// rebuilt from what was saved. Folder edits are merely flagged in FolderEdited, and CheckFolder
// acts on the flag later.
constexpr const char* DefaultFormat = "PNG";
// Ok and YesNo choose the buttons of a message box, Yes is the answer compared with. The numbers
// are those of the Visual Basic MsgBox constants.
constexpr int Ok = 0, YesNo = 4, Yes = 6;
constexpr int LowestQuality = 10, HighestQuality = 100;
constexpr double FolderDialogWidth = 510, FolderDialogHeight = 560;

Variant Bound(const std::shared_ptr<KeyedCollection>& list) {
    return Variant(std::static_pointer_cast<DispatchObject>(list));
}

// The text as a whole number, all of it; raises 13 otherwise.
int32_t WholeNumber(std::string_view text) {
    int32_t value = 0;
    // from_chars skips no blanks and stops at the first character that does not fit. "12px" gives
    // 12 but ends before the "p", so the test below rejects it. "016" passes as 16, and "-5"
    // passes too: the sign is not checked here. A number too large for 32 bits is reported in ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        Raise(vberr::TypeMismatch, "Type mismatch");
    return value;
}

// The forgiving counterpart of WholeNumber, for text still being typed: "12px" gives 12, and text
// without a leading number gives 0.
int32_t LeadingNumber(const std::string& text) { return CLng(Val(text)); }
} // namespace

// ---------------------------------------------------------------- format and sizes

void cvIconExportView::Init_DropFormat(const std::string& Format) {
    FormatList = KeyedCollection::New();
    for (const ExportFormat& f : ExportFormats()) FormatList->Add(Variant(std::string(f.Name)), f.Name);
    DropFormat->SetDataSource(Bound(FormatList), "Key", "");
    // A negative row means the name is not in the list, for example an empty setting. PNG is
    // chosen then.
    const int row = FormatList->IndexOfKey(Format);
    DropFormat->ListIndex(row >= 0 ? row : FormatList->IndexOfKey(DefaultFormat));
}

void cvIconExportView::Init_DropSize(const std::string& Size) {
    const std::string stored = Config().ImgSizePresets();
    // Without stored presets the list and the chosen row stay as they are, and SizePresets may
    // still be null. Its users have to allow for that.
    if (stored.empty()) return;
    SizePresets = KeyedCollection::New();
    for (const std::string& preset : Split(stored, ","))
        if (!SizePresets->Exists(preset)) SizePresets->Add(Variant(preset), preset);
    DropSize->SetDataSource(Bound(SizePresets), "Key", "");
    const int row = SizePresets->IndexOfKey(Size);
    // With "16x16,32x32" stored, "32x32" selects row 1. A size that is no preset, or the empty
    // text passed after a deletion, selects the first row.
    DropSize->ListIndex(row >= 0 ? row : 0);
}

void cvIconExportView::SetDropFormatVisibility(const std::string& format) {
    static constexpr ExportFormat None{};
    const ExportFormat* found = FindExportFormat(format);
    const ExportFormat& f = found ? *found : None;
    // An unknown name counts as neither raster nor vector, so the percent switch stays hidden for
    // it.
    const bool vector = found && !f.Raster;
    lblColorsInPerc->Widget().Visible(vector);
    btnColorsInPerc->Widget().Visible(vector);
    WidgetCore& bg = btnBgColor->Widget();
    if (f.Background) {
        // JPG has a colour of its own; every other format with a background shares the BMP colour.
        const int32_t color = format == "JPG" ? Config().BGColorJPG() : Config().BGColorBMP();
        bg.BackColor(color);
        // The button shows the colour itself, so hovering must not change it.
        bg.MouseOverColor(color);
    }
    bg.Visible(f.Background);
    bg.Refresh();
    lblQuality->Widget().Visible(f.Quality);
    txtQuality->Widget().Visible(f.Quality);
    // A source side of 0 means that the size comes from the width and height boxes. For other
    // formats the size controls give way to the ICO-size button.
    const bool sizes = f.SourceSide == 0;
    // The size switch of the file-name options goes with its label.
    for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{txtHeight.get(), txtWidth.get(), DropSize.get(),
                                                              btnSizeExt.get(), lblSize2.get(), lblSize.get(),
                                                              lblX.get(), btnDelete.get(), lblFolderSize.get(),
                                                              btnFolderSize.get()})
        w->Widget().Visible(sizes);
    btnIcoSizes->Widget().Visible(!sizes);
}

void cvIconExportView::DropFormat_Click() {
    Trap("cvIconExportView:DropFormat_Click", [&] {
        Update_Name();
        SetDropFormatVisibility(DropFormat->Text());
    });
}

std::pair<int32_t, int32_t> cvIconExportView::ParseSize(const std::string& Text) {
    const std::vector<std::string> pieces = Split(Text, "x");
    // Text without an "x" gives a single piece and raises the subscript error; the type mismatch
    // comes from WholeNumber, for a piece that is no number. Pieces after the second are ignored:
    // "32x16x8" gives 32 and 16.
    if (pieces.size() < 2) Raise(vberr::Subscript, "Subscript out of range");
    return {WholeNumber(pieces[0]), WholeNumber(pieces[1])};
}

void cvIconExportView::SaveSizePresets() {
    // An empty list is never written, because Init_DropSize returns early on an empty setting and
    // would leave the old list showing.
    if (!SizePresets || SizePresets->Count() == 0) Raise(vberr::InvalidCall, "No size preset left");
    std::vector<std::string> keys;
    for (int i = 0; i < SizePresets->Count(); ++i) keys.push_back(SizePresets->KeyAt(i));
    Config().ImgSizePresets(Join(keys, ","));
    Config().Save();
}

void cvIconExportView::DropSize_Click() {
    Trap("cvIconExportView:DropSize_Click", [&] {
        if (DropSize->ListIndex() < 0) return;
        // Parsed before the flag is set, so a text that raises here cannot leave SizeFromPreset on
        // and the boxes deaf to edits.
        auto [w, h] = ParseSize(DropSize->Text());
        // Going from 16x16 to 32x32, the boxes briefly hold 32x16. The flag silences the width's
        // Change for that moment; it is off again before the height is set, so the height's Change
        // handles the finished pair.
        SizeFromPreset = true;
        txtWidth->Text(std::to_string(w));
        SizeFromPreset = false;
        txtHeight->Text(std::to_string(h));
    });
}

void cvIconExportView::SizeBox_Change(cwTextBox& box) {
    // An empty box is allowed while typing, so that the number can be replaced. SizeBox_Validate
    // refills it when the user leaves.
    if (box.Text().empty() || SizeFromPreset) return;
    if (LeadingNumber(box.Text()) < 1) {
        box.Text("1"); // raises Change again, which finishes the work
        return;
    }
    // The button is null until the top panel is made. It shows only while the size is not a preset
    // yet: with 32x32 stored, typing 32x24 brings it up.
    if (btnSave)
        btnSave->Widget().Visible(!SizePresets || !SizePresets->Exists(txtWidth->Text() + "x" + txtHeight->Text()));
    Update_Name();
}

void cvIconExportView::txtWidth_Change() {
    Trap("cvIconExportView:txtWidth_Change", [&] { SizeBox_Change(*txtWidth); });
}

void cvIconExportView::txtHeight_Change() {
    Trap("cvIconExportView:txtHeight_Change", [&] { SizeBox_Change(*txtHeight); });
}

void cvIconExportView::SizeBox_Validate(cwTextBox& box, bool height, bool& Cancel) {
    if (!box.Text().empty()) {
        box.SelLength(0);
        return;
    }
    // An empty box gets its side back from the chosen preset: with "32x16" chosen, the width box
    // gets 32 and the height box 16. Cancel then keeps the focus in the box.
    auto [w, h] = ParseSize(DropSize->Text());
    box.Text(std::to_string(height ? h : w));
    Cancel = true;
}

void cvIconExportView::txtWidth_Validate(bool& Cancel) { SizeBox_Validate(*txtWidth, false, Cancel); }

void cvIconExportView::txtHeight_Validate(bool& Cancel) { SizeBox_Validate(*txtHeight, true, Cancel); }

// The offset is subtracted, so a negative one raises the number: 64 with an offset of -3 becomes
// 67. Going below 1 ends at 1 through SizeBox_Change.
void cvIconExportView::w_TxtWidth_MouseWheel(int LineOffset) {
    Trap("cvIconExportView:w_TxtWidth_MouseWheel",
         [&] { txtWidth->Text(std::to_string(LeadingNumber(txtWidth->Text()) - LineOffset)); });
}

void cvIconExportView::w_TxtHeight_MouseWheel(int LineOffset) {
    Trap("cvIconExportView:w_TxtHeight_MouseWheel",
         [&] { txtHeight->Text(std::to_string(LeadingNumber(txtHeight->Text()) - LineOffset)); });
}

void cvIconExportView::btnSave_Click() {
    Trap("cvIconExportView:btnSave_Click", [&] {
        // Raises for anything but whole numbers, so a size like "12px" ends here and nothing is
        // saved.
        const int32_t a = WholeNumber(txtWidth->Text()), b = WholeNumber(txtHeight->Text());
        // Both numbers, so that "32x016" never becomes a preset that matches no size.
        const std::string key = std::to_string(a) + "x" + std::to_string(b);
        if (!SizePresets) SizePresets = KeyedCollection::New();
        if (SizePresets->Exists(key)) return;
        std::optional<int> before;
        for (int i = 0; i < SizePresets->Count(); ++i) {
            auto [w, h] = ParseSize(SizePresets->KeyAt(i));
            // The list is kept sorted by width, then height, and the new size goes before the
            // first larger one. With 16x16, 32x32 and 64x64, a new 32x48 passes the first two and
            // lands before 64x64. If none is larger, before stays empty and the size goes to the
            // end.
            if (w > a || (w == a && h > b)) {
                before = i;
                break;
            }
        }
        SizePresets->Add(Variant(key), key, before);
        SaveSizePresets();
        // Reads the presets back from the settings, so it must follow SaveSizePresets; otherwise
        // the new key would be missing and the first row chosen.
        Init_DropSize(key);
    });
}

void cvIconExportView::btnDelete_Click() {
    Trap("cvIconExportView:btnDelete_Click", [&] {
        // A chosen row also implies that SizePresets exists, which the lines below rely on.
        if (DropSize->ListIndex() < 0) return;
        // The last preset stays: the size list is never empty.
        if (SizePresets->Count() <= 1) return;
        const cLanguage text = LanguageText("DeleteSizePreset");
        if (ShowMsgBox(DropSize->Text() + " " + text.Text, text.ToolTip, YesNo) != Yes) return;
        SizePresets->Remove(DropSize->Text());
        SaveSizePresets();
        Init_DropSize("");
    });
}

// ---------------------------------------------------------------- folder

void cvIconExportView::txtFolder_Change() { FolderEdited = true; }

// Merely entering the box counts as an edit, so leaving it checks the folder even if nothing was
// typed; it may have disappeared in the meantime.
void cvIconExportView::w_txtFolder_GotFocus() { FolderEdited = true; }

void cvIconExportView::txtFolder_KeyUp(int KeyCode, int) {
    Trap("cvIconExportView:txtFolder_KeyUp", [&] {
        if (KeyCode != 13) return;
        // An earlier check clears the flag while the focus stays in the box. Setting it again
        // makes a second Enter check again.
        FolderEdited = true;
        CheckFolder();
    });
}

// Cancel is left untouched: a missing folder leads to a question but never holds the focus in the
// box.
void cvIconExportView::txtFolder_Validate(bool&) {
    Trap("cvIconExportView:txtFolder_Validate", [&] { CheckFolder(); });
}

void cvIconExportView::CheckFolder() {
    if (!FolderEdited) return;
    // A press on Export moves the focus here: the run checks the folder when the click arrives, so
    // that the question does not swallow the click.
    if (btnExport && btnExport->Widget().MouseIsDown()) return;
    const std::string folder = txtFolder->Text();
    if (folder.empty()) {
        Init_ExportFolder();
    } else if (!FileSystem::FolderExists(folder)) {
        if (ShowMsgBox(LanguageText("FolderMissing").Text, LanguageText("CreateFolder").ToolTip, YesNo) == Yes) {
            bool made = false;
            try {
                // MakePath is tried only when CreateFolder returns false. If CreateFolder throws,
                // the handler below takes over with made still false.
                made = FileSystem::CreateFolder(folder) || MakePath(folder);
            } catch (...) { // a folder that cannot be made is told below
            }
            if (!made) {
                const cLanguage text = LanguageText("ErrorCreateFolder");
                ShowMsgBox(text.Text, text.ToolTip, Ok);
            }
        }
    }
    // Must come last: Init_ExportFolder writes to the box, and its Change sets the flag again.
    // Clearing it after a "No" as well keeps the question from returning before the box is next
    // entered or edited.
    FolderEdited = false;
}

void cvIconExportView::btnFolder_Click() {
    Trap("cvIconExportView:btnFolder_Click", [&] {
        double x = 0, y = 0;
        CentredOnMainWindow(FolderDialogWidth, FolderDialogHeight, x, y);
        FolderDialog = std::make_shared<cwFolderDialog>();
        // Set before the handler is connected, so the starting folder cannot come back as a choice
        // of the user.
        FolderDialog->Folder(txtFolder->Text());
        // The connection ends with this block, so choices reach the view only while ShowWidget is
        // running.
        ScopedConnection chosen =
            FolderDialog->ValueChanged.Connect([this](const std::string& v) { FolderDialog_ValueChanged(v); });
        ToolDialog().ShowWidget(FolderDialog, LanguageText("FolderDialog").Text, x, y, FolderDialogWidth,
                                FolderDialogHeight);
    });
}

// The path is saved before CheckFolder asks, so it stays in the settings even if the user declines
// to create the folder.
void cvIconExportView::FolderDialog_ValueChanged(const std::string& NewValue) {
    txtFolder->Text(NewValue);
    Config().ExportPath(txtFolder->Text());
    Config().Save();
    // A new folder typed into the dialog: asked about as one typed into the box.
    FolderEdited = true;
    CheckFolder();
}

// ---------------------------------------------------------------- name parts, prefix, delimiter, quality

void cvIconExportView::DropName_Click() {
    Trap("cvIconExportView:DropName_Click", [&] {
        if (DropName->ListIndex() < 0) return;
        txtName->Text(DropName->Text());
        // txtName_Change stores the same text when it is raised. Storing it here as well makes the
        // name right without relying on that.
        Names.NamePartText = txtName->Text();
        Update_Name();
    });
}

void cvIconExportView::txtName_Change() {
    Trap("cvIconExportView:txtName_Change", [&] {
        Names.NamePartText = txtName->Text();
        Update_Name();
    });
}

void cvIconExportView::DropExt_Click() {
    Trap("cvIconExportView:DropExt_Click", [&] {
        if (DropExt->ListIndex() < 0) return;
        txtExt->Text(DropExt->Text());
        Names.ExtPartText = txtExt->Text();
        Update_Name();
    });
}

void cvIconExportView::txtExt_Change() {
    Trap("cvIconExportView:txtExt_Change", [&] {
        Names.ExtPartText = txtExt->Text();
        Update_Name();
    });
}

void cvIconExportView::txtExt_Validate(bool&) { txtExt->SelLength(0); }

// Prefix and delimiter are not copied to Names here, because ReadNameOptions takes them from the
// boxes. The two part texts are not read there, so their own handlers have to store them.
void cvIconExportView::txtPrefix_Change() {
    Trap("cvIconExportView:txtPrefix_Change", [&] { Update_Name(); });
}

void cvIconExportView::txtDelimiter_Change() {
    Trap("cvIconExportView:txtDelimiter_Change", [&] { Update_Name(); });
}

void cvIconExportView::txtDelimiter_Click() {
    Trap("cvIconExportView:txtDelimiter_Click", [&] { txtDelimiter->SelectAll(); });
}

void cvIconExportView::txtDelimiter_Validate(bool&) { txtDelimiter->SelLength(0); }

void cvIconExportView::txtQuality_Change() {
    Trap("cvIconExportView:txtQuality_Change", [&] {
        // "250" becomes "100". The Change this raises finds 100, which is not above the limit, and
        // ends.
        if (Val(txtQuality->Text()) > HighestQuality) txtQuality->Text(std::to_string(HighestQuality));
    });
}

void cvIconExportView::txtQuality_Click() {
    Trap("cvIconExportView:txtQuality_Click", [&] { txtQuality->SelectAll(); });
}

void cvIconExportView::txtQuality_Validate(bool&) {
    // The lower limit waits until the user leaves the box: typing "85" starts with "8", which
    // would turn into 10 at once. An empty box counts as 0 and becomes 10.
    if (Val(txtQuality->Text()) < LowestQuality) txtQuality->Text(std::to_string(LowestQuality));
}

// ---------------------------------------------------------------- file names and folders

void cvIconExportView::ReadNameOptions() {
    Names.Folder = txtFolder->Text();
    Names.Format = DropFormat->Text();
    Names.Width = txtWidth->Text();
    Names.Height = txtHeight->Text();
    Names.Prefix = txtPrefix->Text();
    Names.Delimiter = txtDelimiter->Text();
    Names.SizeExt = SwitchOn(btnSizeExt);
    Names.RemoveBlank = SwitchOn(btnRemoveBlank);
    Names.RenameDuplicates = SwitchOn(btnRenameDuplicates);
    Names.FolderFormat = SwitchOn(btnFolderFormat);
    Names.FolderSize = SwitchOn(btnFolderSize);
}

void cvIconExportView::Update_Name() {
    // Without a current item there is nothing to name, so handlers may call this at any time, even
    // while the panels are being built.
    if (!Names.CurrentPreview) return;
    ReadNameOptions();
    // The qualifier is needed: inside the class the plain name finds the member without
    // parameters, which hides the free function.
    pv::Update_Name(Names);
    if (lblName) lblName->Caption(Names.FileName);
    // During a run the bar belongs to the export and must not be reset by a new name. Outside a
    // run an edited option makes the last result outdated.
    if (!Names.ExportRunning) ResetProgress();
}

std::string cvIconExportView::GetExportFolder() {
    ReadNameOptions();
    return pv::GetExportFolder(Names);
}

void cvIconExportView::Init_ExportFolder() {
    // Names.Folder carries the text in both directions: the typed folder goes in, and what the
    // free function makes of it, given the stored export path, goes back into the box.
    Names.Folder = txtFolder->Text();
    pv::Init_ExportFolder(Names, Config().ExportPath());
    txtFolder->Text(Names.Folder);
}

void cvIconExportView::Init_DropNameParts() {
    pv::Init_DropNameParts(Names, design_.DesignLayers());
    // Taken before the lists are bound, because binding and emptying the boxes can run handlers
    // that work on Names.
    const int nameRow = Names.NamePartIndex, extRow = Names.ExtPartIndex;
    DropExt->SetDataSource(Bound(Names.ExtPartList), "Key", "Value");
    DropName->SetDataSource(Bound(Names.NamePartList), "Key", "Value");
    // Emptying the boxes empties the part texts; choosing the rows fills them again.
    txtExt->Text("");
    txtName->Text("");
    // A design without layers keeps both boxes empty and no row is chosen. A negative row below
    // likewise means no choice for that part.
    if (design_.LayerCount() == 0) return;
    if (nameRow >= 0) DropName->ListIndex(nameRow);
    if (extRow >= 0) DropExt->ListIndex(extRow);
}

} // namespace pv
