/*
 * Runs a dial with a draggable handle that has two modes: by default the handle snaps to a ring of
 * step points and yields an angle, while in radial mode it moves freely and yields a position as
 * fractions of the size. Drags, presses, wheel turns and the setters meet in Pt1W_Moving, which
 * reads the handle's position, raises the event of the current mode and puts the handle where it
 * belongs. PutHandle does the placing and marks it with placing_, so that the dial's own moves are
 * not taken for drags.
 */
#include "effects/cwAngle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwImage.h"
#include "platform/widgets/cwLabel.h"

namespace pv {

namespace {
constexpr double kHandleSize = 18; // the handle image, a square
constexpr double kHandleHalf = kHandleSize / 2;
constexpr double kHandleRadius = 6;
constexpr int kAccentColour = 4; // theme colour of the handle
constexpr double kLabelWidth = 40, kLabelHeight = 20; // at least; wider where the font needs it
// Room beside the widest reading, in parts of the font size: the text is measured at one scale and
// drawn at the user's, where hinting may widen it a little.
constexpr double kLabelSpare = 0.5;
constexpr double kLabelFontSize = 8;
constexpr int kLabelCentred = 2;
constexpr int32_t kFrameGrey = 8947848; // red, green and blue 136
constexpr double kDotRadius = 3;
constexpr int32_t kInitialGradSteps = 45;
constexpr double kNoDistance = 1e50;
const std::string kDegree = "\xC2\xB0"; // "°"

constexpr double kFullTurn = 2 * std::numbers::pi;
} // namespace

cwAngle::cwAngle() {
    auto& kids = W->Widgets();
    lblAngle_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblAngle", 0, 0, kLabelWidth, kLabelHeight);
    lblAngle_->Widget().FontSize(kLabelFontSize);
    lblAngle_->Alignment(kLabelCentred);
    lblAngle_->Caption("0" + kDegree);
    FitLabel();

    pt1_ = kids.Add(New_w<cwImage>("cwImage"), "Pt1", 0, 0, kHandleSize, kHandleSize);
    pt1_->Moveable(true);
    auto img = CairoEngine::Instance().NewSurface(int(kHandleSize), int(kHandleSize));
    {
        auto cc = img->NewContext();
        cc->Arc(kHandleHalf, kHandleHalf, kHandleRadius, 0, kFullTurn);
        cc->SetSourceColour(WidgetEngine::Instance().Theme()->GetThemeColor(kAccentColour), 1.0);
        cc->Fill();
    }
    pt1_->Surface(img);

    // Comes last because it centres the label, which must exist and have its fitted size by then.
    GradSteps(kInitialGradSteps);
}

cwAngle::~cwAngle() = default;

// Rebuilds the ring from the widget's size at this moment; the handle and the angle stay as they
// are until the next move.
void cwAngle::GradSteps(int32_t value) {
    if (value <= 0) Raise(vberr::InvalidCall, "GradSteps must be a positive number of degrees");
    gradSteps_ = value;
    const double w = W->InnerWidth(), h = W->InnerHeight();
    // Half a handle is taken off so that the handle stays within the width at the outermost
    // points.
    const double cx = w / 2, cy = h / 2, r = w / 2 - kHandleHalf;
    // 45 degrees gives 7 + 1 = 8 points, from 0 to 315. A step that does not divide the circle is
    // rounded: 50 gives 6.2, so 6 + 1 = 7 points, from 0 to 300.
    const auto n = static_cast<int64_t>(RoundHalfEven(360.0 / value - 1)) + 1;
    points_.clear();
    for (int64_t i = 0; i < n; ++i) {
        const double a = double(i) * value * std::numbers::pi / 180;
        // Sine for x and minus cosine for y put 0 degrees at the top and let angles grow
        // clockwise, as y points down.
        points_.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
    }
    auto& lbl = lblAngle_->Widget();
    lbl.Move(cx - lbl.Width() / 2, cy - lbl.Height() / 2, lbl.Width(), lbl.Height());
}

void cwAngle::Radial(bool value) {
    radial_ = value;
    lblAngle_->Widget().Visible(!value);
    // Runs the new mode's rule on the handle where it stands, so switching back to angles snaps it
    // to the nearest step and raises AngleChanged.
    Pt1W_Moving();
    W->Refresh();
}

void cwAngle::Angle(int32_t value) {
    angle_ = value;
    WriteLabel();
    if (!points_.empty()) {
        // Angles beyond the ring (foreign templates, 355 on a 15-degree dial) wrap around it.
        const auto n = static_cast<int64_t>(points_.size());
        auto i = static_cast<int64_t>(RoundHalfEven(double(value) / gradSteps_));
        // The remainder of a negative number is negative in C++, hence the second addition. On a
        // 15-degree dial, 355 gives 24, which wraps to 0, and -30 gives -2, which wraps to 22 (330
        // degrees).
        i = ((i % n) + n) % n;
        stepIndex_ = int32_t(i);
        const StepPoint p = points_[size_t(i)];
        // When the handle moves, Pt1W_Moving replaces the given angle with that of the step and
        // raises the event. If it already stands there, no event follows and angle_ keeps the
        // value as given.
        if (PutHandle(p.x, p.y)) Pt1W_Moving();
    }
    W->Refresh();
}

int32_t cwAngle::FontSize() const {
    return CLng(lblAngle_->Widget().FontSize());
}

void cwAngle::FontSize(int32_t value) {
    lblAngle_->Widget().FontSize(value);
    FitLabel();
}

// Resizes the label around its present centre, so a font change leaves it in the middle of the
// dial. At font size 16 the spare room is 8, so a widest reading of 37.2 gives a width of 46.
void cwAngle::FitLabel() {
    WidgetCore& lbl = lblAngle_->Widget();
    DrawingContext& cc = lbl.MeasureContext();
    cc.Save();
    lbl.ApplyFontTo(cc);
    // The widest reading: three digits (the angles go to 359; digits may differ in width) and "°".
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, cc.TextWidth(std::string(3, digit) + kDegree));
    const double high = cc.FontHeight();
    cc.Restore();
    const double spare = kLabelSpare * lbl.FontSize();
    const double w = std::max(kLabelWidth, std::ceil(widest + spare));
    const double h = std::max(kLabelHeight, std::ceil(high + spare / 2));
    const double cx = lbl.Left() + lbl.Width() / 2, cy = lbl.Top() + lbl.Height() / 2;
    lbl.Move(cx - w / 2, cy - h / 2, w, h);
}

