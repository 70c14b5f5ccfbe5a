#pragma once
// The generated-palette page of the theme editor: a colour model, a number of colours and a slider
// for the fixed component choose the colour field; the colours under its markers are the palette,
// shown as swatches beside it. A switch says whether the editor copies them into the custom palette.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwButton;
class cwColorRectangle;
class cwColorSlider;
class cwDropDownList;
class cwLabel;
class cwUpDown;
class DataSource;
class KeyedCollection;

class cwPalette : public WidgetOwner {
public:
    // Layout in widget units.
    struct Layout {
        static constexpr double Row = 10, RowHeight = 24;
        static constexpr double ModelLabelLeft = 10, ModelLabelWidth = 80, ModelLeft = 100, ModelWidth = 50;
        static constexpr double CountLabelLeft = 180, CountLabelWidth = 60, CountLeft = 240, CountWidth = 50;
        static constexpr double RectLeft = 10, RectTop = 50, RectSize = 220;
        static constexpr double SwitchLabelLeft = 260, SwitchLabelTop = 278;
        static constexpr double SwitchLabelWidth = 80, SwitchLabelHeight = 32;
        static constexpr double SwitchLeft = 240, SwitchTop = 280, SwitchSize = 14;
        static constexpr double SliderLeft = 10, SliderTop = 280, SliderWidth = 220, SliderHeight = 20;
        // Swatches: columns of five from (240, 65), 40 apart; the second column at x = 280.
        static constexpr double SwatchLeft = 240, SwatchTop = 65, SwatchSize = 30, SwatchStep = 40;
        static constexpr double SwatchBottom = 225, SecondColumn = 280;
    };
    static constexpr int32_t StartCount = 5;

    cwPalette();
    ~cwPalette() override;
    std::string TypeName() const override { return "cwPalette"; }

    // Reads the colours of the field anew and redraws.
    void Refresh();
    // Chooses the number of colours, then the colour model (0 H/L, 1 S/L, 2 H/S).
    void Init(int32_t Model, int32_t ColorsCount);
    // The switch is on: the editor copies these colours into the custom palette.
    bool OverwriteColors() const;
    // The generated colours in marker order.
    std::shared_ptr<KeyedCollection> ColorSelection() const;

    int32_t ColorCount() const { return count_; }
    cwColorRectangle& ColorRect() const { return *colorRect_; }
    cwColorSlider* Slider() const { return slider_.get(); }
    cwDropDownList& DropColorModel() const { return *dropColorModel_; }
    cwUpDown& UpdnCount() const { return *upDnCount_; }
    cwButton& OverwriteButton() const { return *btnOverwrite_; }

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_AddedToHierarchy() override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

private:
    void InitDropColorModel();
    void InitUpDnCount();
    void DropColorModel_Click();
    void ModelChange();
    void Slider_Changed(int32_t Value);
    void dsCount_Move();

    int32_t count_ = StartCount;
    std::shared_ptr<cwLabel> lblModel_, lblCount_, lblOverwrite_;
    std::shared_ptr<cwDropDownList> dropColorModel_;
    std::shared_ptr<cwUpDown> upDnCount_;
    std::shared_ptr<cwColorRectangle> colorRect_;
    std::shared_ptr<cwButton> btnOverwrite_;
    std::shared_ptr<cwColorSlider> slider_;
    std::shared_ptr<DataSource> dsModel_, dsCount_;
    std::vector<ScopedConnection> conns_, dsConns_;
};

} // namespace pv
