/*
 * Counts the bytes in use with atomics alone, so threads share one budget without a lock; a lease
 * remembers its part and hands it back through Give.
 */
#include "platform/net/MemoryBudget.h"

namespace pv {

namespace {
void RaisePeak(std::atomic<size_t>& peak, size_t now) {
    size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
}
} // namespace

bool MemoryBudget::TryTake(size_t bytes) {
    size_t used = used_.load();
    do {
        // Testing `bytes` first keeps the subtraction from wrapping. With a capacity of 100 and 90
        // used, 10 more fit and 11 do not.
        if (bytes > capacity_ || used > capacity_ - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    RaisePeak(peak_, used + bytes);
    return true;
}

void MemoryBudget::Take(size_t bytes) { RaisePeak(peak_, used_.fetch_add(bytes) + bytes); }

void MemoryBudget::Give(size_t bytes) {
    used_.fetch_sub(bytes);
    given_.fetch_add(bytes);
}

MemoryBudget::Lease& MemoryBudget::Lease::operator=(Lease&& o) noexcept {
    if (this != &o) {
        // What this lease holds must go back to its old budget before the pointer to that budget
        // is replaced.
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

void MemoryBudget::Lease::Take(size_t more) {
    if (!budget_) return;
    budget_->Take(more);
    bytes_ += more;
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
