#pragma once
// The ready-made widgets by class name: New_w("cwButton") and the like.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

using WidgetFactory = std::function<std::shared_ptr<WidgetOwner>()>;

// A new widget object of the class (name without regard to case); an unknown name raises 429.
std::shared_ptr<WidgetOwner> New_w(std::string_view className);

// The same, typed: raises 13 when the class is not a T.
template <class T>
requires std::is_base_of_v<WidgetOwner, T> std::shared_ptr<T> New_w(std::string_view className) {
    auto w = std::dynamic_pointer_cast<T>(New_w(className));
    if (!w) Raise(vberr::TypeMismatch, "Type mismatch");
    return w;
}

// Adds or replaces a class; the built-in classes are there from the start.
void RegisterWidgetClass(const std::string& className, WidgetFactory factory);
bool WidgetClassExists(std::string_view className);
std::vector<std::string> WidgetClassNames();

} // namespace pv
