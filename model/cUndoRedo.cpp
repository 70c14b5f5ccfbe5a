/*
 * Keeps a linear undo history in a deque, newest state at the front, with a 1-based position
 * marking the current one. Undo moves the position towards the back and redo towards the front,
 * and neither removes a state. Saving first discards the states in front of the position.
 */
#include "model/cUndoRedo.h"

namespace pv {

void cUndoRedo::Clear() {
    states_.clear();
    position_ = 0;
}

void cUndoRedo::SaveState(Variant State) {
    for (int32_t i = 1; i < position_ && !states_.empty(); ++i) states_.pop_front();
    while (HistoryCount() > max_ && !states_.empty()) states_.pop_back();
    // Trimming before this push leaves up to max_ + 1 states: with max_ 2, the current one and two
    // undo steps.
    states_.push_front(std::move(State));
    position_ = 1;
}

void cUndoRedo::DropRedoStates() {
    for (int32_t i = 1; i < position_ && !states_.empty(); ++i) states_.pop_front();
    if (position_ > 1) position_ = 1;
}

void cUndoRedo::Max(int32_t value) {
    max_ = value;
    // Widened so that the largest Max does not overflow.
    while (int64_t(HistoryCount()) > int64_t(value) + 1 && !states_.empty()) states_.pop_back();
    if (position_ > value) position_ = value < 0 ? 0 : value;
}

Variant cUndoRedo::PreviousState() {
    if (!states_.empty() && position_ < HistoryCount()) {
        ++position_;
        return states_[position_ - 1];
    }
    return Variant();
}

Variant cUndoRedo::NextState() {
    if (!states_.empty() && position_ > 1) {
        --position_;
        return states_[position_ - 1];
    }
    return Variant();
}

bool cUndoRedo::UndoEnabled() const { return position_ < HistoryCount() && HistoryCount() > 1; }
bool cUndoRedo::RedoEnabled() const { return position_ > 1; }

} // namespace pv
