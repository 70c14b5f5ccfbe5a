#pragma once
// Creates objects of component libraries by file path and class name, without registration.
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/ComponentAbi.h"
#include "platform/core/DispatchObject.h"

namespace pv {

// A loaded component library. Libraries stay loaded for the rest of the process, so every object
// they handed out can outlive its creator's interest in the library.
struct ComponentLibrary {
    std::string path; // canonical
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
};

class RegFreeLoader : public DispatchObject {
public:
    // Raises 53 for a missing file, 48 for a file that is no loadable library, 453 for a library
    // without the four entry points, 429 for a class the library does not have; a failing
    // construction passes the component's own error on. The flag has no effect.
    std::shared_ptr<DispatchObject> CreateFromDll(const std::string& path, std::string_view className,
                                                  bool flag = true);

    // Loads a library once per path and checks its entry points (same errors as above).
    static const ComponentLibrary& Load(const std::string& path);

    std::string TypeName() const override { return "RegFreeLoader"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;
};

} // namespace pv
