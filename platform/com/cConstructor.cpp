/*
 * Hands out the platform's service objects, both to C++ callers and to callers by name. Invoke
 * looks the member up in a table shared by all instances, whose lambdas unpack the arguments and
 * forward to the typed methods. Apart from the HTTPS preference, an instance holds no state of its
 * own.
 */
#include "platform/com/cConstructor.h"

#include "platform/com/RegFreeLoader.h"
#include "platform/crypt/CryptService.h"
#include "platform/script/ScriptHost.h"

namespace pv {

namespace {
DispatchTable& Table() {
    static DispatchTable t = [] {
        DispatchTable d;
        // The cast holds because Invoke passes its own *this to the entries it finds in this
        // table.
        auto self = [](DispatchObject& o) -> cConstructor& { return static_cast<cConstructor&>(o); };
        d.Add("RegFreeLoader", CallKind::PropertyGet, [self](DispatchObject& o, std::span<Variant>) -> Variant {
            return self(o).RegFreeLoader();
        });
        d.Add("NewScriptHost", CallKind::Method, [self](DispatchObject& o, std::span<Variant> a) -> Variant {
            // A call without arguments asks for "VBScript" with both flags false.
            return self(o).NewScriptHost(ArgOr(a, 0, "VBScript").ToString(), ArgOr(a, 1, false).ToBool(),
                                         ArgOr(a, 2, false).ToBool());
        });
        d.Add("NewCrypt", CallKind::Method, [self](DispatchObject& o, std::span<Variant>) -> Variant {
            return self(o).NewCrypt();
        });
        d.Add("PrefersHttps", CallKind::PropertyGet, [self](DispatchObject& o, std::span<Variant>) -> Variant {
            return self(o).PrefersHttps();
        });
        // Shares its name with the getter above; Find tells them apart by kind, and MemberKinds
        // reports 2 | 4 = 6.
        d.Add("PrefersHttps", CallKind::PropertyLet, [self](DispatchObject& o, std::span<Variant> a) -> Variant {
            self(o).PrefersHttps(Arg(a, 0).ToBool());
            return {};
        });
        return d;
    }();
    return t;
}
} // namespace

// Each call makes a new loader, but libraries already loaded are found again through the table
// behind Load.
std::shared_ptr<pv::RegFreeLoader> cConstructor::RegFreeLoader() { return std::make_shared<pv::RegFreeLoader>(); }

std::shared_ptr<ScriptHost> cConstructor::NewScriptHost(std::string_view language, bool, bool) {
    return std::make_shared<ScriptHost>(language);
}

std::shared_ptr<CryptService> cConstructor::NewCrypt() { return std::make_shared<CryptService>(); }

Variant cConstructor::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cConstructor::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

} // namespace pv
