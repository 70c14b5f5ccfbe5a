/*
 * Checks that Trap runs a body, turns whatever it throws into one call of the installed error
 * report, and tells by its result whether the body reached its end. The report is a process-wide
 * setting, so the fixture swaps in one that collects calls and puts the former one back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Trap.h"

using namespace pv;

namespace {
// Owns its texts, because the views handed to the report need not stay valid after the call.
struct Reported {
    std::string source;
    int32_t number;
    std::string description;
};

class TrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
            reports_.push_back({std::string(s), n, std::string(d)});
        });
    }
    // The installed report captures this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { SetErrorReport(previous_); }
    std::vector<Reported> reports_;
    ErrorReport previous_;
};
} // namespace

TEST_F(TrapTest, ReportsEachKindOfErrorOnceUnderItsSourceAndEndsTheBody) {
    struct Case {
        void (*raise)();
        int32_t number;
        std::string description;
    };
    const Case cases[] = {
        {[] { Raise(vberr::Subscript); }, vberr::Subscript, "Subscript out of range"},
        {[] { throw std::runtime_error("library says no"); }, vberr::ForeignError, "library says no"},
        {[] { throw std::bad_alloc(); }, vberr::OutOfMemory, "Out of memory"},
        {[] { throw 42; }, vberr::ForeignError, "Unknown error"},
    };
    for (const auto& c : cases) {
        // Starts each case with an empty list, so that the size check below counts its own report
        // only.
        reports_.clear();
        bool after = false;
        EXPECT_FALSE(Trap("cwThing:W_Click", [&] {
            c.raise();
            after = true;
        }));
        EXPECT_FALSE(after);
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_EQ(reports_[0].source, "cwThing:W_Click");
        EXPECT_EQ(reports_[0].number, c.number);
        EXPECT_EQ(reports_[0].description, c.description);
    }
    EXPECT_TRUE(Trap("quiet", [] {}));
}

TEST_F(TrapTest, AReportThatFailsDoesNotEscape) {
    // Takes the place of the fixture's report; TearDown still restores the one saved before the
    // test.
    SetErrorReport([](std::string_view, int32_t, std::string_view) { Raise(vberr::InvalidCall); });
    EXPECT_FALSE(Trap("x", [] { Raise(vberr::Overflow); }));
}