void cwAngle::SetRadPos(double cx, double cy) {
    // Takes fractions of the size, 0.5 and 0.5 being the middle. Values outside 0 to 1 are brought
    // back by Pt1W_Moving in radial mode.
    if (PutHandle(W->InnerWidth() * cx, W->InnerHeight() * cy)) Pt1W_Moving();
    W->Refresh();
}

cwAngle::StepPoint cwAngle::HandleCentre() const {
    auto& h = pt1_->Widget();
    return {h.Left() + kHandleHalf, h.Top() + kHandleHalf};
}

// An empty ring also gives 0, so callers check the index against the number of points before using
// it.
int32_t cwAngle::GetNearestStepIndex(double x, double y) const {
    int32_t best = 0;
    double bestDistance = kNoDistance;
    for (size_t i = 0; i < points_.size(); ++i) {
        const double d = std::hypot(points_[i].x - x, points_[i].y - y);
        if (d < bestDistance) { // a tie keeps the lower index
            bestDistance = d;
            best = int32_t(i);
        }
    }
    return best;
}

// Moves the handle's centre to the point and tells whether that changed anything; callers run
// Pt1W_Moving on true.
bool cwAngle::PutHandle(double cx, double cy) {
    auto& h = pt1_->Widget();
    const double left = cx - kHandleHalf, top = cy - kHandleHalf;
    if (h.Left() == left && h.Top() == top) return false;
    // Without this flag, the W_Moving event of the move below would enter Pt1W_Moving again. The
    // guard object clears it even when the move throws.
    placing_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{placing_};
    h.Move(left, top, kHandleSize, kHandleSize);
    return true;
}

void cwAngle::WriteLabel() {
    lblAngle_->Caption(std::to_string(angle_) + kDegree);
}

void cwAngle::Pt1W_Moving() {
    const StepPoint c = HandleCentre();
    if (radial_) {
        const double w = W->InnerWidth(), h = W->InnerHeight();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. In a width of 100, a centre dragged to 120 is reported as 1 and put back
        // at 100.
        const double x = std::clamp(c.x, 0.0, std::max(0.0, w));
        const double y = std::clamp(c.y, 0.0, std::max(0.0, h));
        PointChanged.Raise(Divide(x, w), Divide(y, h));
        PutHandle(x, y);
        return;
    }
    const int32_t i = GetNearestStepIndex(c.x, c.y);
    // Index 3 on a 45-degree dial is 135. The angle is stored before the event is raised, but the
    // label and the handle follow only after the handlers have run.
    angle_ = i * gradSteps_;
    AngleChanged.Raise(angle_);
    WriteLabel();
    stepIndex_ = i;
    if (size_t(i) < points_.size()) PutHandle(points_[size_t(i)].x, points_[size_t(i)].y);
}

void cwAngle::PressAt(double x, double y) {
    bool moved;
    if (radial_) {
        moved = PutHandle(x, y);
    } else {
        const int32_t i = GetNearestStepIndex(x, y);
        moved = size_t(i) < points_.size() && PutHandle(points_[size_t(i)].x, points_[size_t(i)].y);
    }
    if (moved) Pt1W_Moving();
    W->Refresh();
}

void cwAngle::TurnWheel(int rotation) {
    if (radial_) return;
    const int64_t sign = (rotation > 0) - (rotation < 0);
    // Adding 360 keeps the sum from going negative for a step back from 0: 0 - 45 + 360 = 315.
    // Only the direction of the rotation counts, so one event is one step.
    Angle(int32_t(Mod(int64_t(angle_) + gradSteps_ * sign + 360, int64_t(360))));
}

void cwAngle::W_MouseDown(int, int, double X, double Y) {
    Trap("cwAngle:W_MouseDown", [&] { PressAt(X, Y); });
}

void cwAngle::W_MouseWheel(int, int Rotation, int, double, double) {
    Trap("cwAngle:W_MouseWheel", [&] { TurnWheel(Rotation); });
}

void cwAngle::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                              EventParams& P) {
    // The handle's own position changes arrive here; the dial's placements run the step themselves.
    if (EventName == "W_Moving") {
        if (!placing_ && Sender.get() == pt1_.get()) Pt1W_Moving();
        return;
    }
    Trap("cwAngle:W_BubblingEvent", [&] {
        // Wheel events of the label and the handle bubble up to here; P[1] is the rotation, the
        // second argument as in W_MouseWheel.
        if (EventName == "W_MouseWheel") TurnWheel(P[1].ToInt());
    });
}

void cwAngle::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    CC.SetLineWidth(1);
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(kFrameGrey, 1.0);
    CC.Stroke();
    if (radial_ || gradSteps_ == 0) return;
    const int32_t dot = W->SelectionColor();
    for (const StepPoint& p : points_) {
        // Keeps a leftover current point from being joined to the dot by a line.
        CC.ClearPath();
        CC.Arc(p.x, p.y, kDotRadius, 0, kFullTurn);
        CC.SetSourceColour(dot, 1.0);
        CC.Fill();
    }
}

} // namespace pv
