#pragma once
#include <cstdint>

namespace pv {

// One stop of a gradient or a colour-slider track.
struct cColorStop {
    double Offset = 0;   // 0..1
    int32_t Color = 0;   // colour number, red in the low byte
    double Alpha = 0;    // 0..1
};

} // namespace pv
