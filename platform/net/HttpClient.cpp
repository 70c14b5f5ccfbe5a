/*
 * Runs one blocking HTTP exchange per call over a fresh libcurl handle and keeps cookies by origin
 * between calls. Send checks the address through CookieJar::Origin, builds the header list and
 * starts the transfer; while it runs, OnHeader and OnBody fill the response through a shared
 * Exchange. Afterwards Send reads the status and, for a 200, passes the Set-Cookie values to the
 * jar, from which a later Send to the same origin takes its Cookie header.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

namespace pv {

namespace {

// Header lines and their parts lose spaces, tabs and the line end.
constexpr std::string_view kHeaderBlanks = " \t\r\n";

// The cast matters: tolower on a negative char is undefined, and bytes from 0x80 up may be
// negative.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Tab, CR and LF count as control characters, bytes from 0x80 up do not. A line end inside a
// header value would otherwise begin a header line of its own.
bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Both Origin and Send call this, since either may be the first to use libcurl; call_once makes
// concurrent first callers wait until the set-up is done.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Owns the list. libcurl keeps only the pointer it is given, so this object must live until the
// transfer is over; a copy would free the same list twice.
struct HeaderList {
    curl_slist* p = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(p); }
    void Add(const std::string& line) {
        // A failed append returns null and leaves the old list intact, so p is replaced only on
        // success and the destructor can still free it.
        curl_slist* next = curl_slist_append(p, line.c_str());
        if (!next) Raise(vberr::OutOfMemory);
        p = next;
    }
};

struct Exchange {
    HttpResponse* response;
    size_t maxBody;
    bool tooLarge = false;
};

// Returning fewer bytes than were offered makes libcurl abort the transfer; tooLarge then tells
// Send the cause. With a limit of 10 and 8 bytes held, 2 more are kept, while 3 more stop the
// exchange.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    size_t n = size * count;
    if (ex->response->body.size() + n > ex->maxBody) {
        ex->tooLarge = true;
        return 0;
    }
    ex->response->body.insert(ex->response->body.end(), data, data + n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    line = TrimChars(line, kHeaderBlanks);
    if (line.starts_with("HTTP/")) {
        // A new status line (after 100 Continue or an informational answer) starts a new header set.
        ex->response->headers.clear();
        ex->response->statusText.clear();
        // "HTTP/1.1 404 Not Found" leaves "404 Not Found" after the first blank and "Not Found"
        // after the second. Without a second blank the text stays empty and Send fills it in.
        auto sp = line.find(' ');
        if (sp != std::string_view::npos) {
            auto rest = line.substr(sp + 1);
            auto sp2 = rest.find(' ');
            if (sp2 != std::string_view::npos)
                ex->response->statusText = std::string(TrimChars(rest.substr(sp2 + 1), kHeaderBlanks));
        }
        return n;
    }
    // Splitting at the first colon keeps later ones in the value. The empty line that ends the
    // headers has no colon and is skipped.
    auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0)
        ex->response->headers.emplace_back(std::string(TrimChars(line.substr(0, colon), kHeaderBlanks)),
                                           std::string(TrimChars(line.substr(colon + 1), kHeaderBlanks)));
    return n;
}

const char* StandardReason(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

} // namespace

std::string FindHeader(const HttpHeaders& headers, std::string_view name) {
    for (auto& [k, v] : headers)
        if (EqualsNoCase(k, name)) return v;
    return {};
}

std::string CookieJar::Origin(std::string_view url) {
    GlobalInit();
    std::unique_ptr<CURLU, CurlDeleter> u(curl_url());
    if (!u) return {};
    std::string s(url);
    if (curl_url_set(u.get(), CURLUPART_URL, s.c_str(), 0) != CURLUE_OK) return {};
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    std::string result;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        result = Lower(scheme) + "://" + Lower(host) + ":" + port;
    // The three parts were allocated by libcurl and are freed on every outcome; those not reached
    // are still null, which curl_free accepts.
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    return result;
}

std::string CookieJar::HeaderFor(std::string_view url) const {
    // An address without an origin finds nothing, because Take stores nothing under "".
    auto it = jar_.find(Origin(url));
    if (it == jar_.end()) return {};
    std::string r;
    for (auto& [name, value] : it->second) {
        if (!r.empty()) r += "; ";
        r += name + "=" + value;
    }
    return r;
}

void CookieJar::Take(std::string_view url, std::string_view setCookieValue) {
    std::string origin = Origin(url);
    if (origin.empty()) return;
    // "id=7; Path=/" is cut to "id=7", then split at the first "=", so a value may itself contain
    // "=".
    auto pair = TrimChars(setCookieValue.substr(0, setCookieValue.find(';')), kHeaderBlanks);
    auto eq = pair.find('=');
    if (eq == std::string_view::npos || HasControl(pair)) return;
    std::string name(TrimChars(pair.substr(0, eq), kHeaderBlanks));
    std::string value(TrimChars(pair.substr(eq + 1), kHeaderBlanks));
    if (name.empty()) return;
    // The entry is created only after all checks, so a rejected cookie does not make the jar
    // non-empty.
    auto& list = jar_[origin];
    for (auto& [k, v] : list)
        if (k == name) {
            // Names are compared with regard to case; a replaced value keeps its place in the
            // order sent.
            v = value;
            return;
        }
    list.emplace_back(std::move(name), std::move(value));
}

HttpResponse HttpClient::Send(const HttpRequest& request) {
    GlobalInit();
    HttpResponse response;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) Raise(vberr::OutOfMemory, "HTTP client could not be created");

    std::string url(TrimChars(request.url, kHeaderBlanks));
    std::string origin = CookieJar::Origin(url);
    bool https = origin.starts_with("https://");
    if (!https && !(allowPlainHttp_ && origin.starts_with("http://")))
        Raise(HttpTransportError, allowPlainHttp_ ? "Invalid address (only http and https): " + url
                                                  : "Only HTTPS addresses are allowed: " + url);

    HeaderList list;
    for (auto& [k, v] : request.headers) {
        if (HasControl(k) || HasControl(v) || k.empty()) Raise(vberr::InvalidCall, "Invalid request header: " + k);
        list.Add(k + ": " + v);
    }
    // A non-empty Cookie header from the caller takes precedence over the jar.
    if (useCookies_ && FindHeader(request.headers, "Cookie").empty()) {
        std::string c = cookies_.HeaderFor(url);
        if (!c.empty()) list.Add("Cookie: " + c);
    }
    // A large body waits for "100 Continue", so that a server refusing the call (no token, too large)
    // answers before the body travels; small bodies save the round trip.
    constexpr size_t kExpectContinueFromBytes = 64 << 10;
    // "Expect:" with nothing after the colon stops libcurl from adding that header itself. The
    // threshold is 65536 bytes, so a body of 65535 goes out at once.
    list.Add(request.body.size() >= kExpectContinueFromBytes ? "Expect: 100-continue" : "Expect:");

    Exchange ex{&response, maxResponseBytes_};
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, allowPlainHttp_ ? "http,https" : "https");
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // CUSTOMREQUEST changes only the method's name; the POST fields are what attach a body. A
    // plain GET skips them.
    if (!request.body.empty() || request.method != "GET") {
        // libcurl does not copy these bytes, so request.body must stay unchanged until the
        // transfer returns.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(request.body.data()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.p);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // A redirect comes back as its 3xx answer, so the scheme check and the cookies chosen above
    // hold for the only address contacted.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which would disturb other threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Local addresses are reached directly even when the environment names a proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.timeoutMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        // A fresh response is returned because the callbacks may already have stored headers or
        // part of the body in the other one.
        HttpResponse timedOut;
        timedOut.timedOut = true;
        return timedOut;
    }
    if (rc != CURLE_OK) {
        // An oversized answer reaches here as a mere write error, so the flag supplies the real
        // reason; otherwise libcurl's detailed text is preferred to its general one.
        std::string what = ex.tooLarge ? "Answer larger than " + std::to_string(maxResponseBytes_) + " bytes"
                                       : std::string(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        Raise(HttpTransportError, "HTTP request failed: " + what + " (" + url + ")");
    }
    // libcurl writes a long here, so the variable must not be an int.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    if (response.statusText.empty()) response.statusText = StandardReason(response.status);
    // An answer may carry several Set-Cookie headers, so the loop visits each one where FindHeader
    // would give just the first.
    if (useCookies_ && response.status == 200)
        for (auto& [k, v] : response.headers)
            if (EqualsNoCase(k, "Set-Cookie")) cookies_.Take(url, v);
    return response;
}

} // namespace pv
