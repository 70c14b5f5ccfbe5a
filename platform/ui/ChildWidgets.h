#pragma once
// The keyed children of a widget, in z-order (the first is drawn first, the last lies on top).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/WidgetCore.h"

namespace pv {

class ChildWidgets {
public:
    explicit ChildWidgets(WidgetCore* host) : host_(host) {}
    ~ChildWidgets();

    // Adds a widget object under a key (unique unless empty; a used key raises 457) with a rectangle in
    // units of the host's content, raises its AddedToHierarchy and ContainerResize, and returns it.
    // A widget that already has a parent is moved here.
    template <class T>
        requires std::is_base_of_v<WidgetOwner, T>
    std::shared_ptr<T> Add(std::shared_ptr<T> widget, std::string_view key, double left = 0, double top = 0,
                           double width = 0, double height = 0, bool visible = true) {
        AddOwner(widget, key, left, top, width, height, visible);
        return widget;
    }

    int Count() const { return int(items_.size()); }
    bool Exists(std::string_view key) const;
    // By key (without regard to case) or by 1-based index; missing raises 9.
    std::shared_ptr<WidgetOwner> Item(std::string_view key) const;
    std::shared_ptr<WidgetOwner> Item(int index) const;
    WidgetCore& Widget(std::string_view key) const { return Item(key)->Widget(); }
    void Remove(std::string_view key);
    void Remove(int index);
    void RemoveAll();

    // Snapshot in z-order (safe to iterate while handlers change the list).
    std::vector<std::shared_ptr<WidgetOwner>> Items() const { return items_; }

private:
    friend class WidgetCore;
    void AddOwner(const std::shared_ptr<WidgetOwner>& w, std::string_view key, double l, double t, double width,
                  double height, bool visible);
    int IndexOfKey(std::string_view key) const;
    void Detach(size_t i);
    WidgetCore* host_;
    std::vector<std::shared_ptr<WidgetOwner>> items_;
};

} // namespace pv
