#pragma once
// A colour with six optional parts: r, G, B (0-255), H (0-359, 360 after rounding), s and l (0-100).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/DispatchObject.h"

namespace pv {

class cColorItem : public DispatchObject {
public:
    using Part = std::optional<double>;

    cColorItem() = default;
    cColorItem(const cColorItem&) = default;
    cColorItem& operator=(const cColorItem&) = default;
    std::string TypeName() const override { return "cColorItem"; }

    std::shared_ptr<cColorItem> Clone() const { return std::make_shared<cColorItem>(*this); }

    Part r() const { return r_; }
    void r(Part v) { r_ = v; }
    Part G() const { return g_; }
    void G(Part v) { g_ = v; }
    Part B() const { return b_; }
    void B(Part v) { b_ = v; }
    Part H() const { return h_; }
    void H(Part v) { h_ = v; }
    Part s() const { return s_; }
    void s(Part v) { s_ = v; }
    Part l() const { return l_; }
    void l(Part v) { l_ = v; }

    void InitRGB() { r_.reset(); g_.reset(); b_.reset(); }
    void InitColor() { InitRGB(); h_.reset(); s_.reset(); l_.reset(); }

    // R + 256 G + 65536 B from the rounded parts (empty counts 0, clamped to 0..255); -1 with no RGB.
    int32_t Color() const;
    // -1 empties all parts; any other value sets r, G, B from its low three bytes and H, s, l from them.
    void Color(int32_t value);

    bool IsEmptyRGB() const { return !r_ && !g_ && !b_; }
    // Same colour number and the same six parts, an empty part counting as 0.
    bool Equal(const cColorItem& other) const;

private:
    Part r_, g_, b_, h_, s_, l_;
};

} // namespace pv
