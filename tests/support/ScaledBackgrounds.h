#pragma once
// The shape library's rectangle and circle as the background of a wall shadow, at 50 %, centred and
// anchored at the bottom right, and the pixels of a picture that lie clearly on or off the placed
// background (2 pixels or more from its edge).
#include <cmath>
#include <string>
#include <vector>

namespace pvtest {

struct ScaledBackground {
    const char* what;
    std::string body; // the shape's element in a 256-unit document
    int pos;          // 0 centred, 9 the bottom right anchor (distance 0)
    double cx, cy;    // the centre of the placed background in 256ths of the side; it is 128 wide
    bool round;

    // The layer's bag: zoom 50 %, the anchor.
    std::string Settings() const {
        return R"({"ZoomPercent":50.0,"Distance":0.0,"Pos":)" + std::to_string(pos) + "}";
    }
    bool Inside(double x, double y, int side) const {
        const double k = side / 256.0, dx = x - cx * k, dy = y - cy * k;
        return round ? std::hypot(dx, dy) <= 64 * k : std::abs(dx) <= 64 * k && std::abs(dy) <= 64 * k;
    }
    // f(x, y, inside) for every pixel of a side x side picture that lies clearly on or off the background.
    template <class F>
    void ForClearPixels(int side, F f) const {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const bool in = Inside(px, py, side);
                if (in == Inside(px - 2, py, side) && in == Inside(px + 2, py, side) &&
                    in == Inside(px, py - 2, side) && in == Inside(px, py + 2, side))
                    f(x, y, in);
            }
    }
};

inline const std::vector<ScaledBackground>& ScaledBackgrounds() {
    static const std::string rectangle = "<path fill='#000000' d='M 0 0 L 256 0 L 256 256 L 0 256 Z'/>";
    static const std::string circle =
        "<path fill='#000000' d='M 128 0 A 128 128 0 1 1 128 256 A 128 128 0 1 1 128 0 Z'/>";
    static const std::vector<ScaledBackground> all = {
        {"rectangle, centred", rectangle, 0, 128, 128, false},
        {"rectangle, bottom right", rectangle, 9, 192, 192, false},
        {"circle, centred", circle, 0, 128, 128, true},
        {"circle, bottom right", circle, 9, 192, 192, true},
    };
    return all;
}

} // namespace pvtest
