#pragma once
// Internal helpers shared by the ready-made widgets.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {
class FormWindow;
}

namespace pv::widgets_detail {

inline cTheme& Theme() {
    return *WidgetEngine::Instance().Theme();
}
// Text safe to lay out (names from the file system may hold invalid UTF-8).
std::string DisplayText(std::string_view s);
// A window system may place a window anew when it is first shown: after the events of the showing,
// the popup goes back to where it belongs.
void ReassertPosition(FormWindow& popup, double x, double y, double w, double h);
inline int32_t Or(int32_t c, int32_t fallback) {
    return c == -1 ? fallback : c;
}

} // namespace pv::widgets_detail
