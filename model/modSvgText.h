#pragma once
// What the layer model reads out of SVG text: style attributes and path data, in document order.
#include <optional>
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

// A document of the 256 square (viewBox "0 0 256 256") turned upside down and squeezed to h of its
// height about the centre line: a point at y goes to 128 + h (128 - y). The SVG library draws nothing at
// all where a group opacity, a mask or a filter lies under a flip, so the flip is put on each shape and
// image and every other transform is taken through it: drawn upright, the document shows the mirror
// image with its groups, masks and filters unflipped. Nothing for a document outside what the SVG surface
// writes (nested viewports, markers, text, other filter effects, other units), which the caller draws
// upright through that surface first.
std::optional<std::string> MirroredDocument(std::string_view svgText, double h);

} // namespace pv::modSvgText
