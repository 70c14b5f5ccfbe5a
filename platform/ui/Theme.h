#pragma once
// The theme through which widgets draw their standard parts and get their default colours. The
// program installs its own theme with WidgetEngine::Theme(theme).
#include <cstdint>
#include <string>
#include <vector>

namespace pv {

class DrawingContext;
class WidgetCore;

class cTheme {
public:
    virtual ~cTheme() = default;
    virtual int GetScrollerSize();
    virtual std::string GetIconFontName();
    // Colour 0..6 of the theme table; other indices raise 9.
    virtual int32_t GetThemeColor(int whichColor);
    virtual void FillThemeColorArray(std::vector<int32_t>& dst);
    // Draws part What of widget W into CC; unknown parts draw nothing. Leaves the path empty and
    // the context's state as it was.
    virtual void DrawTo(DrawingContext& CC, WidgetCore& W, int What, int State, double X, double Y, double dx,
                        double dy, double Radius = 0, int Direction = 0);
};

} // namespace pv
