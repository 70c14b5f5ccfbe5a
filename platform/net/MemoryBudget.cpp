#include "platform/net/MemoryBudget.h"

namespace pv {

bool MemoryBudget::TryTake(size_t bytes) {
    size_t used = used_.load();
    do {
        if (bytes > capacity_ || used > capacity_ - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    size_t now = used + bytes, peak = peak_.load();
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {}
    return true;
}

void MemoryBudget::Give(size_t bytes) {
    used_.fetch_sub(bytes);
    given_.fetch_add(bytes);
}

MemoryBudget::Lease& MemoryBudget::Lease::operator=(Lease&& o) noexcept {
    if (this != &o) {
        Release();
        budget_ = std::move(o.budget_);
        bytes_ = o.bytes_;
        o.bytes_ = 0;
    }
    return *this;
}

bool MemoryBudget::Lease::Grow(size_t more) {
    if (!budget_ || !budget_->TryTake(more)) return false;
    bytes_ += more;
    return true;
}

void MemoryBudget::Lease::Shrink(size_t less) {
    less = less < bytes_ ? less : bytes_;
    if (budget_ && less) budget_->Give(less);
    bytes_ -= less;
}

void MemoryBudget::Lease::Release() {
    if (budget_ && bytes_) budget_->Give(bytes_);
    bytes_ = 0;
}

} // namespace pv
