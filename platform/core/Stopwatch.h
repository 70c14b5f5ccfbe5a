#pragma once
// A high-resolution stopwatch (monotonic clock) and its elapsed-time text.
#include <chrono>
#include <string>

namespace pv {

class Stopwatch {
  public:
    Stopwatch() : start_(Clock::now()) {}
    void Restart() { start_ = Clock::now(); }
    double ElapsedMs() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    }
    // "12.35msec": milliseconds with two decimals and a point.
    std::string Text() const { return FormatElapsed(ElapsedMs()); }

    static std::string FormatElapsed(double milliseconds);

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
};

// The platform stopwatch of the calling thread: restart = true starts it again (the text then
// reads the time up to the restart). One stopwatch per thread, so that requests served on
// different threads do not time each other.
std::string StopwatchText(bool restart = false);

} // namespace pv
