// The canvas's events: selecting and moving layers, the canvas colour, and the mini preview that
// follows every canvas paint.
#include "design/cvIconDesignView.h"

#include "design/cwPreview.h"
#include "platform/core/Trap.h"
#include "platform/ui/PlatformTimer.h"

namespace pv {

namespace {
constexpr int PreviewDelay = 10;
} // namespace

void cvIconDesignView::Canvas_MouseDown(int, int, float, float, int32_t, int32_t) {}
void cvIconDesignView::Canvas_MouseMove(int, int, float, float) {}
void cvIconDesignView::Canvas_MouseUp(int, int, float, float) {}
void cvIconDesignView::Canvas_KeyDown(int, int) {}
void cvIconDesignView::Canvas_KeyUp(int, int) {}
void cvIconDesignView::CanvasColor_ColorChanged(int32_t) {}

void cvIconDesignView::Canvas_Refresh() {
    // A burst of canvas paints gives one preview redraw, after the last of them; the timer replaced
    // here never fires.
    if (!Preview->Widget().Visible()) return;
    tmrDecouple = PlatformTimer::Create(PreviewDelay, true);
    tmrDecouple->Timer.Connect([this] { tmrDecouple_Timer(); }); // ends with the timer
}

void cvIconDesignView::tmrDecouple_Timer() {
    Trap("cvIconDesignView:tmrDecouple_Timer", [&] {
        Preview->Widget().Refresh();
        tmrDecouple.reset();
    });
}

} // namespace pv
