/*
 * Converts between a colour number and the six optional parts. Setting a number derives H, s and l
 * from RGB, while reading one uses RGB alone.
 */
#include "model/cColorItem.h"

#include <cmath>

#include "model/modColorFunctions.h"
#include "platform/core/VbError.h"

namespace pv {

namespace {
int32_t Channel(const cColorItem::Part& p) {
    if (!p) return 0;
    // NaN would pass both range checks below and reach the integer cast, which is undefined for
    // it.
    if (std::isnan(*p)) Raise(vberr::Overflow);
    double v = std::nearbyint(*p);
    if (v > 255) return 255;
    if (v < 0) return 0; // a negative part would otherwise borrow from the next channel
    return static_cast<int32_t>(v);
}
} // namespace

int32_t cColorItem::Color() const {
    if (IsEmptyRGB()) return -1;
    // Parts 255, 128 and 0 give 255 + 32768 + 0 = 33023.
    return Channel(r_) + 256 * Channel(g_) + 65536 * Channel(b_);
}

void cColorItem::Color(int32_t value) {
    if (value == -1) {
        InitColor();
        return;
    }
    uint8_t R, G, B, S, L;
    int32_t H;
    modColorFunctions::SplitColorToRGB(value, R, G, B);
    r_ = R;
    g_ = G;
    b_ = B;
    modColorFunctions::RGB2HSL(R, G, B, H, S, L);
    h_ = H;
    s_ = S;
    l_ = L;
}

bool cColorItem::Equal(const cColorItem& o) const {
    // Tells an empty colour (-1) from black (0), whose parts compare equal below.
    if (Color() != o.Color()) return false;
    auto same = [](const Part& a, const Part& b) { return a.value_or(0) == b.value_or(0); };
    return same(r_, o.r_) && same(g_, o.g_) && same(b_, o.b_) && same(h_, o.h_) && same(s_, o.s_) &&
           same(l_, o.l_);
}

} // namespace pv
