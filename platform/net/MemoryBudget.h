#pragma once
// A bound on the memory that requests of a server hold together: request bodies, decompressed
// requests. A request takes its share before it allocates and gives it back when it is done, so that
// many large requests at once are refused instead of exhausting the machine.
#include <atomic>
#include <cstddef>
#include <memory>

namespace pv {

class MemoryBudget : public std::enable_shared_from_this<MemoryBudget> {
public:
    explicit MemoryBudget(size_t capacity) : capacity_(capacity) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // A share of the budget, given back when the lease goes.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& o) noexcept : budget_(std::move(o.budget_)), bytes_(o.bytes_) { o.bytes_ = 0; }
        Lease& operator=(Lease&& o) noexcept;
        ~Lease() { Release(); }
        // Takes `more` bytes in addition; false (and nothing taken) when the budget has no room.
        bool Grow(size_t more);
        // Takes `more` bytes whether or not the budget has room: for memory that exists already and is
        // counted by another lease until a moment later, so that it is never uncounted in between.
        void Take(size_t more);
        // Gives `less` of its bytes back (at most all of them).
        void Shrink(size_t less);
        void Release();
        size_t Bytes() const { return bytes_; }

    private:
        friend class MemoryBudget;
        std::shared_ptr<MemoryBudget> budget_;
        size_t bytes_ = 0;
    };

    // An empty lease bound to this budget (the budget must be held by a shared_ptr).
    Lease NewLease() {
        Lease l;
        l.budget_ = shared_from_this();
        return l;
    }
    bool TryTake(size_t bytes);
    void Take(size_t bytes); // beyond the capacity if need be
    void Give(size_t bytes);

    size_t Capacity() const { return capacity_; }
    size_t InUse() const { return used_.load(); }
    size_t Peak() const { return peak_.load(); } // the most ever in use at once
    size_t GivenBack() const { return given_.load(); } // all that was ever given back

private:
    const size_t capacity_;
    std::atomic<size_t> used_{0};
    std::atomic<size_t> peak_{0};
    std::atomic<size_t> given_{0};
};

} // namespace pv
