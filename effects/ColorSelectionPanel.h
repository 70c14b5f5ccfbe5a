#pragma once
// The colour selection panel as the glow editor uses it: the colour subsystem's panel stands behind
// it, so that the editor does not depend on that subsystem.
#include <cstdint>
#include <memory>

#include "platform/core/Event.h"

namespace pv {

class WidgetOwner;

class ColorSelectionPanel {
  public:
    virtual ~ColorSelectionPanel() = default;
    // The body shown in the tool dialog.
    virtual std::shared_ptr<WidgetOwner> Body() = 0;
    // The colour shown first, which the panel's Cancel gives back.
    virtual void Color(int32_t colour) = 0;
    virtual void ShowEmptyButton(bool show) = 0;
    // Every colour the user picks while the panel is open (-1: none); on Cancel the opening colour.
    Event<int32_t> ColorChanged;
};

} // namespace pv
