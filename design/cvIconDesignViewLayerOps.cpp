// Copying, pasting and duplicating layers and colour settings, and keeping linked layers in step.
#include "design/cvIconDesignView.h"

namespace pv {

void cvIconDesignView::InsertLayer() {}
void cvIconDesignView::CollectClipCandidates(int32_t) {}
void cvIconDesignView::DuplicateLayer() {}
void cvIconDesignView::PasteColorSettings() {}
bool cvIconDesignView::IsSelectableOverlayLayer() { return false; }
void cvIconDesignView::SetEffectsMenuStates() {}
void cvIconDesignView::UpdateSymbolOfEffect() {}
void cvIconDesignView::UpdateClipWithIcon(bool&) {}
void cvIconDesignView::UpdateShadow() {}

} // namespace pv
