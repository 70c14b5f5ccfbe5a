// The command tool bars of the canvas and of the layer list, and the layer settings menu.
#include "design/cvIconDesignView.h"

namespace pv {

void cvIconDesignView::tbarCanvas2_Click(const std::shared_ptr<cwToolBarItem>&) {}
void cvIconDesignView::tbarCanvas2_ArrowClick(const std::shared_ptr<cwToolBarItem>&) {}
void cvIconDesignView::tbarCanvas2_ShowToolTp(const std::shared_ptr<cwToolBarItem>&) {}
void cvIconDesignView::tbarCanvasV_Click(const std::shared_ptr<cwToolBarItem>&) {}
void cvIconDesignView::tbarLayers_Click(const std::shared_ptr<cwToolBarItem>&) {}
void cvIconDesignView::tbarLayers_ArrowClick(const std::shared_ptr<cwToolBarItem>&) {}
bool cvIconDesignView::BuildLayerSettingsMenu() { return false; }

} // namespace pv
