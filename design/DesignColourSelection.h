#pragma once
// The colour dialog an editor opens for a colour of its layer (the glow's colour, the clip's line):
// the program's colour selection popup behind the editors' panel interface.
#include <memory>

namespace pv {

class ColorSelectionPanel;

std::shared_ptr<ColorSelectionPanel> NewColourSelectionPanel();

} // namespace pv
