#pragma once
// A flag that whoever stops a server sets, and that the work it runs (scripts, statements) watches:
// handed to a component as an object, read by the watchers as a shared atomic.
#include <atomic>
#include <memory>

#include "platform/core/DispatchObject.h"

namespace pv {

class StopFlag : public DispatchObject {
public:
    StopFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    std::string TypeName() const override;
    void Stop() { *flag_ = true; }
    bool Stopped() const { return flag_->load(); }
    std::shared_ptr<const std::atomic<bool>> Flag() const { return flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

} // namespace pv
