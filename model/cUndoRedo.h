#pragma once
// The bounded list of whole-design states for undo and redo, newest first.
#include <cstdint>
#include <deque>

#include "platform/core/Variant.h"

namespace pv {

class cUndoRedo {
public:
    cUndoRedo() = default;

    void Clear();
    // Drops the states newer than the current one, the oldest beyond Max, and puts State in front.
    void SaveState(Variant State);
    // Drops the states newer than the current one: nothing is left to redo.
    void DropRedoStates();
    // The kept states, newest first.
    const std::deque<Variant>& States() const { return states_; }
    int32_t Max() const { return max_; }
    void Max(int32_t value);
    // The state the design was last stored as or restored from; an empty value when there is none.
    Variant CurrentState() const { return position_ > 0 ? states_[position_ - 1] : Variant(); }
    // The state one step older (undo) or newer (redo); an empty value when there is none.
    Variant PreviousState();
    Variant NextState();
    bool UndoEnabled() const;
    bool RedoEnabled() const;
    int32_t HistoryCount() const { return static_cast<int32_t>(states_.size()); }

private:
    std::deque<Variant> states_; // states_[0] is position 1, the newest
    int32_t position_ = 0;       // 1-based; 0 when empty
    int32_t max_ = 0;
};

} // namespace pv
