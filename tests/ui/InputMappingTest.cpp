// Translation at the backend boundary: SDL keys to virtual-key codes, text to UTF-16 key presses.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "platform/ui/ClickCounter.h"
#include "platform/ui/UiBackend.h"
#include "UiTestSupport.h"

using namespace pv;

TEST(InputMapping, SdlKeysBecomeVirtualKeyCodes) {
    const std::pair<int32_t, int> table[] = {
        {SDLK_a, 65}, {SDLK_z, 90}, {SDLK_0, 48}, {SDLK_9, 57}, {SDLK_F1, 112}, {SDLK_F12, 123},
        {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},
        {SDLK_SPACE, 32}, {SDLK_PAGEUP, 33}, {SDLK_PAGEDOWN, 34}, {SDLK_END, 35}, {SDLK_HOME, 36},
        {SDLK_LEFT, 37}, {SDLK_UP, 38}, {SDLK_RIGHT, 39}, {SDLK_DOWN, 40}, {SDLK_INSERT, 45},
        {SDLK_DELETE, 46}, {SDLK_LSHIFT, 16}, {SDLK_RCTRL, 17}, {SDLK_LALT, 18}, {SDLK_KP_0, 96},
        {SDLK_KP_9, 105}, {SDLK_COMMA, 188}, {SDLK_MINUS, 189}, {SDLK_PERIOD, 190}, {SDLK_UNKNOWN, 0},
    };
    for (auto [sdl, vk] : table) EXPECT_EQ(ui_detail::SdlKeyToVk(sdl), vk) << sdl;
}

// A double click is counted by when the presses happened: a program that reads the second press late
// still gets its double click, and one that reads two far-apart presses together gets two clicks.
TEST(InputMapping, DoubleClicksCountByWhenThePressesHappened) {
    struct Press {
        int button;
        uint32_t timeMs;
        int x, y;
        int clicks;
    };
    const Press presses[] = {
        {1, 1000, 10, 10, 1},
        {1, 1500, 12, 9, 2},   // within the time and the radius
        {1, 1600, 12, 9, 3},
        {1, 2101, 12, 9, 1},   // too late
        {1, 2200, 45, 9, 1},   // too far
        {3, 2300, 45, 9, 1},   // another button
        {1, 2400, 45, 9, 1},
        {1, 0xFFFFFF00u, 0, 0, 1},
        {1, 0x00000050u, 0, 0, 2}, // the server's clock wrapped between the presses
    };
    pv::ui::ClickCounter counter;
    for (const Press& p : presses)
        EXPECT_EQ(counter.Press(p.button, p.timeMs, p.x, p.y), p.clicks) << p.button << " at " << p.timeMs;
    EXPECT_EQ(counter.Last(), 2);
}

TEST(InputMapping, TypedTextArrivesAsUtf16KeyPresses) {
    EXPECT_EQ(ui_detail::Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(ui_detail::Utf8ToUtf16("\xFF" "b\xE2\x82"), (std::u16string{0xFFFD, u'b', 0xFFFD, 0xFFFD}));

    headless::Enable();
    auto f = FormFactory::CreateForm(0, "", true, 100, 100, false);
    std::vector<std::string> log;
    auto p = f->Widgets().Add(std::make_shared<pvtest::Probe>("T", &log), "txt", 0, 0, 50, 50);
    f->Show();
    p->Widget().SetFocus();
    log.clear();
    int formSaw = 0;
    f->KeyPress.Connect([&](int& k) {
        ++formSaw;
        if (k == 'x') k = 0; // the form may swallow a character
    });
    headless::TypeText(*f, "x\xC3\xA9");
    headless::PressKey(*f, 13);
    EXPECT_EQ(formSaw, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"T:KeyPress233", "T:KeyDown13", "T:KeyPress13"}));
}
