#pragma once
// The one rule for tests that need something the machine may lack (an X display, a tool, the build's key
// material, a locale): where it is missing they skip themselves, except under CI (CI=true), where
// everything is set up and a skip would let a run that checked nothing pass: there they fail.
//
//   PV_NEEDS(HaveIt() ? "" : "the thing is missing");   // in SetUp or the test body
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace pvtest {

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

} // namespace pvtest

// Skips (fails under CI) with the reason when `why` is not empty; returns from the calling function.
#define PV_NEEDS(why)                                                                                 \
    if (const std::string pv_needs_missing_ = (why); pv_needs_missing_.empty()) {                     \
    } else if (::pvtest::UnderCi())                                                                   \
        GTEST_FAIL() << "under CI everything a test needs is set up: " << pv_needs_missing_;          \
    else                                                                                              \
        GTEST_SKIP() << pv_needs_missing_
