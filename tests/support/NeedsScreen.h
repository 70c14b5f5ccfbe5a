#pragma once
// The one rule for tests that look at the screen: where they cannot run (no X display, an X tool or the
// build's program data missing) they skip themselves, except under CI (CI=true), where the screen and
// everything else is set up and a skip would let a run that looked at nothing pass: there they fail.
//
//   PV_NEEDS_SCREEN(pvtest::ScreenMissing({"xdotool", "import"}));   // in SetUp or the test body
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tests/support/X11Tools.h"

namespace pvtest {

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

// Why the screen cannot be looked at here with these tools, "" when it can.
inline std::string ScreenMissing(std::initializer_list<const char*> tools = {}) {
    if (!std::getenv("DISPLAY")) return "no X display";
    for (const char* tool : tools)
        if (!Have(tool)) return std::string(tool) + " missing";
    return "";
}

} // namespace pvtest

// Skips (fails under CI) with the reason when `why` is not empty; returns from the calling function.
#define PV_NEEDS_SCREEN(why)                                                                          \
    if (const std::string pv_screen_missing_ = (why); pv_screen_missing_.empty()) {                   \
    } else if (::pvtest::UnderCi())                                                                   \
        GTEST_FAIL() << "under CI every test that looks at the screen runs: " << pv_screen_missing_; \
    else                                                                                              \
        GTEST_SKIP() << pv_screen_missing_
