#pragma once
// A menu tree: entries with a key, caption, image key and enabled state.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DispatchObject.h"

namespace pv {

class MenuItem : public DispatchObject {
public:
    static std::shared_ptr<MenuItem> Create(const std::string& key, const std::string& caption = "",
                                            const std::string& imageKey = "", bool enabled = true);
    std::string TypeName() const override { return "MenuItem"; }

    const std::string& Key() const { return key_; }
    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& v) { caption_ = v; }
    const std::string& ImageKey() const { return imageKey_; }
    void ImageKey(const std::string& v) { imageKey_ = v; }
    bool Enabled() const { return enabled_; }
    void Enabled(bool v) { enabled_ = v; }
    bool Checked() const { return checked_; }
    void Checked(bool v) { checked_ = v; }
    // A caption of "-" makes a separator.
    bool IsSeparator() const { return caption_ == "-"; }
    std::shared_ptr<MenuItem> Parent() const { return parent_.lock(); }

    std::shared_ptr<MenuItem> AddSubItem(const std::string& key, const std::string& caption = "",
                                         const std::string& imageKey = "", bool enabled = true,
                                         bool checked = false);
    int SubItemCount() const { return int(items_.size()); }
    // 1-based index or key (without regard to case); missing raises 9.
    std::shared_ptr<MenuItem> SubItem(int index) const;
    std::shared_ptr<MenuItem> SubItems(std::string_view key) const;
    bool HasSubItem(std::string_view key) const;
    void RemoveSubItem(std::string_view key);
    void ClearSubItems() { items_.clear(); }
    // Keys joined by the separator; a leading key equal to this item's own key is skipped.
    // nullptr when an entry is missing.
    std::shared_ptr<MenuItem> ItemByPath(std::string_view path, std::string_view separator = ">") const;
    // This item's path from the root, keys joined by the separator.
    std::string Path(std::string_view separator = ">") const;

private:
    MenuItem() = default;
    std::string key_, caption_, imageKey_;
    bool enabled_ = true, checked_ = false;
    std::weak_ptr<MenuItem> parent_;
    std::vector<std::shared_ptr<MenuItem>> items_;
};

} // namespace pv
