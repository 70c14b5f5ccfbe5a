/*
 * Shows one folder as rows: its ancestors from the root down, the folder itself, then the sub
 * folders that can be opened. Path, Refresh and UserOpen each settle path_ first and then call
 * Build, which makes the rows anew from it and selects the current folder. Presses and key moves
 * go through UserOpen, which alone raises Click.
 */
#include "platform/widgets/cwDirList.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

namespace {

std::string Normalise(const std::string& folder) {
    std::string p = std::filesystem::path(folder).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// The nearest existing folder at or above p ("/" at worst).
std::string ExistingAncestor(std::string p) {
    // Cuts one part at a time: with only /a existing, /a/b/c becomes /a/b and then /a. A cut at
    // position 0 gives the root, where the loop ends without a test.
    while (p.size() > 1 && !FileSystem::FolderExists(p)) {
        auto cut = p.find_last_of('/');
        p = cut == 0 || cut == std::string::npos ? "/" : p.substr(0, cut);
    }
    return p.empty() ? "/" : p;
}

} // namespace

cwDirList::cwDirList() = default;

std::string cwDirList::PathText() const {
    if (path_.empty()) return "";
    return path_ == "/" ? path_ : path_ + "/";
}

std::string cwDirList::List(int index) const {
    if (index < 0 || index >= int(rows_.size())) Raise(vberr::Subscript, "Subscript out of range");
    return rows_[size_t(index)].path;
}

void cwDirList::Path(const std::string& folder) {
    // path_ changes only after both checks, so a failed call leaves the old folder and its rows in
    // place.
    if (folder.empty() || folder[0] != '/') Raise(vberr::PathNotFound, "Path not found: " + folder);
    std::string p = Normalise(folder);
    if (!FileSystem::FolderExists(p)) Raise(vberr::PathNotFound, "Path not found: " + folder);
    path_ = p;
    Build();
}

void cwDirList::Refresh() {
    if (path_.empty()) return;
    path_ = ExistingAncestor(path_);
    Build();
}

void cwDirList::Build() {
    rows_.clear();
    // the open folders from the root down
    rows_.push_back({"/", "/", 0, true});
    // For /a/b this adds /a at level 1 and /a/b at level 2, since the level is the row count
    // before the push. The current folder is then row 2 and its sub folders get level 3.
    std::string acc;
    size_t pos = 1;
    while (pos < path_.size()) {
        size_t next = path_.find('/', pos);
        std::string part = path_.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        acc += "/" + part;
        rows_.push_back({acc, part, int(rows_.size()), true});
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    selected_ = int(rows_.size()) - 1;
    int level = int(rows_.size());
    try {
        auto listing = FileSystem::ListFolders(path_);
        for (auto& e : listing.Entries()) {
            std::string full = (path_ == "/" ? "" : path_) + "/" + e.Name;
            // folders we may not open are left out
            if (::access(full.c_str(), R_OK | X_OK) != 0) continue;
            rows_.push_back({full, e.Name, level, false});
        }
    } catch (const VbError&) { // an unreadable or vanished folder lists nothing
    }
    RowsChanged();
    EnsureVisible(selected_);
}

void cwDirList::UserOpen(int index) {
    if (index < 0 || index >= int(rows_.size())) return;
    std::string target = rows_[size_t(index)].path;
    // The folder may have gone since the rows were read; the nearest existing one above it is
    // opened instead.
    path_ = FileSystem::FolderExists(target) ? target : ExistingAncestor(target);
    Build();
    Click.Raise();
}

void cwDirList::RowPressed(int index, double) {
    UserOpen(index);
}

void cwDirList::KeyMove(int index) {
    UserOpen(index);
}

// After Build, row selected_ is the current folder and the row before it is its parent; at the
// root the key does nothing.
void cwDirList::RowKey(int& KeyCode, int) {
    // Backspace: up one level.
    if (KeyCode == vk::Backspace && rows_.size() > 1 && selected_ > 0) UserOpen(selected_ - 1);
}

void cwDirList::PaintRow(DrawingContext& CC, int index, double dx, double dy, double alpha, bool) {
    const Row& r = rows_[size_t(index)];
    // Ten units per level: level 3 starts at x 34, with its name at 52.
    double x = 4 + r.level * 10;
    auto& th = widgets_detail::Theme();
    // a small folder symbol, open folders filled
    double fy = dy / 2 - 5;
    CC.Rectangle(x + 0.5, fy + 2.5, 13, 9);
    CC.Rectangle(x + 0.5, fy + 0.5, 6, 2);
    int32_t k = widgets_detail::Or(W->ForeColor(), th.GetThemeColor(1));
    CC.SetSourceColour(k, alpha * (r.open ? 0.5 : 0.25));
    CC.Fill(true);
    CC.SetSourceColour(k, alpha * 0.7);
    CC.SetLineWidth(1);
    CC.Stroke();
    W->ApplyFontTo(CC, W->IsEffectivelyEnabled() ? -1 : W->InactiveColor());
    CC.DrawTextInBox(x + 18, 0, std::max(0.0, dx - x - 18), dy, widgets_detail::DisplayText(r.name), true, 0,
                     0, true, 0, alpha);
}

} // namespace pv
