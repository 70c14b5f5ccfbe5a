#pragma once
// One export item's preview: its picture (nothing until the tile is first painted) and the names of
// the base icon and the overlay it shows.
#include <memory>
#include <string>

namespace pv {

class DrawingSurface;

struct cPreviewItem {
    std::shared_ptr<DrawingSurface> Srf;
    bool IsEmpty = true;
    std::string BasicoName;
    std::string OverlayName;
};

} // namespace pv
