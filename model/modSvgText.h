#pragma once
// What the layer model reads out of SVG text: style attributes and path data, in document order.
#include <string>
#include <string_view>
#include <vector>

namespace pv::modSvgText {

// The values of all "style" attributes, elements without one skipped.
std::vector<std::string> StyleAttributeValues(std::string_view svgText);

// The "d" attribute of every element named exactly "path". A path without "d" raises error 91. With
// rectangles, every "rect" element too, as the path data of its box (x, y, width and height; 0 where
// missing), in document order with the paths.
std::vector<std::string> PathDataValues(std::string_view svgText, bool rectangles = false);

} // namespace pv::modSvgText
