#pragma once
// The number of the VbError a call raises, 0 when it raises none.
#include "platform/core/VbError.h"

namespace pvtest {

inline int ErrorOf(auto&& fn) {
    try {
        fn();
    } catch (const pv::VbError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace pvtest
