// The design-element library: the style and theme tree, the element list and its tool bar, element
// drags onto the layer list.
#include "design/cvIconDesignView.h"

namespace pv {

void cvIconDesignView::tbarOverlays_Click(const std::shared_ptr<cwToolBarItem>&) {}
void cvIconDesignView::treeOverlays_Click() {}
void cvIconDesignView::treeOverlays_OwnerDrawItem(int, DrawingContext&, double, double, double) {}
void cvIconDesignView::vlstOverlays_Click() {}
void cvIconDesignView::vlstOverlays_DblClick() {}
void cvIconDesignView::vlstOverlays_OwnerDrawItem(int, DrawingContext&, double, double, double) {}
void cvIconDesignView::vlstOverlays_MouseUpClick() {}
void cvIconDesignView::vlstOverlaysMouseMoveFromBubble(float, float) {}
void cvIconDesignView::LoadOverlaysOfNode(DataSource&, int32_t) {}
std::shared_ptr<cSVGItem> cvIconDesignView::GetOverlayItem(int32_t) { return nullptr; }
void cvIconDesignView::RemoveOverlayItem(int32_t) {}
void cvIconDesignView::ToggleFavorite() {}
void cvIconDesignView::DeleteDesignElement() {}
void cvIconDesignView::ReplaceLayerImage() {}
void cvIconDesignView::Init_TreeAndVlstOverlays() {}

} // namespace pv
