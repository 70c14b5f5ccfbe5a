#pragma once
// The server end of a remote procedure call: reads the request, runs the requested procedure of a
// server script and writes the answer. Server scripts also use it to compress their extra output.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/wirecall/WireProtocol.h"
#include "platform/core/DispatchObject.h"

namespace pv {
class VbError;
class cConstructor;
class CryptService;
class KeyedCollection;
class ScriptHost;
} // namespace pv

namespace wirecall {

class cRPC : public pv::DispatchObject {
public:
    cRPC();
    ~cRPC() override;
    std::string TypeName() const override { return "cRPC"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    std::shared_ptr<pv::cConstructor> New_c() const { return newC_; }
    void New_c(std::shared_ptr<pv::cConstructor> v) { newC_ = std::move(v); }
    std::shared_ptr<pv::CryptService> Crypt() const { return crypt_; }
    void Crypt(std::shared_ptr<pv::CryptService> v) { crypt_ = std::move(v); }
    std::shared_ptr<pv::DispatchObject> ObjCache() const { return objCache_; }
    void ObjCache(std::shared_ptr<pv::DispatchObject> v) { objCache_ = std::move(v); }
    // The current answer object (made when there is none yet).
    std::shared_ptr<pv::KeyedCollection> jsOut();
    std::shared_ptr<pv::KeyedCollection> jsIn() const { return request_; }
    int32_t ThreadID() const;

    // Handles one request; every failure after the session cache ends as Error in the answer.
    void HandleRequest(const std::shared_ptr<pv::DispatchObject>& server, const std::shared_ptr<pv::DispatchObject>& session,
                       const std::shared_ptr<pv::DispatchObject>& request, const std::shared_ptr<pv::DispatchObject>& response);
    // err: nothing, 0 or False is no error; a text is a description; a number an error number; an
    // object with Number and Description an error object.
    bool CheckError(const pv::Variant& err, const std::string& extraInfo);

    // Each clears both buffers and any ComprBytes of the answer first; on success the destination
    // buffer holds the compressed bytes and ComprBytes their count. They never raise.
    bool CompressRsSQLite(const std::shared_ptr<pv::DispatchObject>& rs);
    bool CompressRsADO(const pv::Variant& rs); // no ADO here: always False
    bool CompressBytes(pv::Bytes bytes);
    bool DeCompressBytes(pv::Bytes bytes, int64_t offset = 0);

    int32_t LenSrc() const { return static_cast<int32_t>(src_.size()); }
    int32_t LenDst() const { return static_cast<int32_t>(dst_.size()); }
    const pv::Bytes& SrcBytes() const { return src_; }
    const pv::Bytes& DstBytes() const { return dst_; }
    // A copy of a buffer for the script: while a request is handled it counts against the server's
    // memory until the request ends (a full budget raises).
    pv::Bytes ScriptCopy(const pv::Bytes& buffer);
    int64_t pSrcBytes() const { return src_.empty() ? 0 : static_cast<int64_t>(reinterpret_cast<intptr_t>(src_.data())); }
    int64_t pDstBytes() const { return dst_.empty() ? 0 : static_cast<int64_t>(reinterpret_cast<intptr_t>(dst_.data())); }
    void Cleanup();

    const std::string& ProcedureName() const { return procedure_; }

private:
    void EnsureCrypt();
    void StartCompression();
    bool FinishCompression();

    std::shared_ptr<pv::cConstructor> newC_;
    std::shared_ptr<pv::CryptService> crypt_;
    std::shared_ptr<pv::DispatchObject> objCache_;
    std::shared_ptr<pv::ScriptHost> sh_;
    std::shared_ptr<pv::KeyedCollection> request_;
    std::shared_ptr<pv::KeyedCollection> answer_;
    pv::Bytes src_, dst_;
    // Takes that many bytes of the server's memory into `into` (while a request runs; a full budget raises).
    void Reserve(std::vector<std::shared_ptr<pv::DispatchObject>>& into, size_t bytes);
    bool Refused(const pv::VbError& e); // a refused reserve told in the answer's Error; false

    std::vector<std::shared_ptr<pv::DispatchObject>> memory_; // the server's memory the buffers hold
    std::vector<std::shared_ptr<pv::DispatchObject>> copies_; // ... and what the call made besides, until it ends
    std::function<std::shared_ptr<pv::DispatchObject>(size_t)> reserve_; // set while a request runs
    std::string procedure_;
    size_t maxDecompressed_ = Limits{}.maxDecompressedBytes;
    bool handling_ = false;
    bool cleanupPending_ = false;
};

} // namespace wirecall
