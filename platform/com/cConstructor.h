#pragma once
// The platform's root factory object (New_c) as the components see it.
#include <memory>
#include <string_view>

#include "platform/core/DispatchObject.h"

namespace pv {

class CryptService;
class RegFreeLoader;
class ScriptHost;

class cConstructor : public DispatchObject {
public:
    std::shared_ptr<pv::RegFreeLoader> RegFreeLoader();
    // The two flags are accepted for compatibility and have no effect.
    std::shared_ptr<ScriptHost> NewScriptHost(std::string_view language, bool flag1 = false, bool flag2 = false);
    std::shared_ptr<CryptService> NewCrypt();
    // Whether remote calls take the HTTPS form of a server address. True unless set otherwise.
    bool PrefersHttps() const { return prefersHttps_; }
    void PrefersHttps(bool value) { prefersHttps_ = value; }

    std::string TypeName() const override { return "cConstructor"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

private:
    bool prefersHttps_ = true;
};

} // namespace pv
