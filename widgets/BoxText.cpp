#include "widgets/BoxText.h"

#include <algorithm>
#include <cmath>

namespace pv {

namespace {
// Font points to units, as the text layout takes them.
constexpr double kUnitsPerPoint = 96.0 / 72.0;
// The narrowest advance of a visible glyph, in font heights (a hair space's).
constexpr double kNarrowest = 0.1;
} // namespace

size_t CharactersABoxShows(double w, double h, double fontSize, bool singleLine) {
    const double em = std::max(1.0, (std::isfinite(fontSize) ? fontSize : 0) * kUnitsPerPoint);
    const auto count = [](double v) { return std::isfinite(v) && v > 0 ? size_t(std::min(v, 1e6)) : size_t(0); };
    const size_t perLine = count(w / (em * kNarrowest)) + 1;
    const size_t lines = singleLine ? 1 : count(h / em) + 1;
    return lines * perLine + 1;
}

std::string TextForBox(std::string_view text, double w, double h, double fontSize, bool singleLine) {
    const std::string_view shown = FirstCharacters(text, CharactersABoxShows(w, h, fontSize, singleLine));
    return shown.size() == text.size() ? std::string(text) : std::string(shown) + "\xE2\x80\xA6";
}

} // namespace pv
