// The built-in colour themes. The chooser draws "H" rows as the header line (their number is the
// number of columns), then the "C" rows, then the "S" rows; theme 1 keeps its "C" rows in stored order.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/shipdata/ShipData.h"

namespace shipdata {
namespace {

int32_t Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

int32_t Hex(uint32_t rrggbb) { return Rgb((rrggbb >> 16) & 255, (rrggbb >> 8) & 255, rrggbb & 255); }

// Mixes a colour towards white (amount > 0) or black (amount < 0); amount in -1..1.
int32_t Tint(uint32_t rrggbb, double amount) {
    auto ch = [&](int shift) {
        double c = (rrggbb >> shift) & 255;
        double v = amount >= 0 ? c + (255 - c) * amount : c * (1 + amount);
        return static_cast<int>(std::nearbyint(std::clamp(v, 0.0, 255.0)));
    };
    return Rgb(ch(16), ch(8), ch(0));
}

std::string Percent(double amount) {
    return std::to_string(static_cast<int>(std::nearbyint(std::fabs(amount) * 100))) + "%";
}

ColorTheme OfficeThemes() {
    // A document theme of our own: two text/background pairs and six accents.
    struct Named {
        uint32_t rgb;
        const char* name;
    };
    const Named theme[] = {
        {0xFFFFFF, "Background 1"}, {0x1F1F1F, "Text 1"},  {0xEEECE1, "Background 2"}, {0x2E4057, "Text 2"},
        {0x2B6CB0, "Accent 1"},     {0xDD6B20, "Accent 2"}, {0x718096, "Accent 3"},     {0xD69E2E, "Accent 4"},
        {0x3182CE, "Accent 5"},     {0x38A169, "Accent 6"},
    };
    const Named standard[] = {
        {0xB91C1C, "Dark Red"}, {0xEF4444, "Red"},   {0xF59E0B, "Orange"},    {0xFACC15, "Yellow"}, {0x84CC16, "Light Green"},
        {0x16A34A, "Green"},    {0x0EA5E9, "Light Blue"}, {0x2563EB, "Blue"}, {0x1E3A8A, "Dark Blue"}, {0x7E22CE, "Purple"},
    };
    ColorTheme t{1, "Office Themes", {}};
    for (const auto& c : theme) t.colors.push_back({'H', Hex(c.rgb), c.name});
    // Five rows of lighter and darker variants, row by row across the ten columns (stored order).
    for (int row = 0; row < 5; ++row) {
        for (const auto& c : theme) {
            int r = (c.rgb >> 16) & 255, g = (c.rgb >> 8) & 255, b = c.rgb & 255;
            double lum = (0.299 * r + 0.587 * g + 0.114 * b) / 255;
            double amount;
            if (lum > 0.9) amount = -(std::array<double, 5>{0.05, 0.15, 0.25, 0.35, 0.5}[row]);
            else if (lum < 0.15) amount = std::array<double, 5>{0.5, 0.35, 0.25, 0.15, 0.05}[row];
            else amount = std::array<double, 5>{0.8, 0.6, 0.4, -0.25, -0.5}[row];
            t.colors.push_back({'C', Tint(c.rgb, amount),
                                std::string(c.name) + (amount >= 0 ? ", lighter " : ", darker ") + Percent(amount)});
        }
    }
    for (const auto& c : standard) t.colors.push_back({'S', Hex(c.rgb), c.name});
    return t;
}

ColorTheme Web() {
    ColorTheme t{2, "Web", {}};
    // The sixteen basic colour names of HTML as the header line.
    struct Named {
        uint32_t rgb;
        const char* name;
    };
    const Named basic[] = {
        {0x000000, "black"}, {0x808080, "gray"},  {0xC0C0C0, "silver"}, {0xFFFFFF, "white"},
        {0x800000, "maroon"}, {0xFF0000, "red"},  {0x800080, "purple"}, {0xFF00FF, "fuchsia"},
        {0x008000, "green"}, {0x00FF00, "lime"},  {0x808000, "olive"},  {0xFFFF00, "yellow"},
        {0x000080, "navy"},  {0x0000FF, "blue"},  {0x008080, "teal"},   {0x00FFFF, "aqua"},
    };
    for (const auto& c : basic) t.colors.push_back({'H', Hex(c.rgb), c.name});
    // The 216 web-safe colours.
    static const char* digits = "0369CF";
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                std::string name = "#";
                for (int v : {r, g, b}) name += std::string(2, digits[v]);
                t.colors.push_back({'C', Rgb(r * 51, g * 51, b * 51), name});
            }
    // Further named colours of CSS that web pages use often.
    const Named extra[] = {
        {0xFFA500, "orange"},    {0xFFD700, "gold"},         {0xFF7F50, "coral"},      {0xFA8072, "salmon"},
        {0xDC143C, "crimson"},   {0xFF1493, "deeppink"},     {0xEE82EE, "violet"},     {0x4B0082, "indigo"},
        {0x6A5ACD, "slateblue"}, {0x4169E1, "royalblue"},    {0x87CEEB, "skyblue"},    {0x40E0D0, "turquoise"},
        {0x2E8B57, "seagreen"},  {0x9ACD32, "yellowgreen"},  {0xD2691E, "chocolate"},  {0xF5F5DC, "beige"},
    };
    for (const auto& c : extra) t.colors.push_back({'S', Hex(c.rgb), c.name});
    return t;
}

} // namespace

std::vector<ColorTheme> BuiltInColorThemes() { return {OfficeThemes(), Web()}; }

} // namespace shipdata
