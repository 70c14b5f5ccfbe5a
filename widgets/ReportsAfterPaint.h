#pragma once
// Errors that a list meets while it paints its rows, told once the paint is over: the window is shown whole
// behind the report (a report shown from inside the paint held the window as it was before), and the rows
// after the one that failed are painted.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/VbError.h"

namespace pv {

class PlatformTimer;

class ReportsAfterPaint {
public:
    explicit ReportsAfterPaint(std::string source);
    ~ReportsAfterPaint();
    ReportsAfterPaint(const ReportsAfterPaint&) = delete;
    ReportsAfterPaint& operator=(const ReportsAfterPaint&) = delete;

    // Runs the step; what it raises is told after the paint. True when it ran to its end.
    template <class F>
    bool Guard(F&& step) {
        try {
            step();
            return true;
        } catch (const VbError& e) {
            Add(e);
            return false;
        }
    }
    void Add(const VbError& e);
    // Tells what waits, under the source (the loop's timer calls it once the paint is over).
    void Tell();

private:
    std::string source_;
    std::vector<VbError> waiting_;
    std::shared_ptr<PlatformTimer> timer_;
    ScopedConnection tick_;
};

} // namespace pv
