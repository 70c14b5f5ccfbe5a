// The modal tool windows of the effect and layer-property editors.
#include "design/cvIconDesignView.h"

namespace pv {

void cvIconDesignView::ShowToolWindow(const std::string&) {}

} // namespace pv
