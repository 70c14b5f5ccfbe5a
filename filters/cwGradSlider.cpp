/*
 * Maps between positions on the bar and stop offsets from 0 to 1, and turns mouse and key input
 * into edits of the current layer's stops. PressAt picks or adds a stop, DragTo moves it and
 * ReleaseAt ends the gesture; they share currentIndex_ and dragging_. The bar must have been added
 * to its parent before the first press, because its width is 0 until then and offsets are divided
 * by it.
 */
#include "filters/cwGradSlider.h"

#include <algorithm>

#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/FillPattern.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {

namespace {
constexpr int kArrowPart = 14, kArrowUp = 1;
constexpr int kSelectedState = 2, kOtherState = 16;

// The caller makes sure that the index lies within the layer's stops.
double StopValue(const cSVGItem& layer, int32_t index, const char* key) {
    return layer.GradStopsItem(index)->Prop(key).ToDouble();
}
} // namespace

cwGradSlider::cwGradSlider(cDesign& design) : design_(design) {}

cwGradSlider::~cwGradSlider() = default;

void cwGradSlider::CurrentIndex(int32_t value) {
    // Stored before the event, so a listener that asks for CurrentIndex gets the new value. The
    // range is not checked.
    currentIndex_ = value;
    W->Refresh();
    IndexChanged.Raise(value);
}

std::shared_ptr<const cSVGItem> cwGradSlider::Layer() const {
    return design_.CurrentLayer();
}

int32_t cwGradSlider::StopCount() const {
    auto layer = Layer();
    return layer ? layer->GradStops()->Count() : 0;
}

double cwGradSlider::StopX(double offset) const {
    // Painting and hit testing both use this rounded position, so a press is measured against the
    // marker as drawn. With a bar 100 wide, offset 0.125 gives 6 + 12.5 = 18.5, which rounds to
    // 18.
    return RoundHalfEven(barLeft_ + barWidth_ * offset);
}

double cwGradSlider::ClampToBar(double x) const {
    return std::clamp(x, barLeft_, barLeft_ + barWidth_);
}

// The geometry is taken once: later size changes do not move the bar.
void cwGradSlider::W_AddedToHierarchy() {
    barLeft_ = Layout::BarLeft;
    barWidth_ = W->Width() - Layout::BarSpare;
}

void cwGradSlider::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(*W, CC, dx, dy);
    auto layer = Layer();
    auto stops = layer ? layer->GradStops() : nullptr;
    const int32_t n = stops ? stops->Count() : 0;
    // The pattern spans exactly the bar, so offset 0 lies at its left edge and 1 at its right.
    auto pattern = CairoEngine::Instance().NewLinearPattern(barLeft_, 0, barLeft_ + barWidth_, 0);
    for (int32_t i = 0; i < n; ++i)
        pattern->AddColourStop(StopValue(*layer, i, "Offset"), CLng(layer->GradStopsItem(i)->Prop("Color")),
                               StopValue(*layer, i, "Alpha"), 1.0);
    CC.Rectangle(barLeft_, Layout::BarTop, barWidth_, Layout::BarHeight);
    CC.Fill(false, pattern.get());

    CC.SetLineWidth(1);
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(W->BorderColor(), 1.0);
    CC.Stroke();

    auto theme = WidgetEngine::Instance().Theme();
    if (!theme) return;
    for (int32_t i = 0; i < n; ++i) {
        const double x = StopX(StopValue(*layer, i, "Offset"));
        theme->DrawTo(CC, *W, kArrowPart, i == currentIndex_ ? kSelectedState : kOtherState,
                      x - Layout::MarkerHalf, Layout::MarkerTop, Layout::MarkerSize, Layout::MarkerSize, 0,
                      kArrowUp);
    }
}

int32_t cwGradSlider::BarColourAt(double x) const {
    double sx = 0, sy = 0;
    W->CalculateScreenOffsets(sx, sy);
    const double zoom = W->ZoomFactor();
    // Screen pixels are widget units times the zoom, added to the widget's screen position. At
    // zoom 2 with the widget at 300, x = 56 reads column 412, and the row is (6 + 3) * 2 = 18
    // pixels below the widget's top.
    return WidgetEngine::Instance().ScreenPixel(CLng(sx + x * zoom),
                                                CLng(sy + (Layout::BarTop + Layout::ColourDepth) * zoom));
}

