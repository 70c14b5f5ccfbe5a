#pragma once
// The numbers a layer stores for its effect kind and its colour filter, by name. They stay plain
// integers: stored bags, templates and presets hold them as numbers.
#include <cstdint>

namespace pv {

// cSVGItem::EffType: the layer an effect layer belongs to is named by its EffSymbolKey.
namespace EffType {
inline constexpr int32_t None = 0;
inline constexpr int32_t LongShadow = 1;
inline constexpr int32_t WallShadow = 2;
inline constexpr int32_t Mirroring = 4;
inline constexpr int32_t Glow = 5;
} // namespace EffType

// cSVGItem::Filter: how the layer's colours are rewritten.
namespace FilterMode {
inline constexpr int32_t Unchanged = -1;
inline constexpr int32_t SingleColour = 0;
inline constexpr int32_t Grey = -2;
inline constexpr int32_t Replace = -3;
inline constexpr int32_t Colorize = -4;
inline constexpr int32_t HslShift = -5;
inline constexpr int32_t Gradient = -6;
} // namespace FilterMode

} // namespace pv
