/*
 * Creates objects straight from a library file. CreateFromDll gets the library's entry points from
 * Load, calls DllGetClassObject and turns a failing return code into a raised error. Load opens a
 * file on its first use and keeps the result in a process-wide table, which all loader instances
 * share. Calls by name reach CreateFromDll through LoaderTable.
 */
#include "platform/com/RegFreeLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/VbError.h"

namespace pv {

namespace {

namespace fs = std::filesystem;

constexpr int32_t ErrDllLoad = 48;       // error in loading DLL
constexpr int32_t ErrCannotCreate = 429; // component can't create object
constexpr int32_t ErrEntryPoint = 453;   // can't find DLL entry point

std::mutex& LibraryMutex() {
    static std::mutex m;
    return m;
}

// Entries are not erased and map nodes do not move, so the references Load returns stay valid
// after its lock is released.
std::map<std::string, ComponentLibrary>& Libraries() {
    static std::map<std::string, ComponentLibrary> libs;
    return libs;
}

template <class Fn>
Fn Symbol(void* handle, const char* name, const std::string& path) {
    dlerror();
    void* sym = dlsym(handle, name);
    if (!sym) Raise(ErrEntryPoint, "Can't find DLL entry point " + std::string(name) + " in " + path);
    return reinterpret_cast<Fn>(sym);
}

DispatchTable& LoaderTable() {
    static DispatchTable t = [] {
        DispatchTable d;
        d.Add("CreateFromDll", CallKind::Method, [](DispatchObject& self, std::span<Variant> a) -> Variant {
            return static_cast<RegFreeLoader&>(self).CreateFromDll(Arg(a, 0).ToString(), Arg(a, 1).ToString(),
                                                                   ArgOr(a, 2, true).ToBool());
        });
        return d;
    }();
    return t;
}

} // namespace

const ComponentLibrary& RegFreeLoader::Load(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) Raise(vberr::FileNotFound, "File not found: " + path);
    // Symbolic links and relative spellings of one file resolve to the same key, so they share one
    // entry.
    std::string canonical = fs::canonical(path, ec).string();
    if (ec) Raise(vberr::FileNotFound, "File not found: " + path);

    // Held across dlopen, so two threads asking for the same file load it once. The library's
    // static initialisers run under this lock and must not call Load.
    std::lock_guard lock(LibraryMutex());
    auto& libs = Libraries();
    if (auto it = libs.find(canonical); it != libs.end()) return it->second;

    // RTLD_NOW makes an unresolved function fail here as error 48 instead of at its first call.
    // RTLD_LOCAL keeps the equally named exports of different components apart.
    void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read once into a variable, because dlerror clears the message when it returns it.
        const char* why = dlerror();
        Raise(ErrDllLoad, "Error in loading DLL " + path + (why ? std::string(": ") + why : std::string()));
    }
    ComponentLibrary lib;
    lib.path = canonical;
    try {
        lib.getClassObject = Symbol<DllGetClassObjectFn>(handle, "DllGetClassObject", path);
        lib.canUnloadNow = Symbol<DllCanUnloadNowFn>(handle, "DllCanUnloadNow", path);
        lib.registerServer = Symbol<DllRegisterServerFn>(handle, "DllRegisterServer", path);
        lib.unregisterServer = Symbol<DllUnregisterServerFn>(handle, "DllUnregisterServer", path);
    } catch (...) {
        // Nothing has been stored yet, so a later Load of the same path tries again from the
        // start.
        dlclose(handle);
        throw;
    }
    // Never closed: objects of the library may live anywhere in the process.
    return libs.emplace(canonical, std::move(lib)).first->second;
}

std::shared_ptr<DispatchObject> RegFreeLoader::CreateFromDll(const std::string& path, std::string_view className,
                                                              bool) {
    const ComponentLibrary& lib = Load(path);
    std::string cls(className);
    std::shared_ptr<DispatchObject> object;
    ComponentError error;
    int32_t hr = lib.getClassObject(cls.c_str(), &object, &error);
    // Handled apart from other failures because ServeClassObject returns this code without filling
    // in error.
    if (hr == ComResult::ClassNotAvailable)
        Raise(ErrCannotCreate, "Cannot create object: class '" + cls + "' is not in " + path);
    if (hr != ComResult::Ok) {
        // A component may fail without details: when a create function returns null,
        // ServeClassObject gives Fail with number 0 and no text, which becomes 429 with the
        // message below.
        if (error.number == 0) error.number = ErrCannotCreate;
        if (error.description.empty()) error.description = "Cannot create object of class '" + cls + "' from " + path;
        Raise(error.number, error.description);
    }
    if (!object) Raise(ErrCannotCreate, "Cannot create object: class '" + cls + "' in " + path + " gave nothing");
    return object;
}

Variant RegFreeLoader::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = LoaderTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int RegFreeLoader::MemberKinds(std::string_view name) const { return LoaderTable().Kinds(name); }

} // namespace pv
