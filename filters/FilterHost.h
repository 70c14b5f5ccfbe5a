#pragma once
// What the colour-filter tools use of the shell and the design view, besides the colour tools'
// services and the design itself (cDesign, passed beside it): the layer list's row, the settings, the
// canvas and the shape library. The design view gives its implementation to the panel; tests give
// doubles.
#include <cstdint>
#include <memory>
#include <string_view>

#include "colour/ColourHost.h"

namespace pv {

class cConfig;
class cSVGItem;

class FilterHost : public ColourHost {
  public:
    // The design view's layer-list row: a position in DesignLayers, -1 without a row.
    virtual int32_t LayerListIndex() = 0;
    // The settings object; a writer saves it right after a change.
    virtual cConfig& Config() = 0;
    // Redraws the design canvas, the live preview of the dialogs.
    virtual void RefreshCanvas() = 0;
    // The first layer of the shape library with that friendly name; nullptr when there is none.
    virtual std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view friendlyName) = 0;
};

} // namespace pv
