// The layer-property editors in real tool dialogs under X, one after the other in one run: the clip
// form with its frame on a canvas, the clip with an icon, the text, rotation and shape editors, the
// fill-option and opacity popups and the opacity panel, each driven with xdotool and looked at while
// the change shows.
#include <gtest/gtest.h>

#include "platform/ui/VirtualKeys.h"
#include "tests/support/X11Tools.h"

#include <string>
#include <vector>

#include "DialogDriver.h"
#include "effects/cwAngle.h"
#include "effects/cwClipForm.h"
#include "effects/cwClipSelect.h"
#include "effects/cwClipWithIcon.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "effects/cwRotation.h"
#include "effects/cwSVGProps.h"
#include "effects/cwShapeSelect.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/DragPointSet.h"
#include "platform/ui/FormWindow.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace pvtest;
using namespace fxtest;

namespace {

constexpr int32_t kBackdrop = 5263440; // grey 80

// A dialog body that holds other widgets and closes on Escape, as the views around them would.
class Holder : public WidgetOwner {
  public:
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>&, const std::string& EventName,
                         EventParams& P) override {
        if (EscapeReleased(EventName, P)) HideHostForm(*W);
    }
    void W_KeyUp(int& KeyCode, int&) override {
        if (KeyCode == vk::Escape) HideHostForm(*W);
    }
};

// The design canvas's part that the clip frame needs: the icon area, with the clipped layer drawn in it.
class Canvas : public Holder, public ClipFormCanvas {
  public:
    std::shared_ptr<cSVGItem> layer;
    double Border() const override { return 80; }
    void W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) override {
        CC.Rectangle(0, 0, dx, dy);
        CC.SetSourceColour(kBackdrop);
        CC.Fill();
        const double side = W->InnerWidth() - Border();
        CC.Save();
        CC.Translate(Border() / 2, Border() / 2);
        CC.Rectangle(0, 0, side, side);
        CC.SetSourceColour(16777215);
        CC.Fill();
        if (layer) layer->RenderTo(CC, side, side);
        CC.Restore();
    }
};

// A click on a button of the dialog.
std::vector<std::string> ClickOn(WidgetCore& button) {
    auto [x, y] = ScreenPoint(button, button.Width() / 2, button.Height() / 2);
    return {"mousemove", std::to_string(int(x)), std::to_string(int(y)), "click", "1"};
}

using LayerPropertyDialogsOnX11 = DialogsOnX11;

} // namespace

