#pragma once
// A ruler beside the design canvas: ten main steps with digits, sub-steps, and a mark at the centre
// of the selected layer (yellow when it lies in the middle of the ruler, red elsewhere).
#include <cstdint>
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class cwRuler : public WidgetOwner {
public:
    // Rulers shorter than this draw nothing.
    static constexpr double MinLength = 140;
    // Above this length a main step has 10 sub-steps, else 5.
    static constexpr double FineLength = 300;
    static constexpr double MainTick = 10, SubTick = 5, Mark = 20, CentredMark = 30;
    static constexpr int32_t Grey = 8421504;  // RGB(128, 128, 128)
    static constexpr int32_t Yellow = 65535, Red = 255;
    static constexpr double DigitSize = 8;

    cwRuler();
    std::string TypeName() const override { return "cwRuler"; }

    // Stored without a redraw.
    int32_t LinesCount = 10;
    bool Vertical = false;
    bool ShowSubline = true;
    bool ShowDigits = true;

    // -1: no mark. Setting it redraws.
    double Pos() const { return pos_; }
    void Pos(double value);

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

    // The drawing of a ruler of dx x dy units.
    void Draw(DrawingContext& CC, double dx, double dy);

private:
    double pos_ = -1;
};

} // namespace pv
