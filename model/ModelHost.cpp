#include "model/ModelHost.h"

#include "platform/core/VbError.h"

namespace pv {

namespace {
// Not owned: a plain pointer keeps nothing alive past its installer.
ModelHost* gHost = nullptr;
} // namespace

void SetModelHost(ModelHost* host) { gHost = host; }

ModelHost& Host() {
    if (!gHost) Raise(vberr::ObjectNotSet, "The layer model has no host");
    return *gHost;
}

bool HasModelHost() { return gHost != nullptr; }

} // namespace pv
