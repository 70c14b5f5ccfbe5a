/*
 * Backs the C entry points of component libraries and keeps one process-wide map from class names
 * to library files. ServeClassObject turns an entry of a class table into a counted object and
 * turns exceptions into return codes, since none may cross the C boundary. Registration fills the
 * map; CreateRegisteredObject looks a name up there and leaves loading and creation to
 * RegFreeLoader. One mutex guards the map.
 */
#include "platform/com/ComponentAbi.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/com/RegFreeLoader.h"
#include "platform/core/VbError.h"

namespace pv {

namespace {

struct Registration {
    std::string path;
    // Kept in its original case: the map key is lowercased, but ServeClassObject compares names
    // case-sensitively.
    std::string className;
};

std::string Lower(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return r;
}

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, Registration>& Registry() {
    static std::map<std::string, Registration> r;
    return r;
}

std::string ProgId(std::string_view library, const char* className) {
    return Lower(std::string(library) + "." + className);
}

} // namespace

int32_t ServeClassObject(std::span<const ComponentClass> classes, std::atomic<int>& liveObjects,
                         const char* className, std::shared_ptr<DispatchObject>* object, ComponentError* error) {
    if (!object || !className) return ComResult::InvalidPointer;
    auto it = std::find_if(classes.begin(), classes.end(),
                           [&](const ComponentClass& c) { return std::strcmp(c.name, className) == 0; });
    if (it == classes.end()) return ComResult::ClassNotAvailable;
    try {
        std::shared_ptr<DispatchObject> inner = it->create();
        if (!inner) return ComResult::Fail;
        // The handed-out reference counts as one live object until its last copy is released.
        ++liveObjects;
        // The deleter takes over inner, so raw has to be read before the move. The object then
        // stays owned until the last handed-out copy is gone.
        DispatchObject* raw = inner.get();
        *object = std::shared_ptr<DispatchObject>(raw, [inner = std::move(inner), &liveObjects](DispatchObject*) mutable {
            // Release first, count down second, so that DllCanUnloadNow does not report Ok while a
            // destructor started here is still running.
            inner.reset();
            --liveObjects;
        });
        return ComResult::Ok;
    } catch (const VbError& e) {
        if (error) *error = {e.Number(), e.Description()};
    } catch (const std::exception& e) {
        if (error) *error = {51, e.what()};
    } catch (...) {
        if (error) *error = {51, "Internal error while creating " + std::string(className)};
    }
    return ComResult::Fail;
}

int32_t RegisterComponentClasses(std::string_view library, const std::string& filePath,
                                 std::span<const ComponentClass> classes) {
    std::lock_guard lock(RegistryMutex());
    // A name registered twice keeps the later file. Library "Wirecall" with class "cRPC" gets the
    // key "wirecall.crpc".
    for (auto& c : classes) Registry()[ProgId(library, c.name)] = {filePath, c.name};
    return ComResult::Ok;
}

int32_t UnregisterComponentClasses(std::string_view library, std::span<const ComponentClass> classes) {
    std::lock_guard lock(RegistryMutex());
    for (auto& c : classes) Registry().erase(ProgId(library, c.name));
    return ComResult::Ok;
}

std::string ModuleFilePath(const void* addressInModule) {
    Dl_info info{};
    if (!dladdr(addressInModule, &info) || !info.dli_fname) return {};
    std::error_code ec;
    auto p = std::filesystem::canonical(info.dli_fname, ec);
    // Falls back to the dynamic loader's own spelling when the path cannot be resolved.
    return ec ? std::string(info.dli_fname) : p.string();
}

std::string ModuleFolder(const void* addressInModule) {
    std::string file = ModuleFilePath(addressInModule);
    auto slash = file.rfind('/');
    // "/opt/a/Sealbox.so" gives "/opt/a/"; a name without a slash, an empty one included, gives
    // "./".
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

bool IsRegisteredClass(std::string_view progId) {
    std::lock_guard lock(RegistryMutex());
    return Registry().count(Lower(progId)) != 0;
}

std::shared_ptr<DispatchObject> CreateRegisteredObject(std::string_view progId) {
    Registration reg;
    {
        std::lock_guard lock(RegistryMutex());
        auto it = Registry().find(Lower(progId));
        if (it == Registry().end())
            Raise(vberr::CantCreateObject,
                  "Cannot create object: class '" + std::string(progId) + "' is not registered");
        // Copied out so that the lock is released before the library is loaded: if its code
        // registered classes, it would need this non-recursive mutex again.
        reg = it->second;
    }
    return RegFreeLoader().CreateFromDll(reg.path, reg.className);
}

} // namespace pv
