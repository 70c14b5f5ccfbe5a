#pragma once
// One small drawing of each kind the shipped icon library holds, in the form its source package gives
// it (a 256-unit view box, filled paths in the style's colour, a Duotone's under-shape at opacity 0.2)
// and with the colours the library build puts in; a design element as the elements folder holds it; and
// a text layer. The drawings differ top and bottom (a roof over a house), so that a picture upside down
// shows. The library build stores a drawing as the SVG import does (modPixelOps::NormaliseImportedSvg:
// icons fitted to the square, elements centred and enlarged).
#include <string>
#include <vector>

namespace pvtest {

struct LibraryStyle {
    const char* style;
    // The drawing as the package or the elements folder gives it; empty for the text layer.
    std::string source;
    // The layer's bag beside placement (a text layer's text).
    std::string settings;
    bool designElement = false;
    // The drawing's colour as 0xRRGGBB, -1 where the library leaves it to the document (black).
    int colour = -1;
};

inline std::string StyleDocument(const std::string& fill, const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" fill=")" + fill + R"(">)" + body +
           "</svg>";
}

// A solid roof over the outline of a house whose walls are w wide.
inline std::string HouseOutline(int w) {
    const std::string in0 = std::to_string(56 + w), in1 = std::to_string(200 - w), top = std::to_string(112 + w),
                      bottom = std::to_string(232 - w);
    return "<path d=\"M128,24L232,112H24Z\"/><path d=\"M56,112H200V232H56Z M" + in0 + "," + top + "V" + bottom +
           "H" + in1 + "V" + top + "Z\"/>";
}

inline const std::vector<LibraryStyle>& LibraryStyles() {
    static const std::vector<LibraryStyle> styles = {
        {"Strokes", StyleDocument("currentColor", HouseOutline(16)), R"({"Style":"Strokes"})"},
        {"Slimline", StyleDocument("currentColor", HouseOutline(12)), R"({"Style":"Slimline"})"},
        {"Hairline", StyleDocument("#38BDF8", HouseOutline(8)), R"({"Style":"Hairline"})", false, 0x38BDF8},
        {"Bold", StyleDocument("#F59E0B", HouseOutline(24)), R"({"Style":"Bold"})", false, 0xF59E0B},
        {"Shapes", StyleDocument("currentColor", "<path d=\"M128,24L232,112H24Z\"/><path d=\"M56,112H200V232H56Z\"/>"),
         R"({"Style":"Shapes"})"},
        {"Duotone",
         StyleDocument("#A78BFA", "<path d=\"M72,128H184V216H72Z\" opacity=\"0.2\"/>" + HouseOutline(16)),
         R"({"Style":"Duotone"})", false, 0xA78BFA},
        {"Design element",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
         R"(<path fill="#000000" d="M 128 24 L 232 112 L 200 112 L 200 232 L 56 232 L 56 112 L 24 112 Z"/></svg>)",
         R"({"Style":"Design Elements"})", true},
        {"Text", "", R"({"TextContent":"T","TextFontSize":200,"TextFontBold":true})"},
    };
    return styles;
}

} // namespace pvtest
