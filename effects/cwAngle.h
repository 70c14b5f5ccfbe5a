#pragma once
// A round control that picks an angle in fixed steps (its handle snaps to a ring of step points) or,
// in radial mode, a point inside its area. It changes nothing itself: owners learn of the choice
// through AngleChanged and PointChanged, also when they set the dial from code.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwImage;
class cwLabel;

class cwAngle : public WidgetOwner {
  public:
    struct StepPoint {
        double x = 0, y = 0;
    };

    cwAngle();
    ~cwAngle() override;
    std::string TypeName() const override { return "cwAngle"; }

    // Degrees between step points, above 0. Computes the points from the inner size at this moment
    // (set it after the dial has its final size) and centres the label; moves no handle.
    int32_t GradSteps() const { return gradSteps_; }
    void GradSteps(int32_t value);
    // Radial mode hides the label; switching runs the handle step once where the handle stands.
    bool Radial() const { return radial_; }
    void Radial(bool value);
    // Stores the value and puts the handle on the step of that angle; when the handle had to move,
    // the handle step snaps the angle to that step and raises AngleChanged.
    int32_t Angle() const { return angle_; }
    void Angle(int32_t value);
    int32_t FontSize() const;
    void FontSize(int32_t value);
    // Puts the handle centre at (inner width x cx, inner height x cy).
    void SetRadPos(double cx, double cy);

    // The new angle: step index x GradSteps.
    Event<int32_t> AngleChanged;
    // The handle centre as fractions of the inner width and height.
    Event<double, double> PointChanged;

    const std::vector<StepPoint>& StepPoints() const { return points_; }
    int32_t StepIndex() const { return stepIndex_; }
    // The handle centre in dial units.
    StepPoint HandleCentre() const;
    cwImage& Handle() const { return *pt1_; }
    cwLabel& Label() const { return *lblAngle_; }

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

  private:
    // Runs whenever the handle has moved: snaps it (angle mode) or keeps it inside (radial mode)
    // and raises the matching event.
    void Pt1W_Moving();
    void PressAt(double x, double y);
    void TurnWheel(int rotation);
    int32_t GetNearestStepIndex(double x, double y) const;
    // Places the handle centre without running the handle step; true when it moved.
    bool PutHandle(double cx, double cy);
    void WriteLabel();
    // Sizes the label, keeping its centre, so that every angle the dial shows fits at its font.
    void FitLabel();

    std::shared_ptr<cwImage> pt1_;
    std::shared_ptr<cwLabel> lblAngle_;
    int32_t stepIndex_ = 0;
    std::vector<StepPoint> points_;
    bool radial_ = false;
    int32_t angle_ = 0;
    int32_t gradSteps_ = 0;
    bool placing_ = false;
};

} // namespace pv