TEST_F(LayerPropertyDialogsOnX11, EachEditorIsShownDrivenAndClosed) {
    auto base = Layer("_BaseIco");
    base->ClipExists(true);
    base->ClipShapeForms(cwClipSelect::RectangleAndLine);

    // Clip form: the upper arrow of X moves the box one 256th to the right; Escape puts it back.
    auto clip = std::make_shared<cwClipSelect>(Context("_BaseIco"));
    Dialog clipForm{"clip_form",
                    clip,
                    [&] { clip->Init(); },
                    cwClipSelect::CaptionKey,
                    cwClipSelect::DialogWidth,
                    cwClipSelect::DialogHeight,
                    [&] { return SpinArrow(clip->UpDnPosX(), true); },
                    [&] { return base->ClipX() == 91 / 256.0; },
                    {"Escape"},
                    [&] { return base->ClipX() == 90 / 256.0; }};
    EXPECT_TRUE(Run(clipForm));

    // The frame on a canvas: the left handle dragged out grows the box around its centre.
    base->ClipShapeForms(cwClipSelect::CircleAndLine);
    auto canvas = std::make_shared<Canvas>();
    canvas->layer = base;
    host->design.CurrentLayer(base);
    auto frame = std::make_shared<cwClipForm>(host->design, *settings->config);
    frame->Changed.Connect([&] { canvas->Widget().Refresh(); });
    double width0 = 0;
    Dialog clipFrame{
        "clip_frame",
        canvas,
        [&] {
            canvas->Widgets().Add(frame, "ClipForm", 256, 256, 400, 400);
            frame->Widget().DragMovable(true);
        },
        "ClipWithForm",
        400,
        400,
        nullptr,
        [&] { return frame->Widget().Width() > width0 + 30; },
        {"Escape"},
        [&] { return base->ClipDX() > 205 / 256.0; },
        [&] {
            return ScreenPoint(frame->Widget(), frame->Widget().Width() / 2, frame->Widget().Height() / 2);
        },
        {0, 0},
        [&] {
            // Placed once the canvas has its size in the dialog.
            frame->Init();
            width0 = frame->Widget().Width();
            auto [x, y] = ScreenPoint(frame->Widget(), 8, width0 / 2);
            std::vector<std::string> drag = {"mousemove", std::to_string(int(x)), std::to_string(int(y)),
                                             "mousedown", "1"};
            for (int step = 4; step <= 20; step += 4)
                drag.insert(drag.end(), {"mousemove", std::to_string(int(x) - step), std::to_string(int(y))});
            drag.insert(drag.end(), {"mouseup", "1"});
            return drag;
        }};
    auto frameShot = Run(clipFrame);
    ASSERT_TRUE(frameShot);
    {
        // The centre handle in red and blue over the translucent form.
        auto [x, y] = clipFrame.probed;
        const uint32_t p = Pixel(*frameShot, int(x), int(y));
        EXPECT_GT(p >> 16 & 0xFF, 150u);
        EXPECT_GT(p & 0xFF, 150u);
        EXPECT_LT(p >> 8 & 0xFF, 120u);
    }
    base->ClipExists(false);

    // Clip with an icon: the background shape picks the base icon in front of it; Enter links them.
    auto bg = Layer("bg");
    auto withIcon = std::make_shared<cwClipWithIcon>(Context("bg"));
    Dialog clipWithIcon{"clip_with_icon",
                        withIcon,
                        [&] { withIcon->Init(6); },
                        cwClipWithIcon::CaptionKey,
                        cwClipWithIcon::DialogWidth,
                        cwClipWithIcon::DialogHeight,
                        [&] { return ScreenPoint(withIcon->OverlayIcons().Widget(), 20, 20); },
                        [&] { return bg->ClipIOverlayKey() == "_BaseIco"; },
                        {"Return"},
                        [&] { return base->ClipIBaseKey() == "bg"; }};
    EXPECT_TRUE(Run(clipWithIcon));
    EXPECT_EQ(withIcon->OverlayIcons().ListCount(), 1);

    // Text: the font list opens with every font drawn in itself; Cancel closes the dialog. (The list is
    // closed from code: without a window manager a closed list leaves no window with the keyboard.)
    auto text = pv::testing::MakeLayer("", "{}", -1, 2, Variant(std::string("Text150125103000")));
    text->TextContent("Text");
    text->SettingsRefresh();
    host->Add("Text150125103000", text);
    auto svgProps = std::make_shared<cwSVGProps>(Context("Text150125103000"));
    svgProps->Changed.Connect([&] { text->SettingsRefresh(); });
    Dialog textEditor{"text",
                      svgProps,
                      [&] { svgProps->Init(); },
                      cwSVGProps::CaptionKey,
                      cwSVGProps::DialogWidth,
                      cwSVGProps::DialogHeight,
                      [&] {
                          auto& field = svgProps->DropFonts().Widget();
                          return ScreenPoint(field, field.Width() - 8, field.Height() / 2);
                      },
                      [&] { return svgProps->DropFonts().IsPopup(); },
                      {},
                      [&] { return text->TextFontName() == "Arial" && !svgProps->IsSettingsChanged(); },
                      nullptr,
                      {0, 0},
                      nullptr,
                      [&] {
                          svgProps->DropFonts().ClosePopup();
                          return ClickOn(svgProps->Widgets().Widget("btnCancel"));
                      }};
    EXPECT_TRUE(Run(textEditor));

    // Rotation: a click on the dial's lowest step turns the layer to 180 degrees; Escape turns it back.
    std::vector<int32_t> angles;
    auto rotation = std::make_shared<cwRotation>(Context("_BaseIco"));
    rotation->AngleChanged.Connect([&](int32_t a) {
        angles.push_back(a);
        base->Angle(a);
    });
    Dialog rotating{"rotation",
                    rotation,
                    [&] { rotation->Init(); },
                    cwRotation::CaptionKey,
                    cwRotation::DialogWidth,
                    cwRotation::DialogHeight,
                    [&] { return ScreenPoint(rotation->Angle().Widget(), 100, 191); },
                    [&] { return base->Angle() == 180; },
                    {"Escape"},
                    [&] { return !angles.empty() && angles.back() == 0; }};
    EXPECT_TRUE(Run(rotating));

    // Shape: the second shape of the library replaces the rectangle; Enter keeps it.
    auto library = KeyedCollection::New();
    auto shape = [&](int id, const std::string& svg, const char* name) {
        auto s = pv::testing::MakeLayer(svg, "{}", -1, 2, Variant(int32_t(id)));
        s->FriendlyName(name);
        library->Add(Variant(s), std::to_string(id));
    };
    shape(11, ToText(bg->SvgBytes()), "Filled_Rectangle");
    shape(12, pv::testing::Svg256("<circle cx='128' cy='128' r='112' fill='#C06030'/>"), "Filled_Circle");
    shape(13, pv::testing::Svg256("<path d='M128 16 L240 240 L16 240 Z' fill='#C06030'/>"), "Triangle");
    auto pickerContext = Context("");
    pickerContext.ShapeLibrary = library;
    auto picker = std::make_shared<cwShapeSelect>(pickerContext);
    Dialog shapes{"shape",
                  picker,
                  [&] { picker->SvgItem(bg); },
                  cwShapeSelect::CaptionKey,
                  cwShapeSelect::DialogWidth,
                  cwShapeSelect::DialogHeight,
                  [&] { return ScreenPoint(picker->Shapes().Widget(), 20, 60); },
                  [&] { return bg->FriendlyName() == "Filled_Circle"; },
                  {"Return"},
                  [&] { return bg->ID().ToString() == "12"; }};
    EXPECT_TRUE(Run(shapes));

    // Fill options: the list opens with the thirteen operators. The popup's Escape is the headless
    // tests' (see above for the keyboard after a list): here the list and the popup close from code.
    auto fillNames = KeyedCollection::New();
    for (auto [op, key] : std::vector<std::pair<int, const char*>>{{2, "FillOptionStandard"},
                                                                   {12, "FillOptionAdd"},
                                                                   {20, "FillOptionCOLORBURN"},
                                                                   {19, "FillOptionCOLORDODGE"},
                                                                   {17, "FillOptionDARKEN"},
                                                                   {23, "FillOptionDIFFERENCE"},
                                                                   {24, "FillOptionEXCLUSION"},
                                                                   {21, "FillOptionHARDLIGHT"},
                                                                   {18, "FillOptionLIGHTEN"},
                                                                   {14, "FillOptionMULTIPLY"},
                                                                   {16, "FillOptionOVERLAY"},
                                                                   {15, "FillOptionSCREEN"},
                                                                   {22, "FillOptionSOFTLIGHT"}})
        fillNames->Add(Variant(WidgetLanguageText(key).Text), std::to_string(op));
    auto fillContext = Context("_BaseIco");
    fillContext.FillOptionNames = fillNames;
    auto fill = std::make_shared<cwFillOptions>(fillContext);
    Dialog fillOptions{
        "fill_options",
        fill,
        [&] { fill->Init(); },
        "FillOptionStandard",
        cwFillOptions::PopupWidth,
        cwFillOptions::PopupHeight,
        [&] { return ScreenPoint(fill->DropFillOptions().Widget(), cwFillOptions::PopupWidth - 8, 12); },
        [&] { return fill->IsPopup(); },
        {},
        [&] { return base->FillOptions() == 2; },
        nullptr,
        {0, 0},
        nullptr,
        [&] {
            fill->DropFillOptions().ClosePopup();
            HideHostForm(fill->Widget());
            return std::vector<std::string>{"sleep", "0.1"};
        }};
    EXPECT_TRUE(Run(fillOptions));

    // Opacity popup: the lower arrow takes the layer to 99 percent; Escape closes, the value stays.
    auto opacity = std::make_shared<cwOpacity>(host->design);
    Dialog opacityPopup{"opacity_popup",
                        opacity,
                        [&] { opacity->SvgItem(base); },
                        "Opacity",
                        cwOpacity::PopupWidth,
                        cwOpacity::PopupHeight,
                        [&] { return SpinArrow(opacity->UpDnOpacity(), false); },
                        [&] { return base->Opacity() == 99; },
                        {"Escape"},
                        [&] { return base->Opacity() == 99; }};
    EXPECT_TRUE(Run(opacityPopup));

    // Opacity panel: the second option chooses one opacity for the whole design.
    auto holder = std::make_shared<Holder>();
    auto panel = std::make_shared<cwOpacity1>();
    int32_t scope = -1;
    panel->LayerChanged.Connect([&](int32_t s) { scope = s; });
    Dialog opacityPanel{
        "opacity_panel",
        holder,
        [&] {
            holder->Widgets().Add(panel, "Opacity1", 5, 5, 220, 60);
            panel->Opacity(99);
        },
        "Opacity",
        230,
        70,
        [&] { return ScreenPoint(*panel->OptAllLayers()->WidgetPtr(), 10, 15); },
        [&] { return scope == cwOpacity1::AllLayers; },
        {"Escape"},
        [&] { return panel->OptionLayer() == cwOpacity1::AllLayers && panel->Opacity() == 99; }};
    EXPECT_TRUE(Run(opacityPanel));

    EXPECT_TRUE(errors.empty()) << errors.front();
}
