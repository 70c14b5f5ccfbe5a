/*
 * Formats elapsed milliseconds and keeps one watch per thread, created at that thread's first
 * call, which therefore reads close to zero.
 */
#include "platform/core/Stopwatch.h"

#include "platform/core/VbRules.h"

namespace pv {

std::string Stopwatch::FormatElapsed(double milliseconds) {
    return FormatFixed(milliseconds, 2) + "msec";
}

std::string StopwatchText(bool restart) {
    thread_local Stopwatch watch;
    std::string text = watch.Text();
    if (restart) watch.Restart();
    return text;
}

} // namespace pv
