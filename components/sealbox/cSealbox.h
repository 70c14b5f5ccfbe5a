#pragma once
// The one class of Sealbox.so: value sealing with a caller's key, and the remote database client.
#include <memory>
#include <string>
#include <string_view>

#include "components/sealbox/SealboxRemoteDb.h"
#include "platform/core/DispatchObject.h"

namespace pv {
class cConstructor;
class CryptService;
class ScriptHost;
} // namespace pv

namespace sealbox {

class cSealbox : public pv::DispatchObject {
public:
    // folder: the folder of Sealbox.so, ending in "/". Loads Wirecall.so from there; any failure
    // (for example a missing Wirecall.so) raises and no object exists.
    explicit cSealbox(std::string folder);
    ~cSealbox() override;

    std::shared_ptr<pv::cConstructor> New_c() const { return newC_; }
    void New_c(std::shared_ptr<pv::cConstructor> value) { newC_ = std::move(value); }
    std::shared_ptr<pv::CryptService> Crypt() const { return crypt_; }
    void Crypt(std::shared_ptr<pv::CryptService> value) { crypt_ = std::move(value); }

    std::string GetEncrValue(std::string_view value, std::string_view key);
    std::string GetDecryptValue(std::string_view base64Value, std::string_view key);

    const std::string& PlatformFolder() const { return folder_; }
    const std::string& ServerBaseAddress() const { return serverBaseAddress_; }
    // The remote database calls go through this client state.
    RemoteDb& Remote() { return remote_; }

    std::string TypeName() const override { return "cSealbox"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;

private:
    void RequireCrypt() const;

    std::shared_ptr<pv::cConstructor> newC_;
    std::shared_ptr<pv::CryptService> crypt_;
    std::string folder_;
    std::shared_ptr<pv::ScriptHost> scriptHost_;
    std::string serverBaseAddress_;
    std::shared_ptr<pv::DispatchObject> client_;
    RemoteDb remote_;
};

} // namespace sealbox
