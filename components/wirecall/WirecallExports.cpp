// The component entry points of Wirecall.so.
#include "components/wirecall/cAspRequest.h"
#include "components/wirecall/cAspResponse.h"
#include "components/wirecall/cClient.h"
#include "components/wirecall/cRPC.h"
#include "components/wirecall/cServer.h"
#include "platform/com/ComponentAbi.h"

namespace {
// Hands the new object out as its DispatchObject base, so that one function type serves the whole
// class table.
template <class T>
std::shared_ptr<pv::DispatchObject> Create() {
    return std::make_shared<T>();
}

// A class added here needs a constructor without arguments, since Create passes none.
const pv::ComponentClass kClasses[] = {
    {"cRPC", &Create<wirecall::cRPC>},
    {"cServer", &Create<wirecall::cServer>},
    {"cAspResponse", &Create<wirecall::cAspResponse>},
    {"cAspRequest", &Create<wirecall::cAspRequest>},
    {"cClient", &Create<wirecall::cClient>},
};
} // namespace

PV_COMPONENT_ENTRY_POINTS("Wirecall", kClasses)
