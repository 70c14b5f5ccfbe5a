#pragma once
// The one rule for tests that look at the screen: where they cannot run (no X display, an X tool or the
// build's program data missing) they skip themselves, except under CI (CI=true), where the screen and
// everything else is set up and a skip would let a run that looked at nothing pass: there they fail.
//
//   PV_NEEDS_SCREEN(pvtest::ScreenMissing({"xdotool", "import"}));   // in SetUp or the test body
#include <initializer_list>
#include <string>

#include "tests/support/Needs.h"
#include "tests/support/X11Tools.h"

namespace pvtest {

// Why the screen cannot be looked at here with these tools, "" when it can.
inline std::string ScreenMissing(std::initializer_list<const char*> tools = {}) {
    if (!std::getenv("DISPLAY")) return "no X display";
    for (const char* tool : tools)
        if (!Have(tool)) return std::string(tool) + " missing";
    return "";
}

} // namespace pvtest

#define PV_NEEDS_SCREEN(why) PV_NEEDS(why)
