// Saving the design as a template and taking over a loaded one.
#include "design/cvIconDesignView.h"

namespace pv {

void cvIconDesignView::ShowSaveTemplate() {}
void cvIconDesignView::SaveTemplate_Saved(const std::string&, const std::string&) {}
void cvIconDesignView::LoadTemplate_TemplateChanged() {}
void cvIconDesignView::LoadTemplate_Closed() {}

} // namespace pv
