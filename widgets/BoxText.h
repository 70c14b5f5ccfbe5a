#pragma once
// Texts of the lists' cells, bounded by their boxes: a name that an earlier build stored may hold 100,000
// characters, and its layout would hold every paint of the list.
#include <string>
#include <string_view>

#include "platform/core/VbText.h" // FirstCharacters

namespace pv {

// The most characters a box of w x h units can show in a font of that size (points): as many lines as
// the box is high in font heights (one for a single line) and one more, each as wide as the box in
// tenths of the font's height (no visible glyph is narrower), and one more.
size_t CharactersABoxShows(double w, double h, double fontSize, bool singleLine);
// The text, or its first characters a box shows ending in "…": what the box shows of the text is the same.
std::string TextForBox(std::string_view text, double w, double h, double fontSize, bool singleLine);

} // namespace pv
