/*
 * Lets the user pick a file or a folder through a path box, a folder tree and a file list that
 * follow each other. The children are built when the panel joins the widget tree; public calls
 * that need them go through Need first. A click in the tree fills the box and the file list, a
 * click in the file list can fill the box, and a changed box text moves both lists. Handlers
 * compare before they write, so that an update from one child does not circle back through the
 * others. type_ decides whether the box text is read as a file path (0) or a folder.
 */
#include "widgets/cwFileDialog.h"

#include <cmath>

#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwFileList.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"

namespace pv {

cwFileDialog::cwFileDialog() {}

// The handlers capture this, so they are disconnected before any member is destroyed.
cwFileDialog::~cwFileDialog() { conns_.clear(); }

// dirList_ stands for all the children, since W_AddedToHierarchy creates them in one run.
void cwFileDialog::Need() const {
    if (!dirList_) Raise(vberr::ObjectNotSet, "Object variable or With block variable not set");
}

cwTextBox& cwFileDialog::TextBox() const {
    Need();
    return *txtFile_;
}
cwDirList& cwFileDialog::DirList() const {
    Need();
    return *dirList_;
}
cwFileList& cwFileDialog::FileList() const {
    Need();
    return *fileList_;
}

// Takes the layout from the size the panel has at this moment, so the size must be set before the
// panel is added. At 600 by 400 the box is 520 wide, the tree covers x 5 to 295 and the file list
// 295 to 590, both from y 40 down to 400.
void cwFileDialog::W_AddedToHierarchy() {
    if (dirList_) return; // built once; a move to another parent keeps the children
    double a = std::nearbyint(W->Width()), b = std::nearbyint(W->Height());
    auto& kids = W->Widgets();
    lblFile_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblFile", 5, 5, 50, 24);
    lblFile_->Caption(WidgetLanguageText("File").Text);
    txtFile_ = kids.Add(std::make_shared<cwTextBox>(), "txtFile", 70, 5, a - 80, 24);
    dirList_ = kids.Add(New_w<cwDirList>("cwDirList"), "DirList", 5, 40, a / 2 - 10, b - 40);
    dirList_->Widget().BackColor(-1);
    auto& d = dirList_->Widget();
    fileList_ = kids.Add(New_w<cwFileList>("cwFileList"), "FileList", d.Left() + d.Width(), d.Top(), a / 2 - 5, b - 40);
    fileList_->Widget().BackColor(-1);
    conns_.emplace_back(dirList_->Click.Connect([this] { DirList_Click(); }));
    conns_.emplace_back(fileList_->Click.Connect([this] { FileList_Click(); }));
    conns_.emplace_back(txtFile_->Change.Connect([this] { txtFile_Change(); }));
    conns_.emplace_back(txtFile_->BeforePaste.Connect([this](std::string& t, bool& c) { txtFile_BeforePaste(t, c); }));
    std::string start = WidgetTemplatePath();
    ShowFolder(FileSystem::FolderExists(start) ? start : FileSystem::ProgramFolder());
}

void cwFileDialog::ShowFolder(const std::string& folder) {
    // The file list shows the files of the folder the tree shows.
    dirList_->Path(folder);
    // Read back from the tree instead of using the argument, so the file list follows what the
    // tree really shows.
    fileList_->Path(dirList_->Path());
}

void cwFileDialog::FileDialogType(int32_t v) {
    Need();
    type_ = v;
    lblFile_->Caption(WidgetLanguageText(v != 0 ? "Folder" : "File").Text);
}

std::string cwFileDialog::FileName() const { return FileList().FileName(); }

// A folder that does not exist is ignored without an error and the lists stay where they are.
void cwFileDialog::Filepath(const std::string& folder) {
    Need();
    if (FileSystem::FolderExists(folder)) ShowFolder(folder);
}

std::string cwFileDialog::SelectedPath() const { return DirList().Path(); }

// Takes the extension without its dot: "txt" becomes the pattern "*.txt".
void cwFileDialog::FileExtension(const std::string& ext) { FileList().Pattern("*." + ext); }

void cwFileDialog::Rescan() { FileList().Refresh(); }

void cwFileDialog::DirList_Click() {
    Trap("cwFileDialog:DirList_Click", [&] {
        std::string p = dirList_->Path();
        if (p.empty()) return;
        // The closing slash marks the whole text as a folder, because in mode 0 txtFile_Change
        // takes the folder part of the text. For "/home/a" the box reads "/home/a/" while Path
        // reports "/home/a".
        std::string withSep = p.back() == '/' ? p : p + "/";
        if (txtFile_->Text() != withSep) txtFile_->Text(withSep);
        fileList_->Path(p);
        Path.Raise(p);
    });
}

void cwFileDialog::FileList_Click() {
    Trap("cwFileDialog:FileList_Click", [&] {
        // In folder mode the box keeps its folder; the file name is still reported through
        // Filename in both modes.
        if (type_ == 0) {
            std::string sel = fileList_->SelectedName();
            if (sel != txtFile_->Text()) txtFile_->Text(sel);
        }
        Filename.Raise(fileList_->FileName());
    });
}

void cwFileDialog::txtFile_Change() {
    Trap("cwFileDialog:txtFile_Change", [&] {
        std::string text = txtFile_->Text();
        // In mode 0 "/tmp/a.txt" leads to the folder "/tmp"; in the other modes the whole text is
        // the folder.
        std::string s = type_ == 0 ? FileSystem::FolderOfPath(text) : text;
        if (s.size() > 1 && s.back() == '/') s.pop_back(); // the root keeps its only "/"
        // Half-typed paths fail the first test and leave the lists alone. The second test spares a
        // reload when the tree is already there, as after a click in it.
        if (FileSystem::FolderExists(s) && s != dirList_->Path()) ShowFolder(s);
        // Raised on each change, even when the folder does not exist, so owners must check the
        // text themselves.
        if (type_ == 0) ValueChanged.Raise(text);
        else Path.Raise(text);
    });
}

// Only an existing folder may be pasted. The text is edited in place, so "/tmp" arrives in the box
// as "/tmp/".
void cwFileDialog::txtFile_BeforePaste(std::string& TextToPaste, bool& Cancel) {
    Trap("cwFileDialog:txtFile_BeforePaste", [&] {
        if (FileSystem::FolderExists(TextToPaste)) {
            if (TextToPaste.empty() || TextToPaste.back() != '/') TextToPaste += '/';
        } else {
            Cancel = true;
        }
    });
}

void cwFileDialog::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    // A back colour of -1 means no background, so nothing is painted.
    if (W->BackColor() == -1) return;
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(W->BackColor(), W->Alpha());
    CC.Fill();
}

void cwFileDialog::W_MouseEnter(WidgetCore*) {
    Trap("cwFileDialog:W_MouseEnter", [&] { W->Refresh(); });
}

void cwFileDialog::W_MouseLeave(WidgetCore*) {
    Trap("cwFileDialog:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
