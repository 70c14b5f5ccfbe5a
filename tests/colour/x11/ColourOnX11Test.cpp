// The colour tools in real windows under X, driven through the X server with xdotool: the pipette
// reads a pixel of another program's window and of our own, the popup, the slider and the panel take
// clicks and typing, the panel's expand animation runs, the canvas colour dialog and the colour-theme
// editor run in the real tool dialog. Screenshots land in the build folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/PlainWidget.h"
#include "tests/support/ShellOnX11.h"
#include "tests/support/X11Steps.h"
#include "tests/support/X11Tools.h"

#include "app/AppContext.h"
#include "app/cThemePellavine.h"
#include "app/cfToolDialog.h"
#include "app/modColourHost.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modSharedImages.h"
#include "colour/ColourHost.h"
#include "colour/cwCanvasColor.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorSelection1.h"
#include "colour/cwColorSlider.h"
#include "colour/cwColorRectangle.h"
#include "colour/cwColorThemes.h"
#include "colour/cwCustomPalette.h"
#include "colour/cwNewColors.h"
#include "colour/cwPalette.h"
#include "colour/cwThemesPalette.h"
#include "data/DataContext.h"
#include "data/SchemaScripts.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwImage.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTabItem.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace pvtest;

namespace {

// Packs a colour with red in the lowest byte: Rgb(26, 43, 60) is 26 + 11008 + 3932160 = 0x3C2B1A.
// Nothing is clamped, so each part must be 0 to 255 or it spills into its neighbour.
int32_t Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
// Swaps red and blue to match the order of pixels read from a picture: 0x3C2B1A becomes 0x1A2B3C.
// The empty colour -1 would come out as white, so it must not be passed here.
uint32_t Screen(int32_t c) { return uint32_t(((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255)); }

// The centre of a widget (plus an offset) on the screen.
std::vector<std::string> At(WidgetCore& w, double dx = -1, double dy = -1) {
    double x = 0, y = 0;
    w.CalculateScreenOffsets(x, y);
    double px, py, pw, ph;
    // Just the size is used from this rectangle; the position on the screen comes from the offsets
    // above.
    w.AbsolutePixelRect(px, py, pw, ph);
    // A negative offset stands for the middle, decided for x and y separately, so a point left of
    // or above the widget cannot be asked for. Offsets are added as screen pixels, without any
    // zoom, and fractions are cut off.
    return {std::to_string(int(x + (dx < 0 ? pw / 2 : dx))), std::to_string(int(y + (dy < 0 ? ph / 2 : dy)))};
}

// Processes started by Xdo and not yet waited for. The list is shared by the tests in this
// program, so TearDown empties it.
std::vector<pid_t> tools;
// Starts xdotool and does not wait for it: the input has to be handled by this same program, and
// the steps watch for its effect instead.
void Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    tools.push_back(Spawn(args));
}
// Builds the arguments and moves nothing yet. The position is worked out at the time of the call,
// so the window must already stand where it will be when xdotool runs.
std::vector<std::string> Move(WidgetCore& w, double dx = -1, double dy = -1) {
    auto p = At(w, dx, dy);
    return {"mousemove", p[0], p[1]};
}
// Chains actions into a single xdotool call, which carries them out in order; separate Xdo calls
// are separate processes that could overtake one another. A bare braced list cannot be an operand,
// hence the spelled-out vectors at the callers.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Adds theme rows, xdotool input, a foreign window and screenshots to the running shell. A test
// hands over steps made of a name, an action and a condition: the action sends real input or takes
// a picture, and the condition tells when its effect has arrived, with nullptr where there is
// nothing to wait for. Dialogs shown modally need a timer or step runner of their own, started
// before the call that blocks.
class ColourOnX11 : public ShellOnX11 {
protected:
    void SetUp() override {
        ShellOnX11::SetUp();
        // A skip or fatal failure in the base SetUp ends just that function, so it has to be asked
        // for here before the shell's database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        PV_NEEDS_SCREEN(ScreenMissing({"display"}));
        // The rows go in before a test creates its first chooser, which then finds the themes in
        // the database.
        AddThemes();
        host = ShellColourHost();
    }
    // Collects the xdotool processes first, then ends the foreign window, and lets go of the host
    // before the shell underneath is torn down.
    void TearDown() override {
        for (pid_t p : tools) Wait(p);
        tools.clear();
        // The check matters: foreign_ is -1 when no window was started, and kill with -1 signals
        // every process the user may signal. The window does not close by itself, so it is told to
        // end and then waited for.
        if (foreign_ > 0) {
            kill(foreign_, SIGTERM);
            Wait(foreign_);
        }
        host.reset();
        ShellOnX11::TearDown();
    }
    // Writes one of two kinds of row. Type 0 makes the theme itself and ignores both colour
    // arguments; another type makes a colour row of theme id and ignores name. The theme row is
    // inserted before its colours.
    void Insert(int id, const std::string& name, char type, int32_t colour, const std::string& colourName = "") {
        if (type == 0) {
            Cnn()->ExecuteSql("Insert Into ColorThemes (ID, Name) Values (?, ?)", {Variant(id), Variant(name)});
            return;
        }
        Cnn()->ExecuteSql("Insert Into ColorPalette (ColorThemes_ID, ColorType, Color, Name) Values (?, ?, ?, ?)",
                          {Variant(id), Variant(std::string(1, type)), Variant(colour), Variant(colourName)});
    }
    void AddThemes() {
        Insert(1, "Office Themes", 0, 0);
        // White stands first, which makes it the first swatch of theme 1; the canvas dialog test
        // relies on that.
        const int32_t accents[10] = {Rgb(255, 255, 255), Rgb(31, 31, 31), Rgb(238, 236, 225), Rgb(46, 64, 87),
                                     Rgb(43, 108, 176),  Rgb(221, 107, 32), Rgb(113, 128, 150), Rgb(214, 158, 46),
                                     Rgb(49, 130, 206),  Rgb(56, 161, 105)};
        for (int32_t c : accents) Insert(1, "", 'H', c, "Accent");
        for (int row = 1; row <= 4; ++row)
            for (int32_t c : accents) {
                // Moves one colour part towards a middle grey, further with each row, in
                // whole-number arithmetic. A part of 255 gives 204 + 25 = 229 in row 1 and 51 +
                // 102 = 153 in row 4; a part of 0 gives 102 in row 4. The shifts 0, 8 and 16 pick
                // red, green and blue.
                auto mix = [&](int shift) { return ((c >> shift) & 255) * (5 - row) / 5 + 255 * row / 5 / 2; };
                Insert(1, "", 'C', Rgb(mix(0), mix(8), mix(16)));
            }
        // The parts stay within a byte up to the last colour: i = 9 gives 225, 65 and 222.
        for (int i = 0; i < 10; ++i) Insert(1, "", 'S', Rgb(25 * i, 200 - 15 * i, 60 + 18 * i));
        Insert(2, "Web", 0, 0);
        // Six levels per part, 0 to 255 in steps of 51, make 216 colours, with blue changing
        // fastest.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) Insert(2, "", 'C', Rgb(r * 51, g * 51, b * 51));
    }
    // Another program's window filled with one colour, at a screen position; waits until it shows.
    bool ShowForeignWindow(int32_t colour, int x, int y) {
        const std::string png = std::string(PV_BUILD_DIR) + "/colour_foreign.png";
        auto s = DrawingSurface::NewImage(160, 160);
        {
            // The inner block ends the drawing context before the picture is written out.
            auto cc = s->NewContext();
            cc->SetSourceColour(colour, 1.0);
            cc->Paint();
        }
        s->WritePngFile(png);
        // The process id goes into the fixture at once, so TearDown ends the window even if it
        // never shows.
        foreign_ = Spawn({"display", "-geometry", "+" + std::to_string(x) + "+" + std::to_string(y), png});
        // Gives up after 200 rounds of 50 ms, about ten seconds. The pixel tested is the middle of
        // the 160 pixel square: for a window at 700, 150 that is 780, 230. ScreenPixel answers in
        // the same byte order as Rgb, so the colour is compared without Screen.
        for (int i = 0; i < 200; ++i) {
            if (WidgetEngine::Instance().ScreenPixel(x + 80, y + 80) == colour) return true;
            usleep(50000); // the other program starts; nothing of ours runs meanwhile
        }
        return false;
    }
    // Takes the whole screen, so screen offsets are valid positions in the picture. It waits for
    // the import program to finish, so the file is complete when its path is returned; an empty
    // path means failure.
    std::string Screenshot(const std::string& name) {
        const std::string path = std::string(PV_BUILD_DIR) + "/" + name;
        return Wait(Spawn({"import", "-window", "root", path})) == 0 ? path : "";
    }

