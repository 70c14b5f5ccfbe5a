#pragma once
// A typed multicast event: owners connect handlers, the object raises it synchronously.
//   Event<int, bool&> Changed;                       // a by-reference argument: handlers may set it
//   auto c = Changed.Connect([](int v, bool& cancel) { cancel = v < 0; });
//   bool cancel = false; Changed.Raise(5, cancel);   // handlers run now, in connection order
//   c.Disconnect();  (or Changed.Disconnect(c))
// Handlers may connect and disconnect (themselves or others) while the event is being raised: a
// handler disconnected during a raise is not called any more, one connected during a raise is
// called from the next raise on. An exception from a handler ends the raise and reaches the raiser.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pv {

namespace detail {
struct EventStateBase {
    virtual ~EventStateBase() = default;
    virtual void Disconnect(uint64_t id) = 0;
};
} // namespace detail

// A handle to one connection. Copyable; Disconnect is harmless when the event is gone or the
// connection was already ended.
class EventConnection {
  public:
    EventConnection() = default;
    EventConnection(std::weak_ptr<detail::EventStateBase> state, uint64_t id)
        : state_(std::move(state)), id_(id) {}
    void Disconnect() {
        if (auto s = state_.lock()) s->Disconnect(id_);
        state_.reset();
    }
    uint64_t Id() const noexcept { return id_; }
    bool IsOf(const detail::EventStateBase* state) const {
        auto s = state_.lock();
        return s && s.get() == state;
    }
    explicit operator bool() const noexcept { return id_ != 0 && !state_.expired(); }

  private:
    std::weak_ptr<detail::EventStateBase> state_;
    uint64_t id_ = 0;
};

// Ends its connection when it goes out of scope (for handlers whose target dies before the event).
class ScopedConnection {
  public:
    ScopedConnection() = default;
    ScopedConnection(EventConnection c) : c_(std::move(c)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : c_(std::exchange(o.c_, {})) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.Disconnect();
            c_ = std::exchange(o.c_, {});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { c_.Disconnect(); }
    void Disconnect() { c_.Disconnect(); }

  private:
    EventConnection c_;
};

template <class... Args> class Event {
  public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // A moved-from event has no handlers and gets a new state when connected to again.
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    EventConnection Connect(Handler handler) {
        if (!state_) state_ = std::make_shared<State>();
        auto slot = std::make_shared<Slot>();
        slot->id = ++state_->nextId;
        slot->fn = std::move(handler);
        state_->slots.push_back(slot);
        return EventConnection(std::weak_ptr<detail::EventStateBase>(state_), slot->id);
    }
    // Ends a connection of this event; a connection of another event is left alone.
    void Disconnect(const EventConnection& c) {
        if (state_ && c.IsOf(state_.get())) state_->Disconnect(c.Id());
    }
    void DisconnectAll() {
        if (!state_) return;
        for (auto& s : state_->slots)
            s->connected = false;
        state_->Compact();
    }
    size_t HandlerCount() const {
        size_t n = 0;
        if (!state_) return 0;
        for (auto& s : state_->slots)
            n += s->connected ? 1 : 0;
        return n;
    }

    // Calls every handler connected before this call, in connection order.
    void Raise(Args... args) const {
        // The state outlives the raise even when a handler destroys the owner of the event.
        std::shared_ptr<State> st = state_;
        if (!st) return;
        size_t count = st->slots.size();
        ++st->raising;
        struct Guard {
            State* s;
            ~Guard() {
                if (--s->raising == 0) s->Compact();
            }
        } guard{st.get()};
        for (size_t i = 0; i < count && i < st->slots.size(); ++i) {
            std::shared_ptr<Slot> slot = st->slots[i];
            if (slot->connected) slot->fn(args...);
        }
    }
    void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

  private:
    struct Slot {
        uint64_t id = 0;
        bool connected = true;
        Handler fn;
    };
    struct State : detail::EventStateBase {
        std::vector<std::shared_ptr<Slot>> slots;
        uint64_t nextId = 0;
        int raising = 0;
        void Disconnect(uint64_t id) override {
            for (auto& s : slots)
                if (s->id == id) s->connected = false;
            Compact();
        }
        // Slots are removed only outside a raise, so the positions a raise walks stay valid.
        void Compact() {
            if (raising) return;
            std::erase_if(slots, [](const std::shared_ptr<Slot>& s) { return !s->connected; });
        }
    };
    std::shared_ptr<State> state_;
};

} // namespace pv
