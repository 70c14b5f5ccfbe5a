#pragma once
// One snapshot of a whole design: the opacity pair and clones of all layers under their keys.
#include <cstdint>
#include <memory>

#include "platform/core/DispatchObject.h"
#include "platform/core/KeyedCollection.h"

namespace pv {

class cHistory : public DispatchObject {
public:
    cHistory() : Layers(KeyedCollection::New(false)) {} // keys repeat as in the design
    std::string TypeName() const override { return "cHistory"; }

    int32_t OpacityAllLayers = 0;
    bool UseOpacityAllLayers = false;
    std::shared_ptr<KeyedCollection> Layers; // index 0 = top-most layer
};

} // namespace pv
