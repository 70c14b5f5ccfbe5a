#pragma once
// Steps of a test inside the UI loop of a real window: each step runs its action once and then waits
// for its condition, so that the test waits on what the program shows and never on a fixed time.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"

namespace pvtest {

struct Step {
    std::string what;
    std::function<void()> act;  // none: nothing to do
    std::function<bool()> done; // none: done at once
};

// Runs the steps on a 50 ms timer: each step's action once, then its condition is waited for; at
// the end, or when a condition has not come true within 30 s (its step is named in `failed`),
// `finish` runs once. Keep the returned timer while the steps run.
inline std::shared_ptr<pv::PlatformTimer> StartSteps(std::vector<Step> steps, std::function<void()> finish,
                                                     std::string& failed) {
    using clock = std::chrono::steady_clock;
    struct State {
        std::vector<Step> steps;
        size_t i = 0;
        bool started = false, finished = false;
        clock::time_point since;
    };
    auto st = std::make_shared<State>();
    st->steps = std::move(steps);
    auto timer = pv::PlatformTimer::Create(50, true);
    timer->Timer.Connect([st, finish, &failed] {
        if (st->finished) return;
        auto end = [&] {
            st->finished = true;
            finish();
        };
        if (st->i >= st->steps.size()) return end();
        Step& step = st->steps[st->i];
        if (!st->started) {
            st->started = true;
            st->since = clock::now();
            if (step.act) step.act();
        }
        if (!step.done || step.done()) {
            ++st->i;
            st->started = false;
        } else if (clock::now() - st->since > std::chrono::seconds(30)) {
            failed = step.what;
            end();
        }
    });
    return timer;
}

// Runs the steps while the loop runs and unloads the form at the end; a modal dialog still open then
// must be closed by beforeUnload. Returns the step that did not come true, or "".
inline std::string RunSteps(pv::FormWindow& form, std::vector<Step> steps,
                            std::function<void()> beforeUnload = nullptr) {
    std::string failed;
    auto timer = StartSteps(
        std::move(steps),
        [&] {
            if (beforeUnload) beforeUnload();
            if (form.Loaded()) form.Unload();
        },
        failed);
    pv::RunMessageLoop();
    return failed;
}

} // namespace pvtest
