#pragma once
// Drawings sent from outside that end or hold the SVG library when it draws them in the program's process:
// a convolution kernel that makes it panic, and drawings that take it minutes and gigabytes.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace hostile {

inline std::string Svg100(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>";
}

// A 1 KB drawing whose kernel of columns x rows cells ends the process (21 x 21: 441 ones).
inline std::string Kernel(int columns, int rows) {
    std::string ones;
    for (int i = 0; i < columns * rows; ++i) ones += i ? " 1" : "1";
    return Svg100("<filter id=\"f\"><feConvolveMatrix order=\"" + std::to_string(columns) + " " +
                  std::to_string(rows) + "\" kernelMatrix=\"" + ones +
                  "\"/></filter><rect width=\"100\" height=\"100\" filter=\"url(#f)\"/>");
}
inline std::string PanickingKernel() { return Kernel(21, 21); }

// 324 bytes of noise that never ends drawing.
inline std::string EndlessTurbulence() {
    return Svg100("<filter id=\"t\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"1000000000\"/></filter>"
                  "<rect width=\"100\" height=\"100\" filter=\"url(#t)\"/>");
}

// Path data of that many points at random over the square.
inline std::string RandomPoints(int points, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(0, 100);
    std::string d = "M";
    char xy[40];
    for (int i = 0; i < points; ++i) {
        std::snprintf(xy, sizeof xy, " %.2f,%.2f", coordinate(random), coordinate(random));
        d += xy;
    }
    return d;
}

// One path of that many points at random over the square, filled even-odd.
inline std::string RandomEvenOddPath(int points, unsigned seed = 1) {
    return Svg100("<path fill-rule=\"evenodd\" d=\"" + RandomPoints(points, seed) + " Z\"/>");
}

// A star of that many corners (an odd number), every edge across the whole star, filled even-odd.
inline std::string Star(int corners) {
    const int step = corners / 2;
    std::string d = "M";
    char xy[40];
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * M_PI * double(i) * step / corners;
        std::snprintf(xy, sizeof xy, " %.3f,%.3f", 50 + 45 * std::cos(a), 50 + 45 * std::sin(a));
        d += xy;
    }
    return Svg100("<path fill-rule=\"evenodd\" d=\"" + d + " Z\"/>");
}

// That many blurs and dilations, each on the one before.
inline std::string ChainedFilter(int pairs) {
    std::string steps;
    for (int i = 0; i < pairs; ++i)
        steps += "<feGaussianBlur stdDeviation=\"1\"/><feMorphology operator=\"dilate\" radius=\"1\"/>";
    return Svg100("<filter id=\"f\">" + steps + "</filter><rect x=\"40\" y=\"40\" width=\"20\" height=\"20\" "
                  "filter=\"url(#f)\"/>");
}

// A line of that many points at random, stroked `width` wide with round joins.
inline std::string WideRoundStroke(int points, double width, unsigned seed = 2) {
    const std::string d = RandomPoints(points, seed);
    char w[32];
    std::snprintf(w, sizeof w, "%g", width);
    return Svg100("<path fill=\"none\" stroke=\"#000\" stroke-width=\"" + std::string(w) +
                  "\" stroke-linejoin=\"round\" d=\"" + d + "\"/>");
}

} // namespace hostile
