#pragma once
// Counts the presses of one button at one place that make a double (triple, ...) click, from the time
// each press happened rather than the time the program read it: a program busy between the two presses
// of a double click still sees a double click.
#include <cstdint>
#include <cstdlib>

namespace pv::ui {

class ClickCounter {
public:
    static constexpr uint32_t kDoubleClickMs = 500;
    static constexpr int kRadius = 32;

    // A press of `button` at (x, y) at `timeMs` (a millisecond clock that may wrap): the count of the
    // clicks it makes, 1 for a single click.
    int Press(int button, uint32_t timeMs, int x, int y) {
        const bool again = count_ > 0 && button == button_ && uint32_t(timeMs - timeMs_) <= kDoubleClickMs &&
                           std::abs(x - x_) <= kRadius && std::abs(y - y_) <= kRadius;
        count_ = again ? (count_ < 255 ? count_ + 1 : count_) : 1;
        button_ = button;
        timeMs_ = timeMs;
        x_ = x;
        y_ = y;
        return count_;
    }
    // The count of the last press, which its release carries too.
    int Last() const { return count_ > 0 ? count_ : 1; }

private:
    int count_ = 0, button_ = 0, x_ = 0, y_ = 0;
    uint32_t timeMs_ = 0;
};

} // namespace pv::ui
