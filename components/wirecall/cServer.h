#pragma once
// Runs a server page in-process, without a web server: the page script gets this object as Server,
// a fresh dictionary as Session, a cAspRequest and a cAspResponse.
#include <memory>
#include <string>

#include "components/wirecall/ServerDb.h"
#include "platform/core/DispatchObject.h"

namespace pv {
class ScriptHost;
}

namespace wirecall {

class cRPC;
class cAspRequest;
class cAspResponse;

class cServer : public pv::DispatchObject {
public:
    cServer();
    ~cServer() override;
    std::string TypeName() const override { return "cServer"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // Made again on use after it was set to nothing.
    std::shared_ptr<cRPC> RPC();
    void RPC(std::shared_ptr<cRPC> rpc) { rpc_ = std::move(rpc); }

    // The file of a web path inside the server application folder ("/" and "\" both separate).
    std::string MapPath(const std::string& webPath) const;
    pv::Bytes ProcessRequest(const std::string& url, const pv::Bytes& content);

    int32_t Line() const { return line_; }
    int32_t Column() const { return column_; }
    const std::string& Description() const { return description_; }
    void SH_error(const std::string& description, int32_t lineNr, int32_t charPos);

    // Where pages, server scripts and the scripts' databases are; default: the folder above the
    // component's folder, and its Data/ folder.
    ServerFolders& Folders() { return folders_; }
    const ServerFolders& Folders() const { return folders_; }
    const std::string& PageText() const { return pageText_; }

private:
    std::shared_ptr<cRPC> rpc_;
    std::shared_ptr<pv::ScriptHost> sh_;
    std::shared_ptr<cAspRequest> request_;
    std::shared_ptr<cAspResponse> response_;
    int32_t line_ = 0, column_ = 0;
    std::string description_;
    std::string pageText_;
    ServerFolders folders_;
};

} // namespace wirecall
