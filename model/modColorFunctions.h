#pragma once
// Colour conversions, the colour arithmetic of the filters and the walk over the colours of SVG text.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/cColorItem.h"
#include "model/cColorStop.h"

namespace pv {
class cSVGItem;
class KeyedCollection;
}

namespace pv::modColorFunctions {

// "#FF8000", "ff8000": characters 1-2, 3-4, 5-6 read as hexadecimal; no digit gives 0.
void HEXtoRGB(std::string_view text, uint8_t& R, uint8_t& G, uint8_t& B);
std::string RGBtoHex(uint8_t R, uint8_t G, uint8_t B); // "FF0800"
void SplitColorToRGB(int32_t color, uint8_t& R, uint8_t& G, uint8_t& B);
// Three channel texts of an SVG colour ("50%", "20%", "0%"): each % of 255, cut. Fewer than three: error 9.
std::shared_ptr<cColorItem> ColorArrayToColorItem(std::span<const std::string> parts);
void RGB2HSL(uint8_t R, uint8_t G, uint8_t B, int32_t& H, uint8_t& S, uint8_t& L);
void HSL2RGB(int32_t H, uint8_t S, uint8_t L, uint8_t& R, uint8_t& G, uint8_t& B);

std::vector<cColorStop> ColorStopDummy();
std::vector<cColorStop> ColorStopsHue();
// The colour tools pass their colour item; it is not used.
inline std::vector<cColorStop> ColorStopDummy(const cColorItem&) { return ColorStopDummy(); }
inline std::vector<cColorStop> ColorStopsHue(const cColorItem&) { return ColorStopsHue(); }

// Filter arithmetic.
std::shared_ptr<cColorItem> RGBToGray(const cColorItem& x);
std::shared_ptr<cColorItem> RGBToBlack();
std::shared_ptr<cColorItem> ChangeHSL(const cColorItem& x, const cColorItem& offsets);
// Screen blend of the tint's set channels into base; changes and returns base.
std::shared_ptr<cColorItem> ColorizeColorItem(std::shared_ptr<cColorItem> base, const cColorItem& tint);
// The first pair whose old colour lies within +0..+3 of x on every channel sets x to the new colour.
// Lists of different lengths change nothing. Changes and returns x.
std::shared_ptr<cColorItem> ReplaceColor(std::shared_ptr<cColorItem> x, std::span<const int32_t> oldColors,
                                         std::span<const int32_t> newColors);
std::shared_ptr<cColorItem> ReplaceColor(std::shared_ptr<cColorItem> x, const cSVGItem& layer);

// A channel value 0..255 as the percent text the filters write: 128 -> "50.20%", 1 -> ".39%".
std::string ChannelPercentText(double value);

// The colour walk: every declaration of every "style" attribute that holds ":rgb(", in document order.
struct ColorDeclaration {
    std::string declaration;          // the whole declaration text
    size_t rgbPos = 0;                // position of ":rgb(" within it
    std::vector<std::string> channels; // text after ":rgb(", ")" removed, split at ","
};
std::vector<ColorDeclaration> ColorDeclarations(std::string_view svgText);

// Distinct colour numbers of the stored images of the layers, in order of first appearance.
std::vector<int32_t> GetAllColors(std::span<const std::shared_ptr<cSVGItem>> layers);
// The same over a keyed collection of layers, as a collection of the numbers under their decimal text.
std::shared_ptr<KeyedCollection> GetAllColors(const KeyedCollection& layers);
// The same over one SVG text, adding to a list that may already hold colours.
void CollectColors(std::string_view svgText, std::vector<int32_t>& colors);
// Percent channels written as byte values: fill:rgb(50.196078%,0%,100%) -> fill:rgb(128,0,255).
std::string RGBPercentToRGBValues(const std::string& svgText);

// Replaces every occurrence of what by with, in place; returns the number of replacements.
size_t ReplaceAll(std::string& text, std::string_view what, std::string_view with);

// A series of whole-text replacements of colour texts ":rgb(...)" (channels without ")"), each acting
// on the result of the ones before, as ReplaceAll in turn would. The text is split once at its
// colour texts, so a replacement costs no scan of the whole text; any other text to replace, or
// colour texts nested in each other, fall back to replacing in the whole text.
class ColorTextRewriter {
public:
    explicit ColorTextRewriter(std::string text);
    void Replace(const std::string& oldText, const std::string& newText);
    std::string Text() const;

private:
    std::string text_;                      // used directly when the colour texts nest
    bool split_ = false;
    std::vector<std::string> pieces_;       // text between colour texts, around them
    std::vector<std::string> tokens_;       // the colour texts; pieces_[i] precedes tokens_[i]
    std::unordered_map<std::string, std::vector<size_t>> where_; // token text -> positions
};

} // namespace pv::modColorFunctions
