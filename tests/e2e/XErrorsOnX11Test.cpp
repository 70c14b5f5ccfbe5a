// X errors the program must outlive. SDL wakes its waiting loop with a message to one of our windows,
// sent over a connection of its own; when a click closes a dialog, the server may destroy the dialog's
// window before it takes that message and answer it with BadWindow, which Xlib's default handler
// turns into the end of the program (exit code 1), mid-session or when SDL closes its connections.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetEngine.h"
#include "tests/support/NeedsScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>

using namespace pv;

namespace {

// A message to a window that the server has destroyed already.
void SendToAGoneWindow(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, w);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.format = 32;
    XSendEvent(d, w, False, NoEventMask, &e);
}

// SDL's connection to the X server, found through one of its windows.
Display* SdlDisplay() {
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
        }
    return nullptr;
}

TEST(XErrorsOnX11DeathTest, AMessageToAGoneWindowEndsNeitherTheSessionNorItsClose) {
    PV_NEEDS_SCREEN(pvtest::ScreenMissing());
    // A process of its own: SDL may be running in this one from an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WidgetEngine::UseHeadless(false);
            if (WidgetEngine::IsHeadless()) std::_Exit(2);
            // During the session: the server's answer comes back at once.
            Display* own = XOpenDisplay(nullptr);
            if (!own) std::_Exit(3);
            SendToAGoneWindow(own);
            XSync(own, False);
            XCloseDisplay(own);
            // At the close: the answer is still on its way on SDL's connection when SDL's video ends
            // and closes it.
            auto form = FormFactory::CreateForm(0, "XErrors", true, 60, 40, false);
            form->Show();
            Display* sdl = SdlDisplay();
            if (!sdl) std::_Exit(4);
            form->Unload();
            SendToAGoneWindow(sdl);
            XFlush(sdl);
            WidgetEngine::UseHeadless(true);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
