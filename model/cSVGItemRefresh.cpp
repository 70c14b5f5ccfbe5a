#include "model/cSVGItem.h"

namespace pv {

// The regeneration of text, outline and effect layers from their bag is not built yet; until it is,
// a layer keeps its current bytes and only the final colour step runs.
void cSVGItem::SettingsRefresh() {
    if (!suppressColorStep_) ColorItem(*colorItem_);
}

} // namespace pv
