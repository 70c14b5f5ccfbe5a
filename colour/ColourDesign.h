#pragma once
// What the colour tools read of the design: its current layer, the row chosen in the design view's
// layer list, its layers and its base-icon and overlay selections (collections of cSVGItem).
#include <cstdint>
#include <memory>

namespace pv {

class cSVGItem;
class KeyedCollection;

struct ColourDesign {
    std::shared_ptr<cSVGItem> CurrentLayer;          // nullptr: no layer is current
    int32_t LayerListIndex = -1;                     // 0-based position in DesignLayers, -1: none chosen
    std::shared_ptr<KeyedCollection> DesignLayers;   // index 0 on top
    std::shared_ptr<KeyedCollection> BaseIcons;
    std::shared_ptr<KeyedCollection> OverlayIcons;
};

} // namespace pv
