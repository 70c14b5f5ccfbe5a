// Reading a pixel of the X server's root window (the whole screen, other programs included).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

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
