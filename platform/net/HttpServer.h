#pragma once
// HTTP page host: serves requests on a listening socket and hands each complete request to a handler.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"

namespace pv {

struct HttpServerRequest {
    std::string method;
    std::string path;                          // without the query
    HttpHeaders headers;
    Bytes body;                                // read for every method, GET included
    std::map<std::string, std::string> cookies; // from the Cookie header; attributes sent along are ignored
    std::string Header(std::string_view name) const { return FindHeader(headers, name); }
    std::string Cookie(const std::string& name) const {
        auto it = cookies.find(name);
        return it == cookies.end() ? std::string() : it->second;
    }
};

struct HttpServerResponse {
    int status = 200;
    HttpHeaders headers;
    Bytes body;
    void AddHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

struct HttpServerSettings {
    std::string bindAddress = "127.0.0.1";        // loopback unless configured otherwise
    uint16_t port = 0;                            // 0: any free port (read it back with Port())
    size_t maxRequestBytes = size_t(64) << 20;    // larger bodies are answered with 413
    unsigned maxConnections = 64;
    unsigned idleTimeoutSec = 30;                 // a connection silent this long is closed
};

// Parses a Cookie header value: "a=1; b=2". Tokens without "=" (cookie attributes) are ignored.
std::map<std::string, std::string> ParseCookieHeader(std::string_view value);

class HttpServer {
public:
    // The handler runs on a connection thread; several handlers may run at the same time. An exception
    // escaping it gives status 500.
    using Handler = std::function<void(const HttpServerRequest&, HttpServerResponse&)>;

    HttpServer(HttpServerSettings settings, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void Start();  // raises a VbError when the address cannot be bound
    void Stop();   // waits for running handlers
    bool Running() const;
    uint16_t Port() const;
    std::string BaseUrl() const; // "http://<bind address>:<port>"

    // The reason phrase the server sends with a status (for example "Not Found" for 404).
    static std::string ReasonPhrase(int status);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace pv
