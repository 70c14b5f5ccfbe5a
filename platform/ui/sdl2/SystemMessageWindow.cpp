// The system message box as a window of our own, drawn with Cairo and Pango: SDL's own box draws
// with X core fonts, which a bare X server does not have, and then shows nothing.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/ShortenedText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

namespace pv::ui_detail {

void PresentSurface(SDL_Window* window, DrawingSurface& picture, const SDL_Rect* area = nullptr); // Sdl2Backend.cpp

namespace {

// Layout in pixels and colours (red in the low byte), the program's dark look.
constexpr int kWidth = 440, kPad = 20, kButtonW = 90, kButtonH = 30;
constexpr int32_t kFace = 0x323232, kText = 0xE6E6E6, kAccent = 0 | (140 << 8) | (195 << 16),
                  kWhite = 0xFFFFFF;
constexpr double kFontSize = 10;
// Room a window manager's frame takes above and below a window; the height used without a display size.
constexpr int kFrameRoom = 60, kFallbackHeight = 600;
const char* const kFont = "Arial";

// The window an input event belongs to; 0 for other events.
Uint32 WindowOf(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_TEXTEDITING:
        return e.edit.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        return 0;
    }
}

// Input meant for a window the box covers: the box is modal, so it goes nowhere. Everything else (pictures
// to redraw, sizes, timers, the end of the program) waits until the box is gone.
bool IsInput(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    case SDL_WINDOWEVENT:
        return e.window.event == SDL_WINDOWEVENT_CLOSE;
    default:
        return false;
    }
}

std::string PlainLineBreaks(std::string text) {
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;)
        text.erase(p, 1);
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

double TextHeight(const std::string& text) {
    auto scratch = DrawingSurface::NewImage(1, 1);
    auto cc = scratch->NewContext();
    cc->SetFont(kFont, kFontSize, kText);
    return cc->DrawTextInBox(0, 0, kWidth - 2 * kPad, 100000, text, false, 0, 0, false).height;
}

struct Box {
    SDL_Window* window = nullptr;
    int height = 0;
    SDL_Rect button{};
    ~Box() {
        if (window) SDL_DestroyWindow(window);
    }

    void Present(const std::string& text) const {
        auto s = DrawingSurface::NewImage(kWidth, height);
        {
            auto cc = s->NewContext();
            cc->Rectangle(0, 0, kWidth, height);
            cc->SetSourceColour(kFace);
            cc->Fill();
            cc->SetFont(kFont, kFontSize, kText);
            cc->DrawTextInBox(kPad, kPad, kWidth - 2 * kPad, button.y - 2 * kPad, text, false, 0, 0, false);
            cc->RoundedRectangle(button.x, button.y, button.w, button.h, 3);
            cc->SetSourceColour(kAccent);
            cc->Fill();
            cc->SetFont(kFont, kFontSize, kWhite, true);
            cc->DrawTextInBox(button.x, button.y, button.w, button.h, "OK", true, 2);
        }
        PresentSurface(window, *s);
    }
};

} // namespace

// Shows the message until OK, Enter, Escape or the window's close; false when no window could be made.
// Input to other windows is dropped; their other events wait until the box is gone.
bool ShowSystemMessageWindow(const std::string& title, const std::string& message) {
    // Never taller than the display's usable area: a longer text is shortened in the middle, so that its
    // subject and its end (what to do) stay.
    SDL_Rect usable{0, 0, 0, 0};
    const int most = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 ? usable.h - kFrameRoom : kFallbackHeight;
    const int textRoom = std::max(16, most - (kPad + kPad + kButtonH + kPad));
    const std::string text = ShortenedInTheMiddle(PlainLineBreaks(message), [&](const std::string& t) {
        return TextHeight(t) <= textRoom;
    });
    Box box;
    const int textH = int(std::ceil(std::max(TextHeight(text), 16.0)));
    box.height = kPad + textH + kPad + kButtonH + kPad;
    box.button = {(kWidth - kButtonW) / 2, box.height - kPad - kButtonH, kButtonW, kButtonH};
    box.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                  box.height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!box.window) return false;
    SDL_RaiseWindow(box.window);
    const Uint32 id = SDL_GetWindowID(box.window);
    box.Present(text);

    std::vector<SDL_Event> others;
    bool done = false;
    while (!done) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 200)) {
            box.Present(text); // nothing arrived: keep the picture fresh after an uncovered window
            continue;
        }
        if (WindowOf(e) != id) {
            if (!IsInput(e)) others.push_back(e);
            continue;
        }
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                done = true;
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                box.Present(text);
        } else if (e.type == SDL_KEYDOWN) {
            const SDL_Keycode k = e.key.keysym.sym;
            done = k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE || k == SDLK_SPACE;
        } else if (e.type == SDL_MOUSEBUTTONUP) {
            const SDL_Point p{e.button.x, e.button.y};
            done = e.button.button == SDL_BUTTON_LEFT && SDL_PointInRect(&p, &box.button);
        }
    }
    for (SDL_Event& e : others)
        SDL_PushEvent(&e);
    return true;
}

} // namespace pv::ui_detail
