/*
 * Defines the default constructor of cwColorSettings, which connects no handlers.
 */
#include "design/DesignStandIns.h"

namespace pv {

cwColorSettings::cwColorSettings() = default;

} // namespace pv
