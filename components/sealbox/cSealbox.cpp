/*
 * Wires the component together and exposes it to callers that use members by name. The constructor
 * reads the settings, chooses the server address, creates the helper objects and loads the
 * Wirecall client, then hands client and address to the RemoteDb state. Later calls arrive in
 * Invoke, which looks the member up in one shared table; the entry found there converts the
 * arguments and calls either a method of the object or a remote database function working on that
 * state.
 */
#include "components/sealbox/cSealbox.h"

#include "components/sealbox/SealValues.h"
#include "components/sealbox/SealboxSettings.h"
#include "platform/com/RegFreeLoader.h"
#include "platform/com/cConstructor.h"
#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"
#include "platform/script/ScriptHost.h"

namespace sealbox {

using pv::CallKind;
using pv::DispatchObject;
using pv::Variant;

namespace {

constexpr int32_t ObjectNotSet = 91;

cSealbox& Self(DispatchObject& o) { return static_cast<cSealbox&>(o); }

// Built once, on the first lookup, and shared by all instances. The entries therefore hold no
// object of their own and get the target as their first parameter.
pv::DispatchTable& Table() {
    static pv::DispatchTable t = [] {
        pv::DispatchTable d;
        d.Add("New_c", CallKind::PropertyGet, [](DispatchObject& o, std::span<Variant>) -> Variant {
            return Self(o).New_c();
        });
        d.Add("New_c", CallKind::PropertySet, [](DispatchObject& o, std::span<Variant> a) -> Variant {
            auto obj = pv::Arg(a, 0).ToObject();
            // The cast gives null both for Nothing and for an object of another class. Testing obj
            // as well lets Nothing through, which clears the member, and raises only for a wrong
            // class.
            auto typed = std::dynamic_pointer_cast<pv::cConstructor>(obj);
            if (obj && !typed) pv::Raise(pv::vberr::TypeMismatch, "New_c must be a cConstructor");
            Self(o).New_c(typed);
            return {};
        });
        d.Add("Crypt", CallKind::PropertyGet, [](DispatchObject& o, std::span<Variant>) -> Variant {
            return Self(o).Crypt();
        });
        d.Add("Crypt", CallKind::PropertySet, [](DispatchObject& o, std::span<Variant> a) -> Variant {
            auto obj = pv::Arg(a, 0).ToObject();
            auto typed = std::dynamic_pointer_cast<pv::CryptService>(obj);
            if (obj && !typed) pv::Raise(pv::vberr::TypeMismatch, "Crypt must be a CryptService");
            Self(o).Crypt(typed);
            return {};
        });
        d.Add("GetEncrValue", CallKind::Method, [](DispatchObject& o, std::span<Variant> a) -> Variant {
            return Self(o).GetEncrValue(pv::Arg(a, 0).ToString(), pv::Arg(a, 1).ToString());
        });
        d.Add("GetDecryptValue", CallKind::Method, [](DispatchObject& o, std::span<Variant> a) -> Variant {
            return Self(o).GetDecryptValue(pv::Arg(a, 0).ToString(), pv::Arg(a, 1).ToString());
        });
        // The recordset arguments are by reference: they receive the rows the server sends.
        auto need = [](std::span<Variant> a, size_t n) {
            // Checked before a is indexed, because the entries below pass elements such as a[2] on
            // by reference: the callee writes the new recordset straight into the caller's slot.
            if (a.size() < n) pv::Raise(pv::vberr::InvalidCall, "Argument not optional");
        };
        d.Add("CreatePellavineOnDB", CallKind::Method, [need](DispatchObject& o, std::span<Variant> a) {
            need(a, 3);
            return CreatePellavineOnDB(Self(o).Remote(), a[0].ToString(), a[1].ToString(), a[2]);
        });
        d.Add("PellavineGetRs", CallKind::Method, [need](DispatchObject& o, std::span<Variant> a) {
            need(a, 2);
            return PellavineGetRs(Self(o).Remote(), a[0].ToString(), a[1]);
        });
        d.Add("PellavineUpdateBatchRs", CallKind::Method, [need](DispatchObject& o, std::span<Variant> a) {
            need(a, 1);
            return PellavineUpdateBatchRs(Self(o).Remote(), a[0]);
        });
        d.Add("PellavineExecute", CallKind::Method, [need](DispatchObject& o, std::span<Variant> a) {
            need(a, 1);
            return PellavineExecute(Self(o).Remote(), a[0].ToString());
        });
        return d;
    }();
    return t;
}

} // namespace

cSealbox::cSealbox(std::string folder) : folder_(std::move(folder)) {
    // File names are appended directly to folder_. An empty folder stays empty, since a slash
    // alone would name the root folder.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    // The platform library is this library's own dependency (found beside it), so loading
    // Sealbox.so already failed when it is missing.
    newC_ = std::make_shared<pv::cConstructor>();
    SealboxSettings settings = ReadSealboxSettings(folder_);
    if (settings.useHttp) newC_->PrefersHttps(false);
    // The choice follows the constructor object's preference, so the HTTP setting has to be
    // applied to newC_ before this line reads it.
    serverBaseAddress_ = newC_->PrefersHttps() ? settings.httpsBaseAddress : settings.httpBaseAddress;
    scriptHost_ = newC_->NewScriptHost("VBScript", false, false);
    crypt_ = newC_->NewCrypt();
    client_ = newC_->RegFreeLoader()->CreateFromDll(folder_ + "Wirecall.so", "cClient", true);
    client_->Let("AllowPlainHttp", settings.useHttp);
    client_->Let("CallerToken", settings.callerToken);
    // remote_ shares the client but holds its own copy of the address, so a later change to
    // serverBaseAddress_ would not reach the remote calls.
    remote_.client = client_;
    remote_.serverBaseAddress = serverBaseAddress_;
}

cSealbox::~cSealbox() = default;

// crypt_ can become null after construction, because the Crypt setter accepts Nothing.
void cSealbox::RequireCrypt() const {
    if (!crypt_) pv::Raise(ObjectNotSet, "cSealbox.Crypt is Nothing");
}

// Needs crypt_ to be present, but the sealing itself depends only on the value and key given here.
std::string cSealbox::GetEncrValue(std::string_view value, std::string_view key) {
    RequireCrypt();
    return EncryptValue(value, key);
}

std::string cSealbox::GetDecryptValue(std::string_view base64Value, std::string_view key) {
    RequireCrypt();
    return DecryptValue(base64Value, key);
}

// A name that the table lacks, or has only for another call kind, goes on to the base class.
Variant cSealbox::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cSealbox::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

} // namespace sealbox
