// The component entry points of Sealbox.so.
#include "components/sealbox/cSealbox.h"
#include "platform/com/ComponentAbi.h"

namespace {
std::shared_ptr<pv::DispatchObject> CreateSealbox() {
    // The address of this function lies inside the library itself, which lets ModuleFolder find
    // the folder that holds Sealbox.so.
    return std::make_shared<sealbox::cSealbox>(pv::ModuleFolder(reinterpret_cast<const void*>(&CreateSealbox)));
}

const pv::ComponentClass kClasses[] = {{"cSealbox", &CreateSealbox}};
} // namespace

PV_COMPONENT_ENTRY_POINTS("Sealbox", kClasses)
