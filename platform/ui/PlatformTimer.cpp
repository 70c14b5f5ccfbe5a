/*
 * Registers a timer with the engine on creation and removes it on destruction; enabling it or
 * changing its interval sets the next due time from the engine's clock.
 */
#include "platform/ui/PlatformTimer.h"

#include "platform/ui/UiEngine.h"

namespace pv {

using ui_detail::Engine;

std::shared_ptr<PlatformTimer> PlatformTimer::Create(int intervalMs, bool enabled, Variant tag) {
    std::shared_ptr<PlatformTimer> t(new PlatformTimer());
    t->interval_ = intervalMs;
    t->tag_ = std::move(tag);
    Engine::Get().AddTimer(t);
    t->Enabled(enabled);
    return t;
}

PlatformTimer::~PlatformTimer() { Engine::Get().RemoveTimer(this); }

void PlatformTimer::Enabled(bool v) {
    enabled_ = v;
    if (v) due_ = Engine::Get().Now() + interval_;
}

void PlatformTimer::Interval(int ms) {
    interval_ = ms;
    // At time 1000, a new interval of 200 makes it due at 1200, however much of the old one had
    // passed.
    if (enabled_) due_ = Engine::Get().Now() + interval_;
}

} // namespace pv
