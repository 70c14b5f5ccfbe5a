#pragma once
// Drawings sent from outside that end or hold the SVG library when it draws them in the program's process:
// a convolution kernel that makes it panic, drawings that take it minutes and gigabytes, and those that reach
// the same inside gzip, inside data: images, by the size of text or by a tile.
#include <zlib.h>

#include <cmath>
#include <cstdint>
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

// The bytes gzipped, as an .svgz file holds a drawing.
inline std::string Gzipped(const std::string& bytes) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, uLong(bytes.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = uInt(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? uint8_t(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// The kernel gzipped twice (under 200 bytes): the program inflates it once, the SVG library once more.
inline std::string KernelGzippedTwice() { return Gzipped(Gzipped(PanickingKernel())); }

// A drawing as the image of a data: address, the SVG library drawing it in the same process.
inline std::string ImageOf(const std::string& drawing) {
    return Svg100("<image width=\"100\" height=\"100\" href=\"data:image/svg+xml;base64," + Base64(drawing) + "\"/>");
}

// Text of 1e9 units in a drawing of 256: the SVG library's line height passes what it counts in (it ends the
// process drawn at 256 pixels).
inline std::string HugeText() {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><text font-size=\"1e9\">W</text></svg>";
}

// A tile of a flood of 0.0001 x 0.0001 units just left of the drawing: no pixel to tile.
inline std::string TileWithoutPixels() {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"1 0 256 256\"><filter id=\"f\"><feFlood x=\"0\" y=\"0\" "
           "width=\"0.0001\" height=\"0.0001\"/><feTile/></filter><rect width=\"256\" height=\"256\" "
           "filter=\"url(#f)\"/></svg>";
}

// A kernel of 400 ones whose order of 20 stands in CSS, where the SVG library does not take it: it reads the
// 400 numbers for the order of 3 and ends the process. `where`: "style", "element" (a style sheet's rule by
// the element's name) or "id".
inline std::string KernelOrderedByStyle(const std::string& where, int order = 20) {
    std::string ones;
    for (int i = 0; i < 400; ++i) ones += i ? " 1" : "1";
    const std::string rule = "order:" + std::to_string(order);
    const std::string sheet = where == "element" ? "<style>feConvolveMatrix{" + rule + "}</style>"
                              : where == "id"    ? "<style>#k{" + rule + "}</style>"
                                                 : "";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\">" + sheet +
           "<filter id=\"f\"><feConvolveMatrix id=\"k\"" + (where == "style" ? " style=\"" + rule + "\"" : "") +
           " kernelMatrix=\"" + ones + "\"/></filter><rect width=\"256\" height=\"256\" filter=\"url(#f)\"/></svg>";
}

// `count` rectangles of 16 x 16 over the drawing of 256 x 256, each with the attributes.
inline std::string Rects(int count, const std::string& attributes = "") {
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "<rect x=\"" + std::to_string(i % 16 * 16) + "\" y=\"" + std::to_string(i / 16 % 16 * 16) +
                "\" width=\"16\" height=\"16\"" + attributes + "/>";
    return body;
}

inline std::string Svg256(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\">" + body + "</svg>";
}

// A style sheet of `rules` rules, each an [id*=...] selector, over `rects` rectangles of ids each rule finds.
inline std::string IdSubstringRules(int rules, int rects) {
    std::string css, body;
    for (int i = 0; i < rules; ++i) css += "[id*=\"r" + std::to_string(i % 100) + "\"]{fill:#" + std::to_string(100 + i % 900) + "}";
    for (int i = 0; i < rects; ++i) body += "<rect id=\"r" + std::to_string(i) + "\" width=\"16\" height=\"16\"/>";
    return Svg256("<style>" + css + "</style>" + body);
}

// A style sheet of `rules` :nth-child() rules over `rects` sibling rectangles.
inline std::string NthChildRules(int rules, int rects) {
    std::string css;
    for (int i = 0; i < rules; ++i) css += "rect:nth-child(" + std::to_string(i) + "){fill:#" + std::to_string(100 + i % 900) + "}";
    return Svg256("<style>" + css + "</style>" + Rects(rects));
}

// `rects` rectangles, each drawn through one mask.
inline std::string MaskedRects(int rects) {
    return Svg256("<mask id=\"m\"><rect width=\"256\" height=\"256\" fill=\"#fff\"/></mask>" +
                  Rects(rects, " mask=\"url(#m)\""));
}

// `attributes` attributes over elements of `perElement` each.
inline std::string ManyAttributes(int attributes, int perElement) {
    std::string body;
    for (int given = 0; given < attributes;) {
        body += "<g";
        for (int i = 0; i < perElement && given < attributes; ++i, ++given) body += " a" + std::to_string(i) + "=\"1\"";
        body += "/>";
    }
    return Svg256(body);
}

} // namespace hostile
