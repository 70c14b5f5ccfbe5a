#include "design/DesignStandIns.h"

namespace pv {

cwClipForm::cwClipForm(std::function<std::shared_ptr<cSVGItem>()>, cConfig&) {}
cwOpacity1::cwOpacity1() = default;
cwOpacity::cwOpacity() = default;
cwFillOptions::cwFillOptions() = default;
cwColorSettings::cwColorSettings() = default;

} // namespace pv
