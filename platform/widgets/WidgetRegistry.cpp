/*
 * Makes widgets from class names through one table of factories, and holds two helpers shared by
 * the widgets. The table is created with the built-in classes at its first use; later
 * registrations add to it or replace entries. Lookups go through Lower, so the case of ASCII
 * letters does not matter, and the functions that reach the table take its mutex.
 */
#include "platform/widgets/WidgetRegistry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/io/TextEncoding.h"
#include "platform/ui/FormWindow.h"
#include "platform/widgets/WidgetsInternal.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwDropDown.h"
#include "platform/widgets/cwFileList.h"
#include "platform/widgets/cwFrame.h"
#include "platform/widgets/cwImage.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwMenu.h"
#include "platform/widgets/cwScrollBar.h"
#include "platform/widgets/cwStatusBar.h"
#include "platform/widgets/cwTree.h"

namespace pv {

namespace widgets_detail {
std::string DisplayText(std::string_view s) {
    return IsValidUtf8(s) ? std::string(s) : SanitizeUtf8(s);
}

void ReassertPosition(FormWindow& popup, double x, double y, double w, double h) {
    if (WidgetEngine::IsHeadless()) return;
    // Handling events may close the popup and release its other owners; this reference keeps the
    // object alive so that Loaded can still be asked afterwards.
    auto keep = std::static_pointer_cast<FormWindow>(popup.shared_from_this());
    DoEvents();
    if (keep->Loaded() && (keep->Left() != x || keep->Top() != y)) keep->Move(x, y, w, h);
}
} // namespace widgets_detail

namespace {

std::string Lower(std::string_view s) {
    std::string r(s);
    // std::tolower is undefined for negative values, which a plain char can have for bytes above
    // 127, hence the unsigned char.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return r;
}

struct Registry {
    std::mutex m;
    std::map<std::string, std::pair<std::string, WidgetFactory>> items; // lower-case name -> name, factory
    Registry() {
        // The type appears only in the body and cannot be deduced from the arguments, so the calls
        // below have to name it through operator().
        auto add = [&]<class T>(const char* name) {
            items[Lower(name)] = {name, [] { return std::shared_ptr<WidgetOwner>(std::make_shared<T>()); }};
        };
        add.operator()<cwButton>("cwButton");
        add.operator()<cwLabel>("cwLabel");
        add.operator()<cwImage>("cwImage");
        add.operator()<cwFrame>("cwFrame");
        add.operator()<cwStatusBar>("cwStatusBar");
        add.operator()<cwDropDown>("cwDropDown");
        add.operator()<cwDirList>("cwDirList");
        add.operator()<cwFileList>("cwFileList");
        add.operator()<cwTree>("cwTree");
        add.operator()<cwMenu>("cwMenu");
        add.operator()<cwVScrollBar>("cwVScrollBar");
        add.operator()<cwHScrollBar>("cwHScrollBar");
    }
};

Registry& Reg() {
    // Built on the first call, so a registration made during static initialisation in another
    // source file finds the table ready.
    static Registry r;
    return r;
}

} // namespace

std::shared_ptr<WidgetOwner> New_w(std::string_view className) {
    // The factory is copied under the lock and called after its release. A factory may itself
    // create or register widgets, and the mutex is not recursive, so calling it under the lock
    // could block forever.
    WidgetFactory f;
    {
        auto& r = Reg();
        std::lock_guard lock(r.m);
        auto it = r.items.find(Lower(className));
        if (it != r.items.end()) f = it->second.second;
    }
    if (!f)
        Raise(vberr::CantCreateObject, "ActiveX component can't create object: " + std::string(className));
    auto w = f();
    if (!w)
        Raise(vberr::CantCreateObject, "ActiveX component can't create object: " + std::string(className));
    return w;
}

void RegisterWidgetClass(const std::string& className, WidgetFactory factory) {
    if (className.empty() || !factory) Raise(vberr::InvalidCall, "Invalid widget class");
    auto& r = Reg();
    std::lock_guard lock(r.m);
    // A name that differs only in case replaces the earlier entry, together with the spelling that
    // WidgetClassNames returns.
    r.items[Lower(className)] = {className, std::move(factory)};
}

bool WidgetClassExists(std::string_view className) {
    auto& r = Reg();
    std::lock_guard lock(r.m);
    return r.items.count(Lower(className)) != 0;
}

std::vector<std::string> WidgetClassNames() {
    auto& r = Reg();
    std::lock_guard lock(r.m);
    std::vector<std::string> names;
    // The order is that of the lower-case keys, while the names keep the spelling they were
    // registered with.
    for (auto& [k, v] : r.items)
        names.push_back(v.first);
    return names;
}

} // namespace pv