    std::shared_ptr<ColourHost> host;

private:
    // Room for one window per test: a second ShowForeignWindow would overwrite the id that
    // TearDown needs.
    pid_t foreign_ = -1;
};

TEST_F(ColourOnX11, ThePipetteReadsAnotherProgramsWindowAndOurOwn) {
    const int32_t foreignColour = Rgb(0x3C, 0x2B, 0x1A), ownColour = Rgb(200, 50, 100);
    // Started before our own form, and placed to the right of it: the form covers x 100 to 500,
    // the other window starts at 700.
    ASSERT_TRUE(ShowForeignWindow(foreignColour, 700, 150)) << "the other window did not appear";
    auto form = FormFactory::CreateForm(0, "Pipette", true, 400, 260, false);
    form->Root()->Widget().BackColor(0x303030);
    auto pipette = form->Widgets().Add(std::make_shared<cwColorButton>(host), "btnPipette", 20, 20, 20, 20);
    pipette->ImageKey("Pipette");
    pipette->ImageSize(16);
    auto patch = form->Widgets().Add(std::make_shared<Plain>(), "patch", 200, 100, 120, 120);
    patch->Widget().BackColor(ownColour);
    form->Move(100, 150, 400, 260);
    form->Show();

    std::vector<int32_t> changes, ups;
    pipette->ColorChanged.Connect([&](int32_t c) { changes.push_back(c); });
    pipette->MouseUp.Connect([&](int32_t c) { ups.push_back(c); });
    // Searches the whole list, since the pointer may also report other colours on its way between
    // the two targets.
    auto has = [&](int32_t c) { return std::find(changes.begin(), changes.end(), c) != changes.end(); };
    // One press spans the four steps: mousedown comes without a mouseup, so the button stays held
    // while the pointer crosses both windows, until the last step releases it. The point 780, 230
    // is the middle of the foreign window, the same pixel that ShowForeignWindow tested.
    std::string failed = RunSteps(*form, {
        {"press the pipette", [&] { Xdo(Move(pipette->InnerButton().Widget()) + std::vector<std::string>{"mousedown", "1"}); },
         [&] { return pipette->IsPicking(); }},
        {"our own window", [&] { Xdo(Move(patch->Widget())); }, [&] { return has(ownColour); }},
        {"the other window", [&] { Xdo({"mousemove", "780", "230"}); }, [&] { return has(foreignColour); }},
        {"release", [&] { Xdo({"mouseup", "1"}); }, [&] { return !ups.empty(); }},
    });
    EXPECT_EQ(failed, "");
    EXPECT_TRUE(has(ownColour));
    EXPECT_TRUE(has(foreignColour));
    ASSERT_FALSE(ups.empty());
    // The pointer has not moved since the last step, so the release must give the foreign colour.
    EXPECT_EQ(ups.back(), foreignColour);
    // Each colour once: no repeats one after the other.
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_NE(changes[i], changes[i - 1]);
}

TEST_F(ColourOnX11, PopupSliderAndPanelTakeClicksAndTyping) {
    auto form = FormFactory::CreateForm(0, "Colours", true, 760, 330, false);
    form->Root()->Widget().BackColor(0x2A2A2A);
    auto themes = form->Widgets().Add(std::make_shared<cwColorThemes>(host), "ColorThemes", 10, 10, 220, 160);
    auto popup = form->Widgets().Add(std::make_shared<cwColorSelection1>(host), "ColorSelection", 250, 10, 220, 280);
    // Added at its collapsed height of 22; the first step clicks its header and waits until it has
    // grown to 175.
    auto adjust = form->Widgets().Add(std::make_shared<cwColorAdjust>(), "ColorAdjust", 490, 10, 260, 22);
    auto slider = form->Widgets().Add(std::make_shared<cwColorSlider>(), "sldRed", 10, 200, 220, 20);
    slider->Init("R", 0, 255, 0, {{0, 0, 1}, {1, Rgb(255, 0, 0), 1}});
    form->Move(60, 60, 760, 330);
    form->Show();

    std::vector<int32_t> popupColours, sliderValues;
    bool expanded = false;
    popup->ColorChanged.Connect([&](int32_t c) { popupColours.push_back(c); });
    slider->Changed.Connect([&](int32_t v) { sliderValues.push_back(v); });
    adjust->ExpandedChanged.Connect([&](bool e) { expanded = e; });
    int picked = 0;
    themes->ValueChanged.Connect([&] { ++picked; });
    // A reference into the popup, valid because the popup is held for the whole test.
    cwTextBox& hex = popup->Adjust()->HexBox();
    std::string shot;
    double headerX = 0, headerY = 0;
    // The swatch offset 16 + 6, 3 + 6 is the centre of the second swatch in the first row:
    // swatches repeat every 16 pixels, and the row starts at y 3. The hex step waits for the
    // reported colour as well as the upper-cased text, so the next step does not start halfway
    // through the typing.
    std::string failed = RunSteps(*form, {
        {"expand the panel", [&] { Xdo(Move(adjust->Widget(), 100, 8) + std::vector<std::string>{"click", "1"}); },
         [&] { return expanded && adjust->Widget().Height() == 175; }},
        {"pick a swatch", [&] { Xdo(Move(themes->Palette().Widget(), 16 + 6, 3 + 6) + std::vector<std::string>{"click", "1"}); },
         [&] { return picked == 1; }},
        {"open the Color tab", [&] { Xdo(Move(popup->ColorTab()->Widget()) + std::vector<std::string>{"click", "1"}); },
         [&] { return popup->SelectionTab() == 1; }},
        {"type a hex colour",
         [&] { Xdo(Move(hex.Widget()) + std::vector<std::string>{"click", "1", "type", "--delay", "80", "1a2b3c"}); },
         [&] { return !popupColours.empty() && popupColours.back() == Rgb(26, 43, 60) && hex.Text() == "1A2B3C"; }},
        {"type 300 into the slider",
         [&] {
             // Emptied so that the four reports awaited by this step can come from the typing
             // alone.
             sliderValues.clear();
             Xdo(Move(slider->ValueBox()->Widget()) + std::vector<std::string>{"click", "1", "type", "--delay", "80", "300"});
         },
         [&] { return sliderValues.size() >= 4; }},
        {"screenshot",
         [&] {
             // The header's position is taken together with the picture, because a pixel is looked
             // up there afterwards.
             popup->Adjust()->Widget().CalculateScreenOffsets(headerX, headerY);
             shot = Screenshot("colour_x11_tools.png");
         },
         nullptr},
    });
    EXPECT_EQ(failed, "");
    // One report each for "3" and "30"; "300" is above the maximum and gives 255 twice.
    EXPECT_EQ(sliderValues, (std::vector<int32_t>{3, 30, 255, 255}));
    EXPECT_EQ(popup->Color(), Rgb(26, 43, 60));
    // Lower-case hex digits: the upper-casing of the sixth applies the colour a second time.
    EXPECT_EQ(popupColours, (std::vector<int32_t>{Rgb(26, 43, 60), Rgb(26, 43, 60)}));
    ASSERT_FALSE(shot.empty());
    auto s = DrawingSurface::LoadPngFile(shot);
    ASSERT_TRUE(s);
    // The popup's Color tab header shows the typed colour; the expanded panel is 175 high.
    EXPECT_EQ(Pixel(*s, int(headerX) + 100, int(headerY) + 11), Screen(Rgb(26, 43, 60)));
}

TEST_F(ColourOnX11, TheCanvasDialogInTheToolDialog) {
    auto form = FormFactory::CreateForm(0, "Canvas", true, 300, 200, false);
    form->Root()->Widget().BackColor(0x404040);
    form->Move(40, 40, 300, 200);
    form->Show();
    std::vector<int32_t> raised;
    std::string shot, failed;
    int32_t swatch = 0;
    failed = RunSteps(*form, {
        {"open the dialog",
         [&] {
             // The starting colour, which Escape has to bring back.
             auto dialog = std::make_shared<cwCanvasColor>(host);
             dialog->Color(Rgb(9, 9, 9));
             dialog->ColorChanged.Connect([&](int32_t c) { raised.push_back(c); });
             // Steps inside the modal show, on a timer of their own.
             auto t = PlatformTimer::Create(50, true);
             // The timer ticks every 50 ms, so the phase keeps the click and the Escape from being
             // sent more than once. It may be a local captured by reference, since ShowWidget
             // below holds this function open until the dialog has closed.
             int phase = 0;
             t->Timer.Connect([&] {
                 if (phase == 0) {
                     Xdo(Move(dialog->Themes().Palette().Widget(), 6, 3 + 6) + std::vector<std::string>{"click", "1"});
                     phase = 1;
                 } else if (phase == 1 && !raised.empty()) {
                     // Remembered before Escape adds the starting colour to the list.
                     swatch = raised.back();
                     shot = Screenshot("colour_x11_canvas.png");
                     Xdo({"key", "Escape"});
                     phase = 2;
                 }
             });
             ToolDialog().ShowWidget(dialog, LanguageText("CanvasColor").Text, 400, 120, 220, 260);
         },
         nullptr},
    });
    EXPECT_EQ(failed, "");
    // Exactly two reports, the swatch and then the starting colour. The first entry is compared
    // with what was read from this list, so the swatch's actual colour needs its own check below.
    EXPECT_EQ(raised, (std::vector<int32_t>{swatch, Rgb(9, 9, 9)}));
    EXPECT_EQ(swatch, Rgb(255, 255, 255)); // the first swatch of theme 1
    EXPECT_FALSE(shot.empty());
}

TEST_F(ColourOnX11, TheThemeEditorMakesAThemeFromDraggedMarkersAndSlots) {
    auto form = FormFactory::CreateForm(0, "Themes", true, 300, 200, false);
    form->Root()->Widget().BackColor(0x404040);
    form->Move(20, 20, 300, 200);
    form->Show();
    int reloads = 0;
    // The host hands out a general widget; the cast gives access to the editor's own parts. The
    // callback counts how often the editor asks for the theme list to be reloaded.
    auto editor = std::dynamic_pointer_cast<cwNewColors>(host->NewThemeEditor([&] { ++reloads; }));
    ASSERT_TRUE(editor);
    std::string failed, inner, paletteShot, customShot;
    // Declared outside the step, so the inner step runner is held for as long as the dialog is
    // open.
    std::shared_ptr<PlatformTimer> steps;
    // Both are filled in by the first inner step and own nothing; the editor held above keeps them
    // usable after the dialog has closed.
    cwColorRectangle* rect = nullptr;
    cwCustomPalette* custom = nullptr;
    double endX = 0, endY = 0, pageX = 0, pageY = 0;
    // Asks the database itself, so the save step ends when the theme is really stored. The name
    // must match the one typed below.
    auto saved = [&] { return Cnn()->Query("Select * From ColorThemes Where Name = 'Dusk'")->RecordCount() == 1; };
    failed = RunSteps(*form, {
        {"the editor in the tool dialog",
         [&] {
             // Started before ShowWidget, which blocks; these steps then run while the dialog is
             // open.
             steps = StartSteps(
                 {
                     {"the dialog shows",
                      [&] {
                          rect = &editor->Palette()->ColorRect();
                          custom = editor->CustomPalette();
                      },
                      [&] {
                          // The field's light lower middle is on the screen.
                          auto p = At(rect->Widget(), 110, 180);
                          // Reads the real screen: the low byte is red, and a value over 200 there
                          // shows that the field has been painted and not merely created. -1 means
                          // the pixel could not be read.
                          const int32_t c = WidgetEngine::Instance().ScreenPixel(std::stoi(p[0]), std::stoi(p[1]));
                          return c != -1 && (c & 255) > 200;
                      }},
                     {"drag the end marker",
                      [&] {
                          // Press, two moves and release go in one call to keep their order. The
                          // stop at 100, 40 makes it a drag with a point in between; 60, 60 is
                          // where the marker has to end.
                          Xdo(Move(rect->Marker(5).Widget()) + std::vector<std::string>{"mousedown", "1"} +
                              Move(rect->Widget(), 100, 40) + Move(rect->Widget(), 60, 60) +
                              std::vector<std::string>{"mouseup", "1"});
                      },
                      [&] {
                          // The coordinates are kept outside the step, so a failure message can
                          // tell where the marker got to.
                          rect->MarkerCentre(5, endX, endY);
                          return endX == 60 && endY == 60;
                      }},
                     {"the palette", [&] { paletteShot = Screenshot("colour_x11_palette.png"); }, nullptr},
                     {"the custom palette tab",
                      [&] { Xdo(Move(editor->CustomTab()->Widget()) + std::vector<std::string>{"click", "1"}); },
                      [&] { return custom->Widget().Visible() && custom->SlotColor(1) != -1; }},
                     {"copy slot 1 to slot 12 with Ctrl",
                      [&] {
                          // The slots' centres are 23, 251 and 53, 281, one 30 pixel step to the
                          // right and one down. Two moves inside slot 12 let the pointer also move
                          // over the target before the release. Ctrl stays down at the end of this
                          // call.
                          Xdo(std::vector<std::string>{"keydown", "ctrl"} + Move(custom->Widget(), 12 + 11, 240 + 11) +
                              std::vector<std::string>{"mousedown", "1"} + Move(custom->Widget(), 42 + 11, 270 + 5) +
                              Move(custom->Widget(), 42 + 11, 270 + 11) + std::vector<std::string>{"mouseup", "1"});
                      },
                      [&] { return custom->SlotColor(12) != -1; }},
                     // Released only now: the program reads the modifiers when it handles the release.
                     {"release Ctrl", [&] { Xdo({"keyup", "ctrl"}); }, nullptr},
                     {"name the theme",
                      [&] {
                          Xdo(Move(editor->NameBox()->Widget()) +
                              std::vector<std::string>{"click", "1", "type", "--delay", "80", "Dusk"});
                      },
                      [&] { return editor->NameBox()->Text() == "Dusk" && editor->SaveButton()->Widget().Enabled(); }},
                     {"the custom palette",
                      [&] {
                          custom->Widget().CalculateScreenOffsets(pageX, pageY);
                          customShot = Screenshot("colour_x11_custom_palette.png");
                      },
                      nullptr},
                     {"save",
                      [&] { Xdo(Move(editor->SaveButton()->Widget()) + std::vector<std::string>{"click", "1"}); },
                      saved},
                     {"close with Escape", [&] { Xdo({"key", "Escape"}); },
                      [&] { return !ToolDialog().Form || !ToolDialog().Form->Visible(); }},
                 },
                 [&] { HideHostForm(editor->Widget()); }, inner);
             // Returns when the dialog is closed, so the inner steps run during this call and
             // their result is ready afterwards.
             ToolDialog().ShowWidget(editor, LanguageText("CreateColorTheme").Text, 300, 60, 345, 470);
         },
         nullptr},
    });
    EXPECT_EQ(failed, "");
    // The outer step has no condition, so a failed inner step shows up in this string and not in
    // the one above.
    EXPECT_EQ(inner, "") << "end marker at " << endX << "," << endY;
    ASSERT_TRUE(saved());
    // The copy kept its source; both slots and the generated colours were saved in slot order.
    const int32_t first = custom->SlotColor(1);
    EXPECT_EQ(custom->SlotColor(12), first);
    auto rs = Cnn()->Query("Select Color From ColorPalette Join ColorThemes On ColorThemes.ID = ColorThemes_ID "
                           "Where ColorThemes.Name = 'Dusk' Order By ColorPalette.ID");
    // Slot 1 comes first and slot 12 last, with four colours from the slots between; slots left
    // empty write no row.
    ASSERT_EQ(rs->RecordCount(), 6);
    EXPECT_EQ(rs->ValueMatrix(0, 0).ToInt(), first);
    EXPECT_EQ(rs->ValueMatrix(5, 0).ToInt(), first);
    // One save asks for one reload.
    EXPECT_EQ(reloads, 1);
    ASSERT_FALSE(customShot.empty());
    auto shot = DrawingSurface::LoadPngFile(customShot);
    ASSERT_TRUE(shot);
    EXPECT_EQ(Pixel(*shot, int(pageX) + 42 + 11, int(pageY) + 270 + 11), Screen(first)); // slot 12, now selected
    EXPECT_FALSE(paletteShot.empty());
}

} // namespace
