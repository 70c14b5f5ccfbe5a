#pragma once
// The swatches of one colour theme: its "H", "C" and "S" colours as 13 x 13 squares in three groups,
// a colour's name as tool tip, the colour clicked reported.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class cRecordset;

class cwThemesPalette : public WidgetOwner {
public:
    // Swatch geometry in widget units.
    static constexpr double SwatchSize = 13;
    static constexpr double Pitch = 16;
    static constexpr double StartOffset = -13; // so that the first row lies at y = 3
    static constexpr double GroupGap = 6;
    static constexpr int DefaultColumns = 10;

    explicit cwThemesPalette(std::shared_ptr<ColourHost> host);
    std::string TypeName() const override { return "cwThemesPalette"; }

    // Loads the theme with that ID and redraws.
    void Init(int32_t ID);
    // Swatches per row: the number of "H" colours, 10 without any.
    int Columns() const { return columns_; }
    // The group ("H", "C", "S") and 1-based swatch under a point (widget units); index 0: none.
    int HitTest(double x, double y, char& group);
    // The colour numbers of a group in drawing order.
    std::vector<int32_t> GroupColors(char group) const;

    Event<int32_t> ValueChanged; // Color
    Event<int> Scroll;           // LineOffset

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

private:
    // The rows of one group; index 0 "H", 1 "C", 2 "S".
    std::shared_ptr<cRecordset>& Group(int i) { return groups_[size_t(i)]; }
    void RenderRectGroup(DrawingContext& cc, const cRecordset* rs, bool fill, double ux, double uy, int& hit);
    std::string GetColorsSQL(int32_t ID) const;

    std::shared_ptr<ColourHost> host_;
    std::array<std::shared_ptr<cRecordset>, 3> groups_;
    int columns_ = DefaultColumns;
};

} // namespace pv
