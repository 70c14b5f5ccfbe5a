/*
 * Runs the HTTP client against real sockets on the loopback interface. The fixture starts a server
 * whose handler first records the request in a Seen and then picks its answer by path, so a test
 * can check both what the client got back and what the server received. Some tests start a second
 * server or a second client, to show what is kept apart between origins and between clients. The
 * failure tests use raw sockets in place of the server, and the last test checks the cookie rules
 * directly, with no network.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/core/VbError.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpServer.h"

namespace pv {
namespace {

// What the server saw of the last request.
struct Seen {
    // Held by Put and Get, so that a copy of the last request is never taken while the handler is
    // halfway through replacing it.
    std::mutex m;
    HttpServerRequest last;
    int count = 0;
    void Put(const HttpServerRequest& r) {
        std::lock_guard lock(m);
        last = r;
        ++count;
    }
    HttpServerRequest Get() {
        std::lock_guard lock(m);
        return last;
    }
};

// The handler keeps a reference to seen, so the Seen must outlive the server that runs it. Any
// path not named here gets its body and method echoed with the default status.
HttpServer::Handler Echo(Seen& seen) {
    return [&seen](const HttpServerRequest& req, HttpServerResponse& resp) {
        // Recording comes before the branches, so the 404 and throwing paths are counted as well.
        seen.Put(req);
        if (req.path == "/missing") {
            resp.status = 404;
            // Gives the cookie test something the client must not take, since it comes with a 404.
            resp.AddHeader("Set-Cookie", "lost=1");
            return;
        }
        if (req.path == "/throw") throw std::runtime_error("handler failed");
        if (req.path == "/login") resp.AddHeader("Set-Cookie", "sid=abc123; Path=/; HttpOnly");
        if (req.path == "/login2") resp.AddHeader("Set-Cookie", "sid=def456; Secure");
        resp.AddHeader("Content-Type", "application/octet-stream");
        resp.AddHeader("X-Seen-Method", req.method);
        resp.body = req.body;
    };
}

// Gives repeatable bytes from 0 to 250: index 0 gives 7, index 1 gives 138, index 2 gives 269 %
// 251 = 18. The sequence repeats every 251 bytes, which does not line up with power-of-two
// buffers, so a shifted or doubled block shows up in a comparison.
Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131 + 7) % 251);
    return b;
}

// Leaves the method unset, so the request goes out with the default of HttpRequest, which the
// first test expects to be GET even with a body.
HttpResponse Get(HttpClient& c, const std::string& url, Bytes body = {}, int timeoutMs = 5000) {
    HttpRequest r;
    r.url = url;
    r.body = std::move(body);
    r.timeoutMs = timeoutMs;
    r.headers.emplace_back("Content-Type", "application/octet-stream");
    return c.Send(r);
}

class HttpLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<HttpServer>(HttpServerSettings{}, Echo(seen));
        server->Start();
        client.AllowPlainHttp(true);
    }
    std::string Url(const std::string& path) { return server->BaseUrl() + path; }
    // Declared before the server because members are destroyed in reverse order: the handler's
    // reference stays valid until the server is gone.
    Seen seen;
    std::unique_ptr<HttpServer> server;
    HttpClient client;
};

TEST_F(HttpLoopback, GetCarriesABodyBothWaysWithHeaders) {
    // With position 0, rfind can match only at the start, so this is a prefix test.
    EXPECT_EQ(server->BaseUrl().rfind("http://127.0.0.1:", 0), 0u);
    Bytes body = Pattern(300000);
    HttpResponse r = Get(client, Url("/Pellavine/wirecall.asp"), body);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.statusText, "OK");
    EXPECT_EQ(r.Header("x-seen-method"), "GET");
    EXPECT_EQ(r.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r.body, body);
    auto req = seen.Get();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.path, "/Pellavine/wirecall.asp");
    EXPECT_EQ(req.Header("content-type"), "application/octet-stream");
    EXPECT_EQ(req.body.size(), body.size());

    // An empty body and another method work as well.
    HttpRequest post;
    post.method = "POST";
    post.url = Url("/x");
    post.body = {1, 2, 3};
    r = client.Send(post);
    EXPECT_EQ(r.Header("X-Seen-Method"), "POST");
    EXPECT_EQ(r.body, (Bytes{1, 2, 3}));
    // r still held three bytes from the POST, so an empty body here must come from the new answer.
    r = Get(client, Url("/x"));
    EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpLoopback, StatusTextsOfFailures) {
    HttpResponse r = Get(client, Url("/missing"));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.statusText, "Not Found");
    r = Get(client, Url("/throw"));
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.statusText, "Internal Server Error");
    // The server keeps serving after a handler failed.
    EXPECT_EQ(Get(client, Url("/ok")).status, 200);
}

TEST_F(HttpLoopback, CookiesStayWithTheirOriginAndOnlyNameValueIsSent) {
    Seen otherSeen;
    HttpServer other(HttpServerSettings{}, Echo(otherSeen));
    other.Start();
    // With equal ports both servers would be one origin and the check on otherSeen would prove
    // nothing.
    ASSERT_NE(other.Port(), server->Port());

    Get(client, Url("/first"));
    EXPECT_TRUE(seen.Get().Header("Cookie").empty()); // a new client holds no cookie
    Get(client, Url("/login"));
    Get(client, Url("/next"));
    EXPECT_EQ(seen.Get().Header("Cookie"), "sid=abc123");
    EXPECT_EQ(seen.Get().Cookie("sid"), "abc123");

    Get(client, other.BaseUrl() + "/x"); // another port is another origin
    EXPECT_TRUE(otherSeen.Get().Header("Cookie").empty());
    // The name leads to the same server, but origins are compared as text and not by resolved
    // address.
    Get(client, "http://localhost:" + std::to_string(server->Port()) + "/x"); // another host name as well
    EXPECT_TRUE(seen.Get().Header("Cookie").empty());

    // A cookie on a non-200 answer is not taken; a 200 answer without one keeps the old one.
    Get(client, Url("/missing"));
    // The Cookie header of this request shows what the client kept after the 404.
    Get(client, Url("/plain"));
    EXPECT_EQ(seen.Get().Header("Cookie"), "sid=abc123");
    Get(client, Url("/login2")); // same name replaces the value
    Get(client, Url("/y"));
    EXPECT_EQ(seen.Get().Header("Cookie"), "sid=def456");

    HttpClient fresh;
    fresh.AllowPlainHttp(true);
    Get(fresh, Url("/z"));
    EXPECT_TRUE(seen.Get().Header("Cookie").empty());
}

TEST_F(HttpLoopback, PlainHttpOnlyWhenAllowed) {
    HttpClient strict;
    try {
        Get(strict, Url("/x"));
        FAIL() << "plain HTTP was used";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), HttpTransportError);
    }
    // The refusal comes before anything reaches the handler.
    EXPECT_EQ(seen.count, 0);
    // HTTPS to a server that speaks no TLS fails (refused, or timed out while the server waits for a
    // request on a loaded machine); nothing falls back to plain HTTP.
    std::string https = "https://127.0.0.1:" + std::to_string(server->Port()) + "/x";
    // Counts a raised error and a timeout alike as failure; a normal answer returns false and
    // fails the expectation.
    auto fails = [&](HttpClient& c) {
        try {
            return Get(c, https).timedOut;
        } catch (const VbError&) {
            return true;
        }
    };
    EXPECT_TRUE(fails(strict));
    EXPECT_TRUE(fails(client));
    EXPECT_EQ(seen.count, 0);
    EXPECT_THROW(Get(client, "ftp://127.0.0.1/x"), VbError);
    EXPECT_THROW(Get(client, "not an address"), VbError);
}

TEST_F(HttpLoopback, OversizedRequestsAreRefused) {
    HttpServerSettings s;
    // The limit is inclusive and counts the body alone: 1000 bytes pass although headers come on
    // top, 1001 give 413. The handler is not run for the refused request, so the count stays at 1.
    s.maxRequestBytes = 1000;
    Seen small;
    HttpServer limited(s, Echo(small));
    limited.Start();
    EXPECT_EQ(Get(client, limited.BaseUrl() + "/x", Pattern(1000)).status, 200);
    EXPECT_EQ(Get(client, limited.BaseUrl() + "/x", Pattern(1001)).status, 413);
    EXPECT_EQ(small.count, 1);
}

TEST(HttpClientFailures, RefusedConnectionRaises) {
    // Find a port nobody listens on: bind, read the port, close.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which lets the kernel pick a free one; getsockname then reads it
    // back in network byte order.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    HttpClient c;
    c.AllowPlainHttp(true);
    try {
        Get(c, "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x");
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), HttpTransportError);
        EXPECT_NE(e.Description().find("127.0.0.1"), std::string::npos);
    }
}

TEST(HttpClientFailures, SilentServerTimesOut) {
    // A listener that never accepts: the kernel completes the connection, nobody answers.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    HttpClient c;
    c.AllowPlainHttp(true);
    auto t0 = std::chrono::steady_clock::now();
    HttpResponse r = Get(c, "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x", {1, 2}, 1000);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Closed only after Get has returned, as closing earlier would reset the waiting connection
    // and end the call before its timeout.
    close(fd);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    // The timeout is 1000 ms; the tenth of a second below it allows for timer rounding.
    EXPECT_GE(s, 0.9) << "gave up before its time";
}

TEST(CookieJarRules, OriginAndSetCookieParsing) {
    // Scheme and host are lowered and the default port is filled in, so an address with and
    // without ":80" has the same origin.
    EXPECT_EQ(CookieJar::Origin("HTTP://Example.COM/a/b?c"), "http://example.com:80");
    EXPECT_EQ(CookieJar::Origin("https://example.com/"), "https://example.com:443");
    EXPECT_EQ(CookieJar::Origin("https://example.com:8443/x"), "https://example.com:8443");
    EXPECT_EQ(CookieJar::Origin("no scheme"), "");

    CookieJar jar;
    jar.Take("https://a.example/x", "sid=1; Path=/; HttpOnly; Secure");
    jar.Take("https://a.example/y", "lang=de");
    jar.Take("https://a.example/y", "broken");          // no name=value: ignored
    jar.Take("https://a.example/y", "=nameless");
    // A line break inside a value would start a new header line when sent back, so the whole
    // cookie is dropped.
    jar.Take("https://a.example/y", "bad=a\r\nX-Injected: 1");
    // Paths play no part: cookies taken from /x and /y both go to another page of the origin, in
    // the order they were taken.
    EXPECT_EQ(jar.HeaderFor("https://a.example/other/page"), "sid=1; lang=de");
    EXPECT_EQ(jar.HeaderFor("http://a.example/"), "");
    EXPECT_EQ(jar.HeaderFor("https://b.example/"), "");

    // Parts are trimmed and split at the first equals sign, so x keeps "a=b". HttpOnly and the
    // empty parts have no name=value and are dropped, which leaves sid, path and x.
    auto c = ParseCookieHeader(" sid=1 ; path=/; HttpOnly; x=a=b;;");
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(c["sid"], "1");
    EXPECT_EQ(c["x"], "a=b");
}

} // namespace
} // namespace pv
