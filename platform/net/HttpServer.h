#pragma once
// HTTP page host: serves requests on a listening socket and hands each complete request to a handler.
// Outside callers are bounded: slow headers and bodies time out, requests above the limit get 503, a
// request can be refused at its headers before its body is read, and bodies and answers take their size
// from a memory budget. Every refusal is answered, never a closed connection alone: a connection beyond
// every limit is answered 503, and so is one taken to make room. Requests whose end cannot be told (a
// request line that is none, lengths that disagree, a transfer coding other than chunked last) get 400;
// a chunk larger than the largest body gets 413 at its size line.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequestHead.h" // ParseCookieHeader
#include "platform/net/MemoryBudget.h"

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
    MemoryBudget::Lease memory; // the body's share of the server's memory when the handler counted it;
                                // kept until the answer has gone out (without it the server counts it)
    void AddHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

struct HttpServerSettings {
    std::string bindAddress = "127.0.0.1";        // loopback unless configured otherwise
    uint16_t port = 0;                            // 0: any free port (read it back with Port())
    size_t maxRequestBytes = size_t(64) << 20;    // larger bodies are answered with 413
    unsigned maxConnections = 64;                 // requests being read or handled at once; more get 503
    unsigned maxOpenConnections = 256;            // connections at all (waiting ones included); a client
                                                  // address has a quarter of them. One more takes the
                                                  // place of an idle one: its request's head not in and
                                                  // all it sent read, for a second or more (of its own
                                                  // address when that holds its share, else of the one
                                                  // that holds the most; oldest first). Without one it
                                                  // waits beyond the limit until its request passes the
                                                  // admission, then takes the place of any idle one or
                                                  // gets 503. Half as many again beyond the limit, the
                                                  // oldest idle one goes once a quarter of a second old;
                                                  // while all are younger, newcomers wait in the
                                                  // listening queue; without an idle one, the newcomer
                                                  // gets 503. Connections whose head came are never
                                                  // taken; the taken are answered 503.
    unsigned idleTimeoutSec = 30;                 // an answer the caller does not read on for this long is
                                                  // given up
    unsigned headerTimeoutSec = 10;               // the headers of a request must be complete this long after
                                                  // the connection opened or its last answer went out
    size_t minBodyBytesPerSec = 16 << 10;         // after headerTimeoutSec of grace, a body must arrive at this
                                                  // average rate; a slower connection is closed. So is a
                                                  // refused caller's body, read and dropped, or one longer
                                                  // than a request of maxRequestBytes may be with its head
                                                  // and its chunks' framing. Bytes that wait for the server
                                                  // to read them count as sent in time.
    std::shared_ptr<MemoryBudget> memory;         // bodies being read take their size from it as they come
                                                  // (full: 503), and so do answers while they go out
};

class HttpServer {
public:
    // The handler runs on a connection thread; several handlers may run at the same time. An exception
    // escaping it gives status 500. It may take the request's body.
    using Handler = std::function<void(HttpServerRequest&, HttpServerResponse&)>;
    // Runs when the headers of a request are in, before any of its body is read (and before "100
    // Continue"): false refuses the request with the response it filled, sent at once; a body the
    // caller sends all the same is read and dropped. The request has no body and no cookies yet.
    using Admission = std::function<bool(const HttpServerRequest&, HttpServerResponse&)>;

    HttpServer(HttpServerSettings settings, Handler handler, Admission admission = nullptr);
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
