/*
 * Builds a tree of menu entries and finds them by position, key or path. A parent owns its
 * children through shared pointers while a child refers back weakly, so the tree has no ownership
 * cycle. AddSubItem sets both links, ItemByPath follows them downwards and Path upwards. Keys
 * compare without regard to case.
 */
#include "platform/ui/MenuItem.h"

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

namespace pv {

std::shared_ptr<MenuItem> MenuItem::Create(const std::string& key, const std::string& caption,
                                           const std::string& imageKey, bool enabled) {
    std::shared_ptr<MenuItem> m(new MenuItem());
    m->key_ = key;
    m->caption_ = caption;
    m->imageKey_ = imageKey;
    m->enabled_ = enabled;
    return m;
}

std::shared_ptr<MenuItem> MenuItem::AddSubItem(const std::string& key, const std::string& caption,
                                               const std::string& imageKey, bool enabled, bool checked) {
    // Empty keys skip the duplicate check, so several separators without a key fit in one menu.
    if (!key.empty() && HasSubItem(key))
        Raise(vberr::KeyExists, "This key is already associated with an element of this collection");
    auto m = Create(key, caption, imageKey, enabled);
    m->checked_ = checked;
    m->parent_ = std::static_pointer_cast<MenuItem>(shared_from_this());
    items_.push_back(m);
    return m;
}

std::shared_ptr<MenuItem> MenuItem::SubItem(int index) const {
    if (index < 1 || index > SubItemCount()) Raise(vberr::Subscript);
    return items_[size_t(index - 1)];
}

std::shared_ptr<MenuItem> MenuItem::SubItems(std::string_view key) const {
    for (auto& m : items_)
        if (EqualsNoCase(m->key_, key)) return m;
    Raise(vberr::Subscript, "No menu entry with the key \"" + std::string(key) + "\"");
}

bool MenuItem::HasSubItem(std::string_view key) const {
    for (auto& m : items_)
        if (EqualsNoCase(m->key_, key)) return true;
    return false;
}

// The parent link is cleared before the erase, which may destroy the entry; one still held
// elsewhere then acts as a root, and its Path starts at its own key.
void MenuItem::RemoveSubItem(std::string_view key) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (EqualsNoCase((*it)->key_, key)) {
            (*it)->parent_.reset();
            items_.erase(it);
            return;
        }
    Raise(vberr::Subscript);
}

std::shared_ptr<MenuItem> MenuItem::ItemByPath(std::string_view path, std::string_view sep) const {
    std::vector<std::string_view> parts;
    if (sep.empty()) parts.push_back(path);
    else {
        size_t start = 0;
        while (true) {
            size_t p = path.find(sep, start);
            // Adjacent or trailing separators give empty parts: "a>>b" becomes "a", "" and "b",
            // and the empty part has to match an entry with an empty key.
            parts.push_back(path.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
            if (p == std::string_view::npos) break;
            start = p + sep.size();
        }
    }
    size_t i = 0;
    auto self = std::static_pointer_cast<const MenuItem>(shared_from_this());
    // From an item "file", both "file>open" and "open" reach the child "open", and "file" alone
    // returns the item itself; a child also called "file" needs "file>file".
    if (!parts.empty() && EqualsNoCase(parts[0], key_)) ++i;
    std::shared_ptr<const MenuItem> cur = self;
    for (; i < parts.size(); ++i) {
        std::shared_ptr<const MenuItem> next;
        for (auto& m : cur->items_)
            if (EqualsNoCase(m->key_, parts[i])) {
                next = m;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return std::const_pointer_cast<MenuItem>(cur);
}

std::string MenuItem::Path(std::string_view sep) const {
    std::string p = key_;
    // Climbs until a parent link is empty or expired, putting each key in front.
    for (auto par = parent_.lock(); par; par = par->parent_.lock()) p = par->key_ + std::string(sep) + p;
    return p;
}

} // namespace pv
