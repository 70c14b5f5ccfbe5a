/*
 * Lists the files of one folder that match a pattern and tracks which one is selected. Path,
 * Pattern and Refresh all refill names_ through Read, which finds the selection again by name;
 * Path passes no name, so a new folder starts unselected. Presses and key moves end in RowPressed,
 * which raises Click, while changes from code do not.
 */
#include "platform/widgets/cwFileList.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/io/FileSystem.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

cwFileList::cwFileList() = default;

void cwFileList::Path(const std::string& folder) {
    std::string p = std::filesystem::path(folder).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.empty() || !FileSystem::FolderExists(p)) Raise(vberr::PathNotFound, "Path not found: " + folder);
    path_ = p;
    selected_ = -1;
    Read("");
    TopIndex(0);
}

void cwFileList::Pattern(const std::string& v) {
    pattern_ = v.empty() ? "*" : v;
    // FileName returns a copy, which Read needs because it clears names_ before it looks for the
    // name.
    Read(FileName());
}

std::string cwFileList::FileName() const {
    return selected_ >= 0 && selected_ < int(names_.size()) ? names_[size_t(selected_)] : std::string();
}

std::string cwFileList::SelectedName() const {
    std::string n = FileName();
    if (n.empty()) return "";
    return (path_ == "/" ? "" : path_) + "/" + n;
}

std::string cwFileList::List(int index) const {
    if (index < 0 || index >= int(names_.size())) Raise(vberr::Subscript, "Subscript out of range");
    return names_[size_t(index)];
}

void cwFileList::ListIndex(int v) {
    // -1 is allowed and clears the selection.
    if (v < -1 || v >= int(names_.size())) Raise(vberr::InvalidCall, "Invalid list index");
    selected_ = v;
    EnsureVisible(v);
    W->Refresh();
}

void cwFileList::Refresh() {
    Read(FileName());
}

void cwFileList::Read(const std::string& keep) {
    names_.clear();
    selected_ = -1;
    if (!path_.empty()) {
        try {
            auto listing = FileSystem::ListFiles(path_, pattern_);
            for (auto& e : listing.Entries())
                names_.push_back(e.Name);
        } catch (const VbError&) { // a vanished or unreadable folder lists nothing
        }
    }
    // If the name is gone, selected_ stays -1.
    if (!keep.empty())
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == keep) selected_ = int(i);
    RowsChanged();
}

void cwFileList::RowPressed(int index, double) {
    // A negative index is no row: the selection stays and no Click is raised.
    if (index < 0) return;
    selected_ = index;
    W->Refresh();
    Click.Raise();
}

void cwFileList::RowDoubleClicked(int index) {
    if (index == selected_) DblClick.Raise();
}

void cwFileList::KeyMove(int index) {
    // Moving by key counts as a press, so it raises Click as well.
    RowPressed(index, 0);
}

void cwFileList::PaintRow(DrawingContext& CC, int index, double dx, double dy, double alpha, bool) {
    W->ApplyFontTo(CC, W->IsEffectivelyEnabled() ? -1 : W->InactiveColor());
    CC.DrawTextInBox(4, 0, std::max(0.0, dx - 4), dy, widgets_detail::DisplayText(names_[size_t(index)]),
                     true, 0, 0, true, 0, alpha);
}

} // namespace pv
