#pragma once
// The client end of a remote procedure call: sends a request object with optional extra bytes to a
// server page over HTTP (or, in debug mode, to the in-process server) and returns the answer object.
#include <memory>
#include <string>

#include "platform/core/DispatchObject.h"
#include "platform/core/Event.h"

namespace pv {
class HttpClient;
class KeyedCollection;
} // namespace pv

namespace wirecall {

class cServer;

class cClient : public pv::DispatchObject {
public:
    cClient();
    ~cClient() override;
    std::string TypeName() const override { return "cClient"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // Made on first use.
    std::shared_ptr<cServer> Server();
    void Server(std::shared_ptr<cServer> server) { server_ = std::move(server); }

    // json: the request object (any JSON object used by member name). extraIn / extraOut: Missing when
    // not given; extraOut receives the answer's extra output (a cRecordset gets it as Content, anything
    // else is replaced by the bytes). Transport failures raise; server, status, time-out and content
    // failures come back as Error in the answer.
    std::shared_ptr<pv::KeyedCollection> DoRPC(std::string url, const std::shared_ptr<pv::DispatchObject>& json,
                                               int32_t timeOutSec = 15, const pv::Variant& extraIn = pv::Variant::Missing(),
                                               pv::Variant* extraOut = nullptr, bool debugMode = false);

    // Sent as "Authorization: Bearer <token>" when not empty; the server refuses callers without it.
    const std::string& CallerToken() const { return callerToken_; }
    void CallerToken(std::string token) { callerToken_ = std::move(token); }
    // HTTPS with certificate checks unless plain HTTP is allowed here.
    bool AllowPlainHttp() const;
    void AllowPlainHttp(bool value);

    // Debug mode without an address: the compressed request, and no exchange.
    pv::Event<pv::Bytes&> ProcessRequestOffline;

private:
    std::shared_ptr<cServer> server_;
    std::unique_ptr<pv::HttpClient> http_;
    std::string callerToken_;
};

} // namespace wirecall
