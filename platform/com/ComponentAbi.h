#pragma once
// The component ABI: how a component library (Sealbox.so, Wirecall.so) hands out its objects.
//
// A component is a shared library that exports exactly these four C functions:
//
//   int32_t DllGetClassObject(const char* className,
//                             std::shared_ptr<pv::DispatchObject>* object,
//                             pv::ComponentError* error);
//       Creates an object of the named class (exact, case-sensitive name) into *object.
//       Returns ComResult::Ok; ClassNotAvailable for an unknown class; Fail when the class's
//       construction failed, with the error's number and description in *error; InvalidPointer
//       when object is null.
//   int32_t DllCanUnloadNow();     Ok when no object handed out by the library is alive, else False.
//   int32_t DllRegisterServer();   Ok; enters "<Library>.<class>" for every class, with the library's
//                                  own file path, into this process's class registry (CreateRegisteredObject).
//   int32_t DllUnregisterServer(); Ok; removes those entries again.
//
// C++ types cross these C entry points on purpose: every component and the program are built by the
// same compiler against the same platform headers and share one copy of the platform library, so a
// std::shared_ptr<pv::DispatchObject> and a VbError text are safe to pass. Exceptions never cross:
// failures travel as the return code plus ComponentError. Callers use the objects by member name
// (DispatchObject::Invoke); the typed C++ class stays private to its library.
//
// A component defines its class table and expands PV_COMPONENT_ENTRY_POINTS once:
//
//   const pv::ComponentClass kClasses[] = {{"cSealbox", &CreateSealbox}};
//   PV_COMPONENT_ENTRY_POINTS("Sealbox", kClasses)
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/DispatchObject.h"

namespace pv {

namespace ComResult {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t False = 1;
inline constexpr int32_t Fail = int32_t(0x80004005u);
inline constexpr int32_t InvalidPointer = int32_t(0x80004003u);
inline constexpr int32_t ClassNotAvailable = int32_t(0x80040111u);
} // namespace ComResult

struct ComponentError {
    int32_t number = 0;
    std::string description;
};

struct ComponentClass {
    const char* name;
    std::shared_ptr<DispatchObject> (*create)();
};

using DllGetClassObjectFn = int32_t (*)(const char*, std::shared_ptr<DispatchObject>*, ComponentError*);
using DllCanUnloadNowFn = int32_t (*)();
using DllRegisterServerFn = int32_t (*)();
using DllUnregisterServerFn = int32_t (*)();

// Component-side helpers behind the entry points.
int32_t ServeClassObject(std::span<const ComponentClass> classes, std::atomic<int>& liveObjects,
                         const char* className, std::shared_ptr<DispatchObject>* object, ComponentError* error);
int32_t RegisterComponentClasses(std::string_view library, const std::string& filePath,
                                 std::span<const ComponentClass> classes);
int32_t UnregisterComponentClasses(std::string_view library, std::span<const ComponentClass> classes);

// The file of the shared object (or executable) that holds the given address.
std::string ModuleFilePath(const void* addressInModule);
// Its folder, with a trailing "/".
std::string ModuleFolder(const void* addressInModule);

// The process's class registry, filled by DllRegisterServer: "Wirecall.cRPC" -> file and class.
// Lookups ignore case. Creating an unregistered name raises 429.
std::shared_ptr<DispatchObject> CreateRegisteredObject(std::string_view progId);
bool IsRegisteredClass(std::string_view progId);

} // namespace pv

#define PV_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))

#define PV_COMPONENT_ENTRY_POINTS(LIBRARY, CLASSES)                                                       \
    namespace {                                                                                            \
    std::atomic<int> pvLiveObjects{0};                                                                     \
    }                                                                                                      \
    PV_COMPONENT_EXPORT int32_t DllGetClassObject(const char* className,                                   \
                                                  std::shared_ptr<pv::DispatchObject>* object,             \
                                                  pv::ComponentError* error) {                             \
        return pv::ServeClassObject(CLASSES, pvLiveObjects, className, object, error);                    \
    }                                                                                                      \
    PV_COMPONENT_EXPORT int32_t DllCanUnloadNow() {                                                        \
        return pvLiveObjects.load() == 0 ? pv::ComResult::Ok : pv::ComResult::False;                       \
    }                                                                                                      \
    PV_COMPONENT_EXPORT int32_t DllRegisterServer() {                                                      \
        return pv::RegisterComponentClasses(LIBRARY,                                                       \
                                            pv::ModuleFilePath(reinterpret_cast<const void*>(&DllGetClassObject)), \
                                            CLASSES);                                                      \
    }                                                                                                      \
    PV_COMPONENT_EXPORT int32_t DllUnregisterServer() { return pv::UnregisterComponentClasses(LIBRARY, CLASSES); }
