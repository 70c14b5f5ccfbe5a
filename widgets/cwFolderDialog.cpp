/*
 * Lets the user choose a folder by clicking in a tree or by typing or pasting a path. The
 * constructor builds and connects the children, and the start folder is applied later, when the
 * dialog is added to the widget tree, so it must be set before that. Tree and path box update each
 * other, with guard_ raised during the dialog's own updates so that their events are not taken for
 * user input. changed_ records that the user moved the list. Ok reports the result through
 * ValueChanged and then hides the form; Cancel and Escape only hide it.
 */
#include "widgets/cwFolderDialog.h"

#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"

namespace pv {

// Builds the children at fixed places, so TextBox and DirList can be used as soon as the object
// exists.
cwFolderDialog::cwFolderDialog() {
    auto& kids = W->Widgets();
    lblFolder_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblFolder", 5, 5, 50, 24);
    lblFolder_->Caption(WidgetLanguageText("Folder").Text);
    txtFolder_ = kids.Add(std::make_shared<cwTextBox>(), "txtFolder", 60, 5, 430, 24);
    dirList_ = kids.Add(New_w<cwDirList>("cwDirList"), "DirList", 5, 35, 500, 470);
    dirList_->Widget().BackColor(-1);
    // Ok and Cancel sit either side of the middle of a 510 wide body: Ok covers 180 to 250 and
    // Cancel 260 to 330, which leaves a gap of 10.
    btnOk_ = kids.Add(New_w<cwButton>("cwButton"), "btnOk", 510 / 2 - 70 - 5, 520, 70, 30);
    btnOk_->Caption(WidgetLanguageText("Ok").Text);
    btnOk_->Widget().IsDefaultButton(true);
    btnCancel_ = kids.Add(New_w<cwButton>("cwButton"), "btnCancel", 510 / 2 + 5, 520, 70, 30);
    btnCancel_->Caption(WidgetLanguageText("Cancel").Text);
    btnCancel_->Widget().IsCancelButton(true);
    btnExplorer_ = kids.Add(New_w<cwButton>("cwButton"), "btnExplorer", 400, 520, 90, 30);
    btnExplorer_->Caption(WidgetLanguageText("Explorer").Text);

    // Connected only after all children exist, because the handlers use several of them.
    conns_.emplace_back(dirList_->Click.Connect([this] { DirList_Click(); }));
    conns_.emplace_back(txtFolder_->Change.Connect([this] { txtFolder_Change(); }));
    conns_.emplace_back(
        txtFolder_->BeforePaste.Connect([this](std::string& t, bool& c) { txtFolder_BeforePaste(t, c); }));
    conns_.emplace_back(btnOk_->Click.Connect([this] { btnOk_Click(); }));
    conns_.emplace_back(btnCancel_->Click.Connect([this] { btnCancel_Click(); }));
    conns_.emplace_back(btnExplorer_->Click.Connect([this] { btnExplorer_Click(); }));
}

cwFolderDialog::~cwFolderDialog() { conns_.clear(); }

// An empty or missing start folder falls back to the program folder.
void cwFolderDialog::W_AddedToHierarchy() {
    if (FileSystem::FolderExists(folder_)) dirList_->Path(folder_);
    else dirList_->Path(FileSystem::ProgramFolder());
    // The box names the folder the list opened at; that is no choice of the user's yet.
    ShowListFolder();
}

void cwFolderDialog::ShowListFolder() {
    guard_ = true;
    try {
        txtFolder_->Text(dirList_->Path());
        // Puts the caret at the end of the path; the position is counted in Text16 units, not in
        // the bytes of Text.
        txtFolder_->SelStart(int(txtFolder_->Text16().size()));
    } catch (...) {
        // Without this reset a failed update would leave guard_ set, and both change handlers
        // would ignore the user from then on.
        guard_ = false;
        throw;
    }
    guard_ = false;
}

void cwFolderDialog::DirList_Click() {
    Trap("cwFolderDialog:DirList_Click", [&] {
        // Skips a click event raised while txtFolder_Change is moving the list itself.
        if (guard_) return;
        changed_ = true;
        ShowListFolder();
    });
}

// Moves the list once the text names an existing folder; until then the list stays put. The box is
// not rewritten, so the user's typing is not disturbed.
void cwFolderDialog::txtFolder_Change() {
    Trap("cwFolderDialog:txtFolder_Change", [&] {
        if (guard_) return;
        std::string text = txtFolder_->Text();
        if (!FileSystem::FolderExists(text)) return;
        std::string s = text;
        // PathText ends in a slash, so the typed text gets one for the comparison: "/home/a" and
        // "/home/a/" both match the list at "/home/a/" and cause no move.
        if (s.empty() || s.back() != '/') s += '/';
        if (!dirList_) return;
        // Folder names are case-sensitive here, so only an exact match is the list's own folder.
        if (s != dirList_->PathText()) {
            // Setting the path may raise the list's Click, and DirList_Click would then overwrite
            // the text being typed.
            guard_ = true;
            try {
                dirList_->Path(text);
            } catch (...) {
                guard_ = false;
                throw;
            }
            guard_ = false;
            // A typed or pasted folder that moved the list is a choice like a click in it.
            changed_ = true;
        }
    });
}

// Stricter than typing: a folder that does not exist yet can be typed but not pasted.
void cwFolderDialog::txtFolder_BeforePaste(std::string& TextToPaste, bool& Cancel) {
    if (!FileSystem::FolderExists(TextToPaste)) Cancel = true;
}

// Reports at most one folder and then hides the form in each case. The event comes first, so the
// owner has the choice before the dialog disappears.
void cwFolderDialog::btnOk_Click() {
    Trap("cwFolderDialog:btnOk_Click", [&] {
        // A typed folder that does not exist yet (the list cannot show it) is the choice; the owner
        // decides whether to create it. A relative one lies in the list's folder.
        std::string typed = txtFolder_->Text();
        // With the list at "/home/a/", a typed "new/" becomes "/home/a/new/" and, after the loop
        // below, "/home/a/new". The loop leaves a lone "/" as it is.
        if (!typed.empty() && typed.front() != '/') typed = dirList_->PathText() + typed;
        while (typed.size() > 1 && typed.back() == '/') typed.pop_back();
        if (!typed.empty() && !FileSystem::FolderExists(typed)) {
            // Reported even when changed_ is false, since typing a new folder does not move the
            // list.
            ValueChanged.Raise(typed);
        } else if (changed_) {
            // If the user neither moved the list nor typed a new folder, no event is raised, so
            // the owner must not count on one.
            ValueChanged.Raise(dirList_->Path());
        }
        HideHostForm(*W);
    });
}

void cwFolderDialog::btnCancel_Click() {
    Trap("cwFolderDialog:btnCancel_Click", [&] { HideHostForm(*W); });
}

// Opens the folder the list shows, not the text in the box.
void cwFolderDialog::btnExplorer_Click() {
    Trap("cwFolderDialog:btnExplorer_Click", [&] { OpenInDesktop("Explorer.exe ", dirList_->Path()); });
}

// Same way out as Cancel: the form is hidden and nothing is reported.
void cwFolderDialog::W_KeyDown(int& KeyCode, int&) {
    Trap("cwFolderDialog:W_KeyDown", [&] {
        if (KeyCode == vk::Escape) HideHostForm(*W);
    });
}

void cwFolderDialog::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    // A back colour of -1 means the body has no background of its own.
    if (W->BackColor() == -1) return;
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(W->BackColor(), W->Alpha());
    CC.Fill();
}

void cwFolderDialog::W_MouseEnter(WidgetCore*) {
    Trap("cwFolderDialog:W_MouseEnter", [&] { W->Refresh(); });
}

void cwFolderDialog::W_MouseLeave(WidgetCore*) {
    Trap("cwFolderDialog:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
