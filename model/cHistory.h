#pragma once
// One snapshot of a whole design: the opacity pair and clones of all layers under their keys. A stored
// clone is never changed: states share the clone of a layer that did not change between them, and a
// state whose layer must differ gets another clone in its own Layers.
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