void cwGradSlider::PressAt(double X) {
    const double right = barLeft_ + barWidth_;
    // For a bar from 6 to 106, a press at 4.5 counts and is moved to 6, while one at 3 is ignored
    // and leaves the selection as it was.
    if (X < barLeft_ - Layout::PressMargin || X > right + Layout::PressMargin) return;
    const double x = ClampToBar(X);
    currentIndex_ = -1;
    auto layer = Layer();
    const int32_t n = StopCount();
    for (int32_t i = 0; i < n; ++i) {
        const double stopX = StopX(StopValue(*layer, i, "Offset"));
        if (x - Layout::HitDistance <= stopX && stopX <= x + Layout::HitDistance) {
            currentIndex_ = i; // the lower index wins
            break;
        }
    }
    if (currentIndex_ < 0 && n > 0) {
        // Just before the stop that is last in the list: between the two default stops.
        const int32_t colour = BarColourAt(x);
        // With two stops and a bar from 6 to 106, a press at 56 inserts offset 0.5 at index 1 and
        // the last stop moves to 2. n is still the count before the insertion, so n - 1 is the new
        // stop. A layer without stops gets none.
        design_.Edit(design_.CurrentLayer(),
                     [&](cSVGItem& l) { l.GradStopsAdd((x - barLeft_) / barWidth_, colour, 1.0, n - 1); });
        currentIndex_ = n - 1;
    }
    dragging_ = true;
    W->Refresh();
}

void cwGradSlider::DragTo(double X) {
    if (dragging_ && currentIndex_ >= 0 && Layer()) {
        // Clamping keeps the offset within 0 to 1 however far the mouse leaves the bar.
        const double offset = (ClampToBar(X) - barLeft_) / barWidth_;
        design_.Edit(design_.CurrentLayer(),
                     [&](cSVGItem& l) { l.GradStopsSet("Offset", Variant(offset), currentIndex_); });
    }
    W->Refresh();
}

void cwGradSlider::ReleaseAt(double Y) {
    dragging_ = false;
    // At least two stops remain. The markers end at 20 + 8 = 28, so a release has to be clearly
    // below them to remove one.
    if (currentIndex_ >= 0 && StopCount() > 2 && Y > Layout::RemoveBelow) {
        RemoveCurrentStop();
        currentIndex_ = -1;
    }
    // Raised after the removal, so the owner hears -1 for a removed stop, and before DblClick, so
    // it already knows the selection when that arrives.
    IndexChanged.Raise(currentIndex_);
    if (dblClickPending_) {
        dblClickPending_ = false;
        DblClick.Raise(currentIndex_);
    }
    W->Refresh();
}

void cwGradSlider::DeleteKey() {
    if (currentIndex_ < 0 || StopCount() <= 2) return;
    RemoveCurrentStop();
    currentIndex_ = -1;
    IndexChanged.Raise(-1);
    W->Refresh();
}

void cwGradSlider::RemoveCurrentStop() {
    // Callers check the index and the count first, and reset currentIndex_ afterwards.
    design_.Edit(design_.CurrentLayer(), [&](cSVGItem& l) { l.GradStopsRemove(currentIndex_); });
}

void cwGradSlider::W_MouseDown(int, int, double X, double) {
    Trap(Source("W_MouseDown"), [&] { PressAt(X); });
}

void cwGradSlider::W_MouseMove(int, int, double X, double) {
    Trap(Source("W_MouseMove"), [&] { DragTo(X); });
}

void cwGradSlider::W_MouseUp(int, int, double, double Y) {
    ReleaseAt(Y);
}

// The event follows at the next release, after that release's IndexChanged.
void cwGradSlider::W_DblClick() {
    Trap(Source("W_DblClick"), [&] { dblClickPending_ = true; });
}

void cwGradSlider::W_KeyUp(int& KeyCode, int&) {
    Trap(Source("W_KeyUp"), [&] {
        if (KeyCode == vk::Delete) DeleteKey();
    });
}

} // namespace pv
