#pragma once
// The items of the design view's tool bars as they are created, in their order.
#include <array>
#include <span>

namespace pv {

class cwToolBar;

struct DesignToolItem {
    const char* Key;
    const char* Image;
    const char* ToolTipKey; // the item's tool tip is this text key's tool tip
    bool Arrow;             // a drop arrow (arrow kind 1)
    bool Enabled;
    bool Checkable;
};

namespace DesignToolBars {
// The element list's bar (tbarOverlays), the layer list's (tbarLayers), the canvas's command bar
// (tbarCanvas2) and its vertical bar of view options (tbarCanvasV).
extern const std::array<DesignToolItem, 5> Elements;
extern const std::array<DesignToolItem, 8> Layers;
extern const std::array<DesignToolItem, 10> Commands;
extern const std::array<DesignToolItem, 3> ViewOptions;

// Adds the items after the bar's last one, each with an empty caption.
void AddItems(cwToolBar& bar, std::span<const DesignToolItem> items);
} // namespace DesignToolBars

} // namespace pv
