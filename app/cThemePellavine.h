#pragma once
// The program's dark widget theme: the colour table and the drawing of every standard widget part.
#include "platform/ui/Theme.h"

namespace pv {

class cThemePellavine : public cTheme {
public:
    cThemePellavine();
    int GetScrollerSize() override;
    std::string GetIconFontName() override;
    int32_t GetThemeColor(int whichColor) override;
    void FillThemeColorArray(std::vector<int32_t>& dst) override;
    void DrawTo(DrawingContext& CC, WidgetCore& W, int What, int State, double X, double Y, double dx, double dy,
                double Radius = 0, int Direction = 0) override;

private:
    int32_t colors_[7];
    int scrollerSize_;
};

} // namespace pv
