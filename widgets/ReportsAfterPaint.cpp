#include "widgets/ReportsAfterPaint.h"

#include "platform/core/Trap.h"
#include "platform/ui/PlatformTimer.h"

namespace pv {

namespace {
// The loop ticks timers only between handlers and paints.
constexpr int kAfterThePaintMs = 1;
} // namespace

ReportsAfterPaint::ReportsAfterPaint(std::string source) : source_(std::move(source)) {}

ReportsAfterPaint::~ReportsAfterPaint() = default;

void ReportsAfterPaint::Add(const VbError& e) {
    waiting_.push_back(e);
    if (timer_) return;
    timer_ = PlatformTimer::Create(kAfterThePaintMs, true);
    tick_ = timer_->Timer.Connect([this] { Tell(); });
}

void ReportsAfterPaint::Tell() {
    // Once: the timer goes first, and a report's own repaints may add errors for the next tick.
    tick_ = {};
    timer_.reset();
    std::vector<VbError> told;
    told.swap(waiting_);
    for (const VbError& e : told) ReportError(source_, e.Number(), e.Description());
}

} // namespace pv
