#pragma once
// HTTP client: one blocking exchange per Send, any method with a body, a per-origin cookie jar.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Variant.h"

namespace pv {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// First header of that name (without regard to case), or "" when there is none.
std::string FindHeader(const HttpHeaders& headers, std::string_view name);

// Cookies kept per origin (scheme, host and port). Only the name=value part of a Set-Cookie value is
// kept and sent back; its attributes are dropped. A cookie is never sent to another origin.
class CookieJar {
public:
    // "name=value; name2=value2" for the origin of url, "" when it has none.
    std::string HeaderFor(std::string_view url) const;
    // Takes one Set-Cookie header value received from url.
    void Take(std::string_view url, std::string_view setCookieValue);
    void Clear() { jar_.clear(); }
    bool Empty() const { return jar_.empty(); }

    // "scheme://host:port" in lower case with the default port made explicit; "" when url has no scheme.
    static std::string Origin(std::string_view url);

private:
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> jar_;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    Bytes body;              // sent with any method, also GET, when not empty
    int timeoutMs = 15000;   // bounds the whole exchange; <= 0 means no limit
};

struct HttpResponse {
    int status = 0;
    std::string statusText;  // reason phrase of the final status line
    HttpHeaders headers;     // headers of the final response, in order received
    Bytes body;
    bool timedOut = false;   // the time-out passed; status, headers and body are then empty
    std::string Header(std::string_view name) const { return FindHeader(headers, name); }
};

// Transport failures (no connection, unresolvable host, TLS failure, bad address, disallowed scheme)
// raise a VbError with this number.
inline constexpr int32_t HttpTransportError = -2147012867;

class HttpClient {
public:
    // HTTPS with certificate and host checks is the only scheme allowed unless plain HTTP is allowed.
    bool AllowPlainHttp() const { return allowPlainHttp_; }
    void AllowPlainHttp(bool value) { allowPlainHttp_ = value; }
    // Limit of the response body; a larger answer is a transport failure.
    size_t MaxResponseBytes() const { return maxResponseBytes_; }
    void MaxResponseBytes(size_t value) { maxResponseBytes_ = value; }
    // Cookies: sent for the request's origin when UseCookies; Set-Cookie values of answers with status
    // 200 are taken into the jar (answers with any other status leave it unchanged).
    bool UseCookies() const { return useCookies_; }
    void UseCookies(bool value) { useCookies_ = value; }
    CookieJar& Cookies() { return cookies_; }

    // Performs one exchange. Redirects are not followed; a time-out gives timedOut = true.
    HttpResponse Send(const HttpRequest& request);

private:
    bool allowPlainHttp_ = false;
    bool useCookies_ = true;
    size_t maxResponseBytes_ = size_t(512) << 20;
    CookieJar cookies_;
};

} // namespace pv
