#include "export/DesignRestore.h"

#include "model/cDesign.h"
#include "model/cSVGItem.h"

namespace pv {

DesignRestore::DesignRestore(cDesign& design)
    : design_(design), baseIconIndex_(design.BaseIconIndex()), overlayIndex_(design.OverlayIndex()),
      designChanged_(design.DesignChanged()) {
    for (int32_t i = 0; i < design.LayerCount(); ++i) {
        auto layer = design.LayerAt(i);
        layers_.push_back({layer, layer->Clone(), layer->Revision(), layer->ClipIOverlayID(), layer->NavLeftEnabled,
                           layer->NavRightEnabled});
    }
}

DesignRestore::~DesignRestore() {
    for (Kept& k : layers_) {
        // Only a layer changed since it was kept is put back: the others keep what was drawn from them.
        if (k.layer->Revision() != k.revision) {
            k.layer->RestoreFrom(*k.saved);
            k.layer->ClipIOverlayID(k.clipIOverlayID);
        }
        k.layer->NavLeftEnabled = k.navLeft;
        k.layer->NavRightEnabled = k.navRight;
    }
    design_.BaseIconIndex(baseIconIndex_);
    design_.OverlayIndex(overlayIndex_);
    design_.DesignChanged(designChanged_);
}

} // namespace pv
