#pragma once
// The canvas colour dialog: the chess-board default, the pipette or a theme swatch; every choice is
// reported at once, Cancel reports the opening colour again. It stores nothing itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class cwButton;
class cwColorButton;
class cwColorThemes;
class cwLabel;

class cwCanvasColor : public WidgetOwner {
public:
    // Layout in widget units; the openers show the dialog 220 x 260.
    struct Layout {
        static constexpr double Width = 220, Height = 260;
        static constexpr double LabelLeft = 15, RowTop = 10, LabelWidth = 70, Small = 20;
        static constexpr double DefaultLeft = 90, PipetteLeft = 130;
        static constexpr double ThemesLeft = 10, ThemesTop = 45, ThemesWidth = 200, ThemesHeight = 160;
        // Cancel is wider than Ok: "Abbrechen" needs it.
        static constexpr double OkLeft = 45, OkTop = 215, ButtonWidth = 60, ButtonHeight = 30, ButtonGap = 10,
                                CancelWidth = 70;
    };

    explicit cwCanvasColor(std::shared_ptr<ColourHost> host);
    ~cwCanvasColor() override;
    std::string TypeName() const override { return "cwCanvasColor"; }

    // The colour the dialog was opened with (-1: the chess-board background).
    int32_t Color() const { return color_; }
    void Color(int32_t value) { color_ = value; }

    void Ok();
    void Cancel();
    void ChooseDefault();

    cwColorButton& Pipette() const { return *btnPipette_; }
    cwColorThemes& Themes() const { return *themes_; }

    Event<int32_t> ColorChanged; // Color

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

private:
    std::shared_ptr<ColourHost> host_;
    int32_t color_ = -1;
    std::shared_ptr<cwLabel> lblDefault_;
    std::shared_ptr<cwButton> btnDefault_, btnOk_, btnCancel_;
    std::shared_ptr<cwColorButton> btnPipette_;
    std::shared_ptr<cwColorThemes> themes_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
