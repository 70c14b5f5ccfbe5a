#include "platform/core/StopFlag.h"

namespace pv {

// Defined here, so that every library of the process shares one type (components cast to it).
std::string StopFlag::TypeName() const { return "StopFlag"; }

} // namespace pv
