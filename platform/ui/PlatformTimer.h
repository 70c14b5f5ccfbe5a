#pragma once
// A timer of the UI loop: it ticks only while the loop (or DoEvents) runs, never inside another
// handler. Dropping the last reference stops it.
#include <cstdint>
#include <memory>

#include "platform/core/DispatchObject.h"
#include "platform/core/Event.h"

namespace pv {

class PlatformTimer : public DispatchObject {
public:
    static std::shared_ptr<PlatformTimer> Create(int intervalMs = 0, bool enabled = false, Variant tag = {});
    ~PlatformTimer() override;
    std::string TypeName() const override { return "PlatformTimer"; }

    bool Enabled() const { return enabled_; }
    void Enabled(bool v); // setting it (again) restarts the interval
    int Interval() const { return interval_; }
    void Interval(int ms); // an interval of 0 or less never ticks
    const Variant& Tag() const { return tag_; }
    void Tag(Variant v) { tag_ = std::move(v); }

    Event<> Timer;

private:
    PlatformTimer() = default;
    friend struct TimerAccess;
    bool enabled_ = false;
    int interval_ = 0;
    Variant tag_;
    int64_t due_ = 0;
    bool firing_ = false;
};

} // namespace pv
