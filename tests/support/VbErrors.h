#pragma once
// What VbError a call raises.
#include <gtest/gtest.h>

#include "platform/core/VbError.h"

namespace pvtest {

// The number of the VbError a call raises, 0 when it raises none.
inline int ErrorOf(auto&& fn) {
    try {
        fn();
    } catch (const pv::VbError& e) {
        return e.Number();
    }
    return 0;
}

// The VbError a call raises; a test failure when it raises none.
template <class Fn> pv::VbError CatchVb(Fn&& fn) {
    try {
        fn();
    } catch (const pv::VbError& e) {
        return e;
    }
    ADD_FAILURE() << "no VbError raised";
    return pv::VbError(0, "");
}

} // namespace pvtest
