// Reading a pixel of the X server's root window (the whole screen, other programs included), whether
// the X server draws OpenGL on a graphics device, which X errors the program outlives, and when the X
// server saw a button pressed.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <filesystem>

namespace pv::ui_detail {

int32_t X11ScreenPixel(int x, int y) {
    static Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    Window root = DefaultRootWindow(display);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, root, &a) || x < 0 || y < 0 || x >= a.width || y >= a.height) return -1;
    XImage* img = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return -1;
    unsigned long p = XGetPixel(img, 0, 0);
    auto channel = [&](unsigned long mask) {
        if (!mask) return 0;
        int shift = __builtin_ctzl(mask);
        unsigned long v = (p & mask) >> shift, max = mask >> shift;
        return int(v * 255 / max);
    };
    int r = channel(img->red_mask), g = channel(img->green_mask), b = channel(img->blue_mask);
    XDestroyImage(img);
    return r | (g << 8) | (b << 16);
}

bool X11HasDirectRendering() {
    // A graphics device node, and an X server that lets clients render on it (DRI2 or DRI3). Xvfb and
    // servers without a device have neither; their OpenGL is a software rasteriser.
    std::error_code ec;
    bool device = false;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) device = true;
    }
    if (!device) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    const bool dri = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                     XQueryExtension(display, "DRI2", &opcode, &event, &error);
    XCloseDisplay(display);
    return dri;
}

} // namespace pv::ui_detail

namespace pv::ui_detail {

// The pointer's position on the X screen, asked from the server (SDL's global state is only as new as
// the last raw input event it saw, which synthetic input does not produce). False without X.
bool X11PointerPosition(int& x, int& y) {
    static Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window root = DefaultRootWindow(display), rootReturn, child;
    int wx, wy;
    unsigned int mask;
    return XQueryPointer(display, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask) != 0;
}

} // namespace pv::ui_detail

namespace pv::ui_detail {

namespace {

XErrorHandler gPreviousXErrorHandler = nullptr;

// SDL wakes its waiting loop with a message to one of our windows, sent over a connection of its own;
// when that window is destroyed on the main connection just then, the server may take the destroy
// first and answer the message with BadWindow. Xlib's default handler ends the program on any error,
// so a dialog closed at the wrong moment would take the program and its unsaved work with it. A
// message to a window that is gone has nobody to reach; every other error goes on as before.
int OutliveMessagesToGoneWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return gPreviousXErrorHandler ? gPreviousXErrorHandler(display, error) : 0;
}

} // namespace

// Once, before SDL opens its connections: SDL hands errors on to the handler it finds, also while its
// video ends and it closes those connections, where a late error still arrives.
bool X11ButtonPress(const SDL_SysWMmsg* m, int& button, uint32_t& timeMs, int& x, int& y) {
    if (!m || m->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = m->msg.x11.event;
    if (e.type != ButtonPress) return false;
    button = int(e.xbutton.button);
    timeMs = uint32_t(e.xbutton.time);
    x = e.xbutton.x_root;
    y = e.xbutton.y_root;
    return true;
}

void X11InstallErrorHandler() {
    static const bool installed = [] {
        gPreviousXErrorHandler = XSetErrorHandler(OutliveMessagesToGoneWindows);
        return true;
    }();
    (void)installed;
}

} // namespace pv::ui_detail
