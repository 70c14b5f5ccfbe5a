/*
 * Keeps a widget's children in one vector whose order is the z-order, and links each child back to
 * its host by a plain pointer. Adding makes its checks first, so a refused widget stays where it
 * was; then it unlinks the widget from a former parent, links it here and raises its events. Both
 * ways of removing end in Detach, which also clears the engine's references into the removed
 * subtree.
 */
#include "platform/ui/ChildWidgets.h"

#include <algorithm>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/UiEngine.h"

namespace pv {

// Children are shared and may outlive this list, so their plain back pointers are cleared before
// they would dangle.
ChildWidgets::~ChildWidgets() {
    for (auto& o : items_)
        if (o && o->WidgetPtr()) o->Widget().parent_ = nullptr;
}

int ChildWidgets::IndexOfKey(std::string_view key) const {
    // An empty key matches nothing, so several children may go without a key.
    if (key.empty()) return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (EqualsNoCase(items_[i]->Widget().Key(), key)) return int(i);
    return -1;
}

bool ChildWidgets::Exists(std::string_view key) const { return IndexOfKey(key) >= 0; }

std::shared_ptr<WidgetOwner> ChildWidgets::Item(std::string_view key) const {
    int i = IndexOfKey(key);
    if (i < 0) Raise(vberr::Subscript, "No child widget with the key \"" + std::string(key) + "\"");
    return items_[size_t(i)];
}

std::shared_ptr<WidgetOwner> ChildWidgets::Item(int index) const {
    if (index < 1 || index > Count()) Raise(vberr::Subscript);
    return items_[size_t(index - 1)];
}

void ChildWidgets::AddOwner(const std::shared_ptr<WidgetOwner>& w, std::string_view key, double l, double t,
                            double width, double height, bool visible) {
    if (!w || !w->WidgetPtr()) Raise(vberr::ObjectRequired, "Object required");
    WidgetCore& c = w->Widget();
    // A widget cannot contain itself or one of its ancestors.
    for (WidgetCore* a = host_; a; a = a->parent_)
        if (a == &c) Raise(vberr::InvalidCall, "A widget cannot be added below itself");
    if (IndexOfKey(key) >= 0) Raise(vberr::KeyExists, "This key is already associated with an element of this collection");
    // Keeps the widget alive while it leaves its old list and while the event handlers below run,
    // since they may remove it again.
    auto keep = w;
    if (c.parent_) {
        auto& other = c.parent_->children_->items_;
        auto it = std::find(other.begin(), other.end(), keep);
        if (it != other.end()) {
            c.parent_->Refresh();
            other.erase(it);
        }
        c.parent_ = nullptr;
    }
    c.key_ = std::string(key);
    c.visible_ = visible;
    c.left_ = l;
    c.top_ = t;
    // A negative size is stored as 0, so a width of -5 becomes 0.
    c.width_ = std::max(0.0, width);
    c.height_ = std::max(0.0, height);
    c.parent_ = host_;
    items_.push_back(keep);
    c.Refresh();
    ui_detail::FireSimple(c, ui_detail::WidgetEvent::AddedToHierarchy);
    // A handler of the first event may have removed or moved the widget; it then gets no resize
    // for this host.
    if (c.parent_ == host_) ui_detail::FireSimple(c, ui_detail::WidgetEvent::ContainerResize);
}

void ChildWidgets::Detach(size_t i) {
    // The list may hold the last reference, so this copy keeps c valid after the erase.
    auto keep = items_[i];
    WidgetCore& c = keep->Widget();
    if (c.visible_) c.Refresh();
    items_.erase(items_.begin() + long(i));
    // Focus, hover and capture must not point into a removed subtree.
    auto& e = ui_detail::Engine::Get();
    auto inside = [&](const std::shared_ptr<WidgetCore>& p) {
        for (WidgetCore* a = p.get(); a; a = a->parent_)
            if (a == &c) return true;
        return false;
    };
    // The parent link is cleared only at the end, so the root is looked up while the widget still
    // hangs in its tree.
    if (auto r = c.Root()) {
        if (inside(r->focus_.lock())) r->focus_.reset();
    }
    if (inside(e.hover.lock())) e.hover.reset();
    if (inside(e.disabledHover.lock())) e.disabledHover.reset();
    if (inside(e.capture.lock())) e.capture.reset();
    if (inside(e.pressed.lock())) e.pressed.reset();
    if (inside(e.tip.widget.lock())) {
        e.RefreshTipWindows();
        e.tip.widget.reset();
        e.tip.visible = false;
    }
    c.parent_ = nullptr;
}

void ChildWidgets::Remove(std::string_view key) {
    int i = IndexOfKey(key);
    if (i < 0) Raise(vberr::Subscript, "No child widget with the key \"" + std::string(key) + "\"");
    Detach(size_t(i));
}

void ChildWidgets::Remove(int index) {
    if (index < 1 || index > Count()) Raise(vberr::Subscript);
    Detach(size_t(index - 1));
}

void ChildWidgets::RemoveAll() {
    while (!items_.empty()) Detach(items_.size() - 1);
}

} // namespace pv
