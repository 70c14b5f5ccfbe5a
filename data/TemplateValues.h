#pragma once
// What a template takes: the rule every item of a template file and every entry it brings is checked by
// before anything of the file is stored, and before the export writes one. A stored template that an
// earlier build took may hold anything; its texts are laid out only as far as the editors take them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/LibraryValues.h"
#include "platform/core/Variant.h"

namespace pv::templatevalues {

using libraryvalues::Fault;

// What the save dialog's description box takes.
inline constexpr size_t MaxDescriptionCharacters = 1000;
// Layers of one template: far more than a design holds, few enough that a load stays short.
inline constexpr size_t MaxLayers = 1000;
// Image IDs of an entry (the base icons chosen), colours of a replacement.
inline constexpr size_t MaxListItems = 65536;
// Stops of a gradient.
inline constexpr size_t MaxGradientStops = 1000;
// The side of a thumbnail, in pixels (the program writes 64 x 64).
inline constexpr int MaxPictureSide = 1024;
// Whole-design opacity in percent.
inline constexpr double MinOpacity = 0, MaxOpacity = 100;

// Why a template is not taken: the layer (1 for the file's first "Content", 0 for its other items and the
// file as a whole) and the fault, whose column names the item or the key.
struct Refusal {
    int layer = 0;
    Fault fault;
    explicit operator bool() const { return bool(fault); }
    bool operator==(const Refusal&) const = default;
};

// The thumbnail ("Image"): a PNG picture that decodes, of at most MaxPictureSide pixels a side.
Fault CheckPicture(const Bytes& png);
// The description: a text of at most MaxDescriptionCharacters characters.
Fault CheckDescription(const Variant& value);
// A whole-design opacity ("Opacity": a whole number of percent), a switch ("UseOpacity": -1, 0 or 1).
Fault CheckOpacity(const Variant& value);
Fault CheckUseOpacity(const Variant& value);
// One template entry (a "Content" item, the JSON of a layer entry) with the layer's property bag in it:
// every key known to its reader, every text bounded (a text layer's text to what the text editor takes,
// names to what the library takes), every number in the range its reader takes, lists of whole numbers.
Fault CheckEntry(std::string_view content);
// A layer's property bag (its JSON text; "" is the empty bag).
Fault CheckBag(std::string_view settings);

// "Layer 3: TextContent has more than 1000 characters." in the user's language (`text` gives the text of
// a text key), or in English.
std::string Text(const Refusal& refusal, const std::function<std::string(const char* key)>& text);
std::string Text(const Refusal& refusal);

} // namespace pv::templatevalues
