// The enabled and checked states of the tool bars and the side panel, and the distance list.
#include "design/cvIconDesignView.h"

namespace pv {

void cvIconDesignView::SetLayersToolbarStates() {}
void cvIconDesignView::SetOverlaysToolbarStates() {}
void cvIconDesignView::SetCanvasToolbarStates() {}
void cvIconDesignView::SetRightPanelEnabledStates() {}
void cvIconDesignView::InitDistanceList() {}

} // namespace pv
