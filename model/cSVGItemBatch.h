#pragma once
// A change of several steps to a layer: the design that holds the layer hears of it once, when the
// outermost batch ends (also when it ends by an error, then without raising a second one).
#include <exception>

#include "model/cDesign.h"
#include "model/cSVGItem.h"

namespace pv {

class cSVGItem::Batch {
public:
    explicit Batch(cSVGItem& layer)
        : layer_(layer), outer_(!layer.batching_), unwinding_(std::uncaught_exceptions()) {
        layer_.batching_ = true;
    }
    ~Batch() noexcept(false) {
        if (!outer_) return;
        layer_.batching_ = false;
        if (!layer_.batchTouched_) return;
        layer_.batchTouched_ = false;
        if (!layer_.owner_) return;
        if (std::uncaught_exceptions() > unwinding_) {
            try {
                layer_.owner_->LayerTouched(layer_);
            } catch (...) { // the error that ends the change is the one reported
            }
            return;
        }
        layer_.owner_->LayerTouched(layer_);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    cSVGItem& layer_;
    bool outer_;
    int unwinding_;
};

} // namespace pv
