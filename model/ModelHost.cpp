#include "model/ModelHost.h"

#include "platform/core/VbError.h"

namespace pv {

namespace {
std::shared_ptr<ModelHost>& Current() {
    static std::shared_ptr<ModelHost> host;
    return host;
}
} // namespace

void SetModelHost(std::shared_ptr<ModelHost> host) { Current() = std::move(host); }

ModelHost& Host() {
    if (!Current()) Raise(91, "The layer model has no host");
    return *Current();
}

bool HasModelHost() { return Current() != nullptr; }

} // namespace pv
