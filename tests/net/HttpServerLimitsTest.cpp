// The page host's server under callers that do not play fair: refusals at the headers, slow headers
// and bodies, more callers than slots, and bodies larger than the memory the server may spend; and
// when a connection stays open after an answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpServer.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The admission of the tests: a caller with the key "k" in X-Key comes in, any other is answered 401.
bool AdmitKeyHolders(const HttpServerRequest& q, HttpServerResponse& r) {
    if (q.Header("X-Key") == "k") return true;
    r.status = 401;
    return false;
}

// A plain TCP connection to the server, for callers that curl would not imitate; from 127.0.0.1 unless
// another loopback address is given.
class RawConnection {
public:
    explicit RawConnection(uint16_t port, const char* from = nullptr) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        if (from) {
            inet_pton(AF_INET, from, &a.sin_addr);
            bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConnection() { close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }
    bool Send(const std::string& text) { return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
    // Text received within the time (stops early at the end of the stream or after `enough` bytes).
    std::string Receive(std::chrono::milliseconds within, size_t enough = 64) {
        std::string got;
        auto end = Clock::now() + within;
        while (got.size() < enough) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
            char buf[4096];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closedByPeer_ = true;
                break;
            }
            got.append(buf, size_t(n));
        }
        return got;
    }
    // True when the server closed the connection within the time.
    bool ClosedWithin(std::chrono::milliseconds within) {
        Receive(within, size_t(-1));
        return closedByPeer_;
    }
    // What has arrived, without waiting; a reset counts as the end.
    std::string ReceiveNow() {
        std::string got;
        char buf[4096];
        for (;;) {
            const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) closedByPeer_ = true;
            if (n <= 0) return got;
            got.append(buf, size_t(n));
        }
    }
    // Whether a Receive met the end of the stream.
    bool Ended() const { return closedByPeer_; }
    // Without waiting.
    bool Closed() {
        pollfd p{fd_, POLLIN, 0};
        char buf[4096];
        if (!closedByPeer_ && poll(&p, 1, 0) > 0 && recv(fd_, buf, sizeof buf, MSG_DONTWAIT) == 0) closedByPeer_ = true;
        return closedByPeer_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByPeer_ = false;
};

// The server's end of a caller's connection, found in this process by its peer; -1 while there is none.
int ServerEnd(const RawConnection& caller) {
    sockaddr_storage own{};
    socklen_t n = sizeof own;
    getsockname(caller.Fd(), reinterpret_cast<sockaddr*>(&own), &n);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage peer{};
        socklen_t m = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &m) == 0 && m == n &&
            std::memcmp(&peer, &own, n) == 0)
            return fd;
    }
    return -1;
}

// The server is slow to read a connection, as on a busy machine: what the caller sends waits unread in
// the server's socket until it lets go.
class HeldReading {
public:
    explicit HeldReading(const RawConnection& caller) {
        for (auto end = Clock::now() + 10s; fd_ < 0 && Clock::now() < end; std::this_thread::sleep_for(5ms))
            fd_ = ServerEnd(caller); // the server accepts the connection a moment after the caller made it
        Lowest(INT_MAX);
    }
    ~HeldReading() { Release(); }
    bool Holding() const { return fd_ >= 0; }
    void Release() {
        if (fd_ >= 0) Lowest(1);
        fd_ = -1;
    }

private:
    // The server's thread waits in poll() until this many bytes are there to read.
    void Lowest(int bytes) { setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes); }
    int fd_ = -1;
};

// A handler that holds every request until released, and tells how many it holds.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int inside = 0;
    bool open = false;
    HttpServer::Handler Handler() {
        return [this](HttpServerRequest& q, HttpServerResponse& r) {
            std::unique_lock lock(m);
            ++inside;
            cv.notify_all();
            cv.wait(lock, [this] { return open; });
            r.body = q.body;
        };
    }
    bool WaitInside(int n, std::chrono::milliseconds within = 10s) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, within, [&] { return inside >= n; });
    }
    void Open() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

// The server lets go of a request just after its answer went out.
bool Eventually(const std::function<bool()>& condition) {
    for (auto end = Clock::now() + 5s; Clock::now() < end; std::this_thread::sleep_for(5ms))
        if (condition()) return true;
    return condition();
}

HttpResponse Post(const std::string& url, size_t bodyBytes, HttpHeaders headers = {}) {
    HttpClient c;
    c.AllowPlainHttp(true);
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = Bytes(bodyBytes, 'x');
    r.headers = std::move(headers);
    r.timeoutMs = 20000;
    return c.Send(r);
}

TEST(HttpServerLimits, RefusedCallersNeverSendTheirBody) {
    auto memory = std::make_shared<MemoryBudget>(size_t(1) << 30);
    std::atomic<int> handled{0};
    HttpServerSettings s;
    s.memory = memory;
    HttpServer server(s, [&](HttpServerRequest&, HttpServerResponse&) { ++handled; }, AdmitKeyHolders);
    server.Start();
    const std::string head = "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 62914560\r\n";

    // A caller that waits for "100 Continue" gets the refusal instead, before it sent a byte of its body.
    RawConnection polite(server.Port());
    ASSERT_TRUE(polite.Send(head + "Expect: 100-continue\r\n\r\n"));
    EXPECT_EQ(polite.Receive(5s, 12).substr(0, 12), "HTTP/1.1 401");
    // One that sends its body at once is cut off, and the server keeps none of it.
    RawConnection pushy(server.Port());
    ASSERT_TRUE(pushy.Send(head + "\r\n"));
    pushy.Send(std::string(1 << 20, 'x')); // fails part way when the server has closed already
    EXPECT_TRUE(pushy.ClosedWithin(5s));
    // Sixteen at once through a real client.
    std::vector<std::future<HttpResponse>> calls;
    for (int i = 0; i < 16; ++i) calls.push_back(std::async(std::launch::async, [&] { return Post(server.BaseUrl() + "/p", 8 << 20); }));
    for (auto& c : calls) EXPECT_EQ(c.get().status, 401);
    EXPECT_EQ(memory->Peak(), 0u);
    EXPECT_EQ(handled, 0);

    EXPECT_EQ(Post(server.BaseUrl() + "/p", 1000, {{"X-Key", "k"}}).status, 200);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(memory->Peak(), 1000u);
    EXPECT_TRUE(Eventually([&] { return memory->InUse() == 0; }));
}

TEST(HttpServerLimits, CallersBeyondTheSlotsOrTheMemoryGet503) {
    Gate gate;
    auto memory = std::make_shared<MemoryBudget>(3000);
    HttpServerSettings s;
    s.maxConnections = 2;
    s.memory = memory;
    HttpServer server(s, gate.Handler());
    server.Start();
    std::string url = server.BaseUrl() + "/p";

    // A failed assertion must not leave the callers waiting at the gate (their futures wait for them).
    std::shared_ptr<void> opens(nullptr, [&](void*) { gate.Open(); });
    auto first = std::async(std::launch::async, [&] { return Post(url, 1000); });
    ASSERT_TRUE(gate.WaitInside(1));
    // The memory left (2000 bytes) is too little for this body; a smaller one fits.
    EXPECT_EQ(Post(url, 2500).status, 503);
    // The refused call holds its slot until just after its answer went out: a caller in that moment
    // is refused too, and calls again.
    std::future<HttpResponse> second;
    bool admitted = false;
    for (auto end = Clock::now() + 10s; !admitted && Clock::now() < end;) {
        second = std::async(std::launch::async, [&] { return Post(url, 1500); });
        while (!(admitted = gate.WaitInside(2, 20ms)))
            if (second.wait_for(0s) == std::future_status::ready) {
                EXPECT_EQ(second.get().status, 503);
                break;
            }
    }
    ASSERT_TRUE(admitted);
    EXPECT_EQ(memory->InUse(), 2500u);
    // Both slots are taken: an answer, not a closed connection.
    HttpResponse third = Post(url, 10);
    EXPECT_EQ(third.status, 503);
    EXPECT_EQ(third.statusText, "Service Unavailable");
    gate.Open();
    EXPECT_EQ(first.get().status, 200);
    EXPECT_EQ(second.get().status, 200);
    EXPECT_TRUE(Eventually([&] { return memory->InUse() == 0; }));
    EXPECT_EQ(Post(url, 2900).status, 200);
    EXPECT_TRUE(Eventually([&] { return memory->InUse() == 0; }));
}

// A refused caller has its answer as soon as its headers are in, while it still holds back its body;
// one that sends its body along all the same reads the whole answer before the connection closes; a
// body without a length that grows past the limit is answered too.
TEST(HttpServerLimits, RefusalsAreAnsweredWhileTheBodyIsHeldBack) {
    Gate gate;
    auto memory = std::make_shared<MemoryBudget>(size_t(4) << 20);
    HttpServerSettings s;
    s.maxConnections = 1;
    s.maxRequestBytes = 1 << 20;
    s.memory = memory;
    HttpServer server(s, gate.Handler(), AdmitKeyHolders);
    server.Start();
    std::shared_ptr<void> opens(nullptr, [&](void*) { gate.Open(); });
    const std::string head = "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 500000\r\n";
    const std::string body(500000, 'x');

    RawConnection noKey(server.Port());
    ASSERT_TRUE(noKey.Send(head + "\r\n"));
    EXPECT_EQ(noKey.Receive(10s, 12).substr(0, 12), "HTTP/1.1 401");
    // The body comes after the answer: read and dropped, then the connection ends.
    noKey.Send(body);
    EXPECT_TRUE(noKey.ClosedWithin(10s));

    RawConnection first(server.Port());
    ASSERT_TRUE(first.Send(head + "X-Key: k\r\n\r\n" + body));
    ASSERT_TRUE(gate.WaitInside(1));
    RawConnection beyond(server.Port());
    ASSERT_TRUE(beyond.Send(head + "X-Key: k\r\n\r\n"));
    EXPECT_EQ(beyond.Receive(10s, 12).substr(0, 12), "HTTP/1.1 503");
    // Sent at once behind the headers, a body larger than the socket buffers: the answer is read whole.
    RawConnection pushy(server.Port());
    const std::string large(8 << 20, 'x');
    std::thread send([&] { pushy.Send("POST /p HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nContent-Length: 8388608\r\n\r\n" + large); });
    std::string answer = pushy.Receive(10s, size_t(-1));
    send.join();
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 503");
    EXPECT_NE(answer.find("\r\n\r\nService Unavailable"), std::string::npos) << answer;
    gate.Open();
    EXPECT_EQ(first.Receive(10s, 12).substr(0, 12), "HTTP/1.1 200");
    ASSERT_TRUE(Eventually([&] { return memory->InUse() == 0; })); // the slot is free again

    // Without a length: answered 413 once past the limit, not cut off.
    RawConnection chunked(server.Port());
    ASSERT_TRUE(chunked.Send("POST /p HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "80000\r\n" + std::string(0x80000, 'x') + "\r\n";
    for (int i = 0; i < 3; ++i) chunked.Send(chunk);
    chunked.Send("0\r\n\r\n");
    EXPECT_EQ(chunked.Receive(10s, 12).substr(0, 12), "HTTP/1.1 413");
    EXPECT_TRUE(Eventually([&] { return memory->InUse() == 0; }));
}

// A chunked body of `bytes` of data in chunks of `chunk` bytes, without its last chunk; with `line`, each
// size line is that long with its end (an extension fills it).
std::string Chunks(size_t bytes, size_t chunk, size_t line = 0) {
    std::string body;
    for (size_t at = 0; at < bytes; at += chunk) {
        const size_t n = std::min(chunk, bytes - at);
        char size[20];
        std::snprintf(size, sizeof size, "%zx", n);
        std::string sizeLine = size;
        if (line) sizeLine += ";x=" + std::string(line - sizeLine.size() - 5, 'e');
        body += sizeLine + "\r\n" + std::string(n, 'x') + "\r\n";
    }
    return body;
}

// The last chunk with as many trailer fields, each as long, as a request may carry.
std::string LastChunkWithTrailers() {
    std::string last = "0\r\n";
    for (int i = 0; i < 8; ++i)
        last += "X-T" + std::to_string(i) + ": " + std::string(kMaxChunkLineBytes - 8, 't') + "\r\n";
    return last + "\r\n";
}

// What the server sends until the connection ends, and whether it ended in a reset rather than a close.
std::string ReceiveToEnd(const RawConnection& caller, bool& reset) {
    std::string got;
    reset = false;
    for (auto end = Clock::now() + 20s; Clock::now() < end;) {
        pollfd p{caller.Fd(), POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = recv(caller.Fd(), buf, sizeof buf, 0);
        if (n <= 0) {
            reset = n < 0;
            return got;
        }
        got.append(buf, size_t(n));
    }
    return got + " (no end)";
}

// A refused caller that sends its whole request all the same reads the whole answer, then the connection
// closes rather than resets: refused at the headers (503 for a body larger than the memory left, 413 for
// one larger than the largest, 401 by the admission) or late, as its body comes (503 when the memory runs
// out mid-body, 413 at a chunk beyond the largest body). Bodies at the size limit with a length, or
// chunked: in large chunks whose last one follows once the server has read the rest, or in small ones
// whose size lines and trailer fields are as long as the server takes. A caller that sends on far beyond
// what a request may carry is cut off before it has sent it all. Callers at once, again and again; the
// time limits are far beyond the test, so only the bytes can end a connection.
TEST(HttpServerLimits, RefusedCallersReadTheirAnswerBeforeTheConnectionEnds) {
    constexpr size_t limit = 256 << 10, common = 65524; // the chunks of a common client
    auto memory = std::make_shared<MemoryBudget>(limit / 2);
    HttpServerSettings s;
    s.maxRequestBytes = limit;
    s.headerTimeoutSec = 3600;
    s.minBodyBytesPerSec = 1;
    s.memory = memory;
    HttpServer server(s, [](HttpServerRequest&, HttpServerResponse&) {}, AdmitKeyHolders);
    server.Start();
    const std::string post = "POST /p HTTP/1.1\r\nHost: x\r\n";
    const std::string chunked = post + "X-Key: k\r\nTransfer-Encoding: chunked\r\n";
    auto length = [&](size_t n) { return post + "X-Key: k\r\nContent-Length: " + std::to_string(n) + "\r\n"; };
    const std::string heavy = Chunks(limit, kMaxChunkLineBytes, kMaxChunkLineBytes) + LastChunkWithTrailers();
    const struct {
        const char* what;
        std::string head; // without its empty line
        bool expect;      // sends the body once told "100 Continue", as a client does with a large body
        std::string body; // sent `times` times
        size_t times;
        std::string last; // held back until the server has read everything before it
        int status;       // 0: cut off
    } cases[] = {
        {"503 late, in a common client's chunks", chunked, true, Chunks(limit, common), 1, "0\r\n\r\n", 503},
        {"503 late, size lines and trailers at their limits", chunked, true, heavy, 1, "", 503},
        {"413 late, a chunk beyond the largest body", chunked, true,
         Chunks(limit, common) + "1\r\nx\r\n0\r\n\r\n", 1, "", 413},
        {"503 at the headers, a length beyond the memory", length(limit), false, std::string(limit, 'x'), 1, "", 503},
        {"413 at the headers, a length beyond the largest body", length(limit + 1), false,
         std::string(limit + 1, 'x'), 1, "", 413},
        {"401 at the headers, size lines and trailers at their limits", post + "Transfer-Encoding: chunked\r\n",
         false, heavy, 1, "", 401},
        {"503 late, then size lines far beyond", chunked, true,
         Chunks(limit / 2, common) + Chunks(limit / 4, 16, kMaxChunkLineBytes), 1, "", 0},
        {"413 at the headers, a body far beyond", length(64 * limit), false, std::string(limit, 'x'), 64, "", 0},
    };
    for (int round = 0; round < 4; ++round) {
        std::vector<std::string> faults(std::size(cases) * 3);
        std::vector<std::thread> callers;
        for (size_t i = 0; i < faults.size(); ++i)
            callers.emplace_back([&, i] {
                const auto& c = cases[i / 3];
                std::string& fault = faults[i];
                RawConnection caller(server.Port());
                bool sent = caller.Send(c.head + (c.expect ? "Expect: 100-continue\r\n\r\n" : "\r\n"));
                int end = -1;
                if (c.expect) {
                    const std::string told = caller.Receive(20s, 25);
                    if (told != "HTTP/1.1 100 Continue\r\n\r\n") fault = "told " + told;
                    end = ServerEnd(caller);
                }
                for (size_t k = 0; k < c.times && sent; ++k) sent = caller.Send(c.body);
                if (!c.last.empty() && sent) {
                    // Every byte sent so far is read, unless the server has answered or ended the connection.
                    if (!Eventually([&] {
                            int queued = 0, unread = 0;
                            pollfd p{caller.Fd(), POLLIN, 0};
                            return poll(&p, 1, 0) > 0 || (ioctl(caller.Fd(), SIOCOUTQ, &queued) == 0 && queued == 0 &&
                                                          (ioctl(end, FIONREAD, &unread) != 0 || unread == 0));
                        }))
                        fault += " not read;";
                    sent = caller.Send(c.last);
                }
                bool reset = false;
                const std::string got = ReceiveToEnd(caller, reset);
                if (c.status == 0) {
                    if (sent) fault = "sent it all";
                    return;
                }
                // The whole answer: its status, and as much body as its head says.
                const size_t bodyAt = got.find("\r\n\r\n"), lengthAt = got.find("Content-Length: ");
                if (!sent) fault += " could not send it all;";
                if (got.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0) != 0 || bodyAt == std::string::npos ||
                    lengthAt > bodyAt || got.size() - bodyAt - 4 != std::stoul(got.substr(lengthAt + 16)))
                    fault += " answered \"" + got + "\";";
                if (reset) fault += " reset;";
            });
        for (auto& t : callers) t.join();
        for (size_t i = 0; i < faults.size(); ++i) EXPECT_EQ(faults[i], "") << cases[i / 3].what << ", round " << round;
    }
}

// A caller whose bytes wait for a busy server to read them is not the slow one: it keeps its connection
// past the limit that closes a caller who sends nothing more in the same phase, and is answered once the
// server reads. Waiting for its headers, for its body, and refused mid-body with the rest of the body
// on its way (the refusal is answered at its end, not cut off).
TEST(HttpServerLimits, CallersWhoseBytesAwaitReadingAreAnswered) {
    auto memory = std::make_shared<MemoryBudget>(64 << 10);
    const std::string twiceTheMemory = "20000\r\n" + std::string(0x20000, 'x') + "\r\n";
    auto expecting = [](RawConnection& c) {
        ASSERT_TRUE(c.Send("POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\nExpect: 100-continue\r\n\r\n"));
        EXPECT_EQ(c.Receive(10s, 12).substr(0, 12), "HTTP/1.1 100");
    };
    auto refused = [&](RawConnection& c) {
        const size_t before = memory->GivenBack();
        ASSERT_TRUE(c.Send("POST /p HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + twiceTheMemory));
        EXPECT_TRUE(Eventually([&] { return memory->InUse() == 0 && memory->GivenBack() > before; }));
    };
    const struct {
        const char* phase;
        std::function<void(RawConnection&)> begin; // sent before the server falls behind
        std::string rest;                           // waits unread
        const char* answer;
    } cases[] = {
        {"headers", [](RawConnection&) {}, "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 200"},
        {"body", expecting, std::string(1000, 'x'), "HTTP/1.1 200"},
        {"refused body", refused, "4000\r\n" + std::string(0x4000, 'x') + "\r\n0\r\n\r\n", "HTTP/1.1 503"},
    };
    for (const auto& c : cases) {
        HttpServerSettings s;
        s.headerTimeoutSec = 1;
        s.minBodyBytesPerSec = size_t(1) << 30; // the rest of a refused body must follow at once
        s.memory = memory;
        HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) { r.body = q.body; });
        server.Start();
        RawConnection waiting(server.Port());
        c.begin(waiting);
        HeldReading held(waiting);
        ASSERT_TRUE(held.Holding()) << c.phase;
        ASSERT_TRUE(waiting.Send(c.rest)) << c.phase;
        RawConnection stalled(server.Port());
        c.begin(stalled);
        EXPECT_TRUE(stalled.ClosedWithin(10s)) << c.phase;
        EXPECT_FALSE(waiting.ClosedWithin(200ms)) << c.phase;
        held.Release();
        EXPECT_EQ(waiting.Receive(10s, 12).substr(0, 12), c.answer) << c.phase;
    }
}

// A body without a length takes from the memory budget what it holds as it arrives: it is taken
// whenever the same body with a length is, and at its peak the budget holds the body alone.
TEST(HttpServerLimits, BodiesWithoutALengthTakeWhatTheyHoldFromTheBudget) {
    constexpr size_t MiB = size_t(1) << 20;
    const struct {
        size_t bytes;
        int status;
    } cases[] = {{3 * MiB, 200}, {6 * MiB + 4321, 200}, {8 * MiB, 200}, {9 * MiB, 413}};
    for (const auto& c : cases)
        for (bool chunked : {false, true}) {
            auto memory = std::make_shared<MemoryBudget>(8 * MiB);
            HttpServerSettings s;
            s.maxRequestBytes = 8 * MiB;
            s.memory = memory;
            HttpServer server(s, [](HttpServerRequest&, HttpServerResponse&) {});
            server.Start();
            HttpHeaders headers;
            if (chunked) headers.emplace_back("Transfer-Encoding", "chunked");
            EXPECT_EQ(Post(server.BaseUrl() + "/p", c.bytes, headers).status, c.status) << c.bytes << " chunked " << chunked;
            if (c.status == 200) EXPECT_EQ(memory->Peak(), c.bytes) << "chunked " << chunked;
            EXPECT_TRUE(Eventually([&] { return memory->InUse() == 0; }));
        }
}

// Callers beyond the slots are answered 503 however they arrive: all at once on a free server, or
// together while every slot is held. None finds its connection closed without an answer.
TEST(HttpServerLimits, EveryCallerBeyondTheSlotsGets503) {
    struct Statuses {
        int ok = 0, busy = 0, none = 0;
    };
    // Each caller on a connection of its own; the ones admitted wait at the gate until it opens.
    auto callAtOnce = [](const std::string& url, int callers, Gate& gate, int admitted) {
        std::vector<std::future<int>> calls;
        for (int i = 0; i < callers; ++i)
            calls.push_back(std::async(std::launch::async, [&url] {
                try {
                    return Post(url, 1000).status;
                } catch (const std::exception&) {
                    return 0; // the connection ended without an answer
                }
            }));
        auto refused = [&] {
            return int(std::count_if(calls.begin(), calls.end(),
                                     [](auto& c) { return c.wait_for(0s) == std::future_status::ready; }));
        };
        EXPECT_TRUE(gate.WaitInside(admitted, 30s));
        for (auto end = Clock::now() + 30s; refused() < callers - admitted && Clock::now() < end;) std::this_thread::sleep_for(10ms);
        gate.Open();
        Statuses s;
        for (auto& c : calls) {
            const int status = c.get();
            (status == 200 ? s.ok : status == 503 ? s.busy : s.none)++;
            EXPECT_TRUE(status == 200 || status == 503) << status;
        }
        return s;
    };
    HttpServerSettings settings; // 64 slots
    for (int callers : {65, 70, 80}) {
        Gate gate;
        std::shared_ptr<void> opens(nullptr, [&](void*) { gate.Open(); });
        HttpServer server(settings, gate.Handler());
        server.Start();
        Statuses s = callAtOnce(server.BaseUrl() + "/p", callers, gate, 64);
        EXPECT_EQ(s.ok, 64) << callers;
        EXPECT_EQ(s.busy, callers - 64) << callers;
    }

    Gate held, never;
    std::shared_ptr<void> opens(nullptr, [&](void*) { held.Open(); never.Open(); });
    HttpServer server(settings, held.Handler());
    server.Start();
    const std::string url = server.BaseUrl() + "/p";
    std::vector<std::future<HttpResponse>> holders;
    for (int i = 0; i < 64; ++i) holders.push_back(std::async(std::launch::async, [&] { return Post(url, 1000); }));
    ASSERT_TRUE(held.WaitInside(64, 30s));
    Statuses together = callAtOnce(url, 20, never, 0);
    EXPECT_EQ(together.busy, 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Post(url, 1000).status, 503) << i;
    held.Open();
    for (auto& h : holders) EXPECT_EQ(h.get().status, 200);
}

// Connections that say nothing make room for a caller once they have been silent a while: the oldest
// one goes, the others stay. One whose request waits for a busy server to read it is not silent, however
// long it waits: it stays and is answered.
TEST(HttpServerLimits, SilentConnectionsMakeRoomOnceIdle) {
    HttpServerSettings s;
    s.maxOpenConnections = 8; // four per address
    s.headerTimeoutSec = 60;
    HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) { r.body = q.body; });
    server.Start();
    RawConnection waiting(server.Port());
    HeldReading held(waiting);
    ASSERT_TRUE(held.Holding());
    ASSERT_TRUE(waiting.Send("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"));
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<RawConnection>(server.Port()));
        ASSERT_TRUE(silent.back()->Connected());
    }
    EXPECT_TRUE(Eventually([&] { return Post(server.BaseUrl() + "/x", 100).status == 200; }));
    EXPECT_TRUE(silent[0]->ClosedWithin(2s));
    // The room was made before the answer went out: the others are open still.
    for (size_t i = 1; i < silent.size(); ++i) EXPECT_FALSE(silent[i]->ClosedWithin(50ms)) << i;
    EXPECT_FALSE(waiting.ClosedWithin(50ms));
    held.Release();
    EXPECT_EQ(waiting.Receive(10s, 12).substr(0, 12), "HTTP/1.1 200");
}

// A flood of idle connections from a caller's own address, each one closed opened again at once, never
// takes the place of a caller with the key: calls on new connections are answered, and so is one whose
// request waits for a busy server to read it, and one on a connection kept open after an answer.
TEST(HttpServerLimits, AnIdleFloodNeverTakesTheKeyHoldersPlace) {
    HttpServerSettings s;
    s.maxOpenConnections = 16; // four per address
    s.headerTimeoutSec = 60;
    HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) { r.body = q.body; }, AdmitKeyHolders);
    server.Start();
    const std::string call = "POST /x HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nContent-Length: 5\r\n\r\nhello";
    RawConnection kept(server.Port());
    ASSERT_TRUE(kept.Send(call));
    std::string first;
    while (!first.ends_with("hello") && !kept.Closed()) first += kept.Receive(10s, 1);
    ASSERT_EQ(first.substr(0, 12), "HTTP/1.1 200");
    RawConnection waiting(server.Port());
    HeldReading held(waiting);
    ASSERT_TRUE(held.Holding());
    ASSERT_TRUE(waiting.Send(call));

    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0};
    std::thread flood([&] {
        std::vector<std::unique_ptr<RawConnection>> idle;
        for (int i = 0; i < 40; ++i) idle.push_back(std::make_unique<RawConnection>(server.Port()));
        while (!stop) {
            std::vector<pollfd> ends;
            for (auto& c : idle) ends.push_back({c->Fd(), POLLIN, 0});
            poll(ends.data(), ends.size(), 10);
            for (auto& c : idle)
                if (c->Closed()) {
                    c = std::make_unique<RawConnection>(server.Port());
                    ++reopened;
                }
        }
    });
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Post(server.BaseUrl() + "/x", 100, {{"X-Key", "k"}}).status, 200) << i;
    // Every connection of the address has been the longest waiting by now.
    EXPECT_TRUE(Eventually([&] { return reopened > 4 * int(s.maxOpenConnections); }));
    held.Release();
    EXPECT_EQ(waiting.Receive(10s, 12).substr(0, 12), "HTTP/1.1 200");
    EXPECT_TRUE(kept.Send(call));
    EXPECT_EQ(kept.Receive(10s, 12).substr(0, 12), "HTTP/1.1 200");
    stop = true;
    flood.join();
}

// Room in this process for a flood of connections and the server's own ends of them (the usual soft
// limit of 1024 descriptors is too few); false when the limit cannot be raised that far.
bool RoomForDescriptors(rlim_t needed) {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return false;
    if (r.rlim_cur >= needed) return true;
    r.rlim_cur = needed;
    r.rlim_max = std::max(r.rlim_max, needed); // as root the hard limit may rise too
    return setrlimit(RLIMIT_NOFILE, &r) == 0;
}

// Six hundred connections that send part of a request's headers and nothing more, or nothing at all,
// from as many addresses or from the caller's own, want more places than the server has (256, half as
// many again at most while they are young). A caller with the key is served all the same, call after
// call on new connections, and no connection is closed without an answer: those that made room were
// told 503.
TEST(HttpServerLimits, FloodsFromManyAddressesNeverKeepTheKeyHolderOut) {
    ASSERT_TRUE(RoomForDescriptors(4096)) << "the limit of open descriptors cannot be raised";
    const std::string half = "POST /Pellavine/wirecall.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Len";
    const struct {
        const char* flood;
        std::string sends;
        bool manyAddresses;
    } cases[] = {
        {"half requests from 600 addresses", half, true},
        {"half requests from the caller's address", half, false},
        {"idle connections from 600 addresses", "", true},
    };
    for (const auto& c : cases) {
        HttpServerSettings s;
        s.headerTimeoutSec = 3600; // the flood holds on for the whole test
        HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) { r.body = q.body; }, AdmitKeyHolders);
        server.Start();
        std::vector<std::unique_ptr<RawConnection>> flood;
        for (int i = 0; i < 600; ++i) {
            const std::string from =
                c.manyAddresses ? "127.1." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250) : "127.0.0.1";
            flood.push_back(std::make_unique<RawConnection>(server.Port(), from.c_str()));
            ASSERT_TRUE(flood.back()->Connected()) << c.flood << " " << i;
            if (!c.sends.empty()) ASSERT_TRUE(flood.back()->Send(c.sends)) << c.flood << " " << i;
        }
        for (int i = 0; i < 20; ++i) {
            RawConnection caller(server.Port());
            ASSERT_TRUE(caller.Send("POST /x HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nContent-Length: 5\r\n\r\nhello"));
            EXPECT_EQ(caller.Receive(30s, 12).substr(0, 12), "HTTP/1.1 200") << c.flood << ", call " << i;
        }
        int told = 0;
        for (auto& f : flood) {
            const std::string got = f->ReceiveNow();
            if (got.empty()) EXPECT_FALSE(f->Ended()) << c.flood << ": closed without an answer";
            else EXPECT_EQ(got.substr(0, 32), "HTTP/1.1 503 Service Unavailable") << c.flood;
            told += !got.empty();
        }
        EXPECT_GT(told, 0) << c.flood; // more than the server holds: some had to make room
    }
}

// A request whose framing leaves its end in doubt is refused with 400, and a chunk larger than what the
// body may still hold with 413 at its size line, while the caller holds the rest back: the time limits
// are far beyond the test, so only the framing can bring the answer. Then the connection closes.
// Lengths that agree are taken, and so is a body exactly as large as the limit.
TEST(HttpServerLimits, RequestsWhoseEndIsInDoubtAreRefusedAtOnce) {
    HttpServerSettings s;
    s.maxRequestBytes = 1000;
    s.headerTimeoutSec = 3600;
    s.minBodyBytesPerSec = 1;
    HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) { r.body = q.body; });
    server.Start();
    const std::string post = "POST /x HTTP/1.1\r\nHost: x\r\n";
    const std::string chunked = post + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string answered = post + "Content-Length: 2\r\n\r\nok";
    const std::string largest = "3E8\r\n" + std::string(1000, 'x') + "\r\n";
    const struct {
        const char* what;
        std::string text;
        std::vector<int> statuses;
        bool thenDone = false; // the caller ends its sending right after
    } cases[] = {
        {"no request line", "GARBAGE\r\n\r\n", {400}},
        {"a method alone", "GET\r\n\r\n", {400}},
        {"a blank before the method", " GET /x HTTP/1.1\r\nHost: x\r\n\r\n", {400}},
        {"no request line after an answer", answered + "GARBAGE\r\n\r\n", {200, 400}},
        {"lengths that disagree", post + "Content-Length: 5\r\nContent-Length: 7\r\n\r\nhello", {400}},
        {"lengths that agree", post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello", {200}},
        {"a coding other than chunked last", post + "Transfer-Encoding: gzip\r\n\r\n", {400}},
        {"a coding besides chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n", {501}},
        {"chunk of 7FFFFFFFFFFFFFFF", chunked + "7FFFFFFFFFFFFFFF\r\n", {413}},
        {"chunk of 10000000000000000", chunked + "10000000000000000\r\n", {413}},
        {"chunk one byte beyond the largest body", chunked + "3E9\r\n", {413}},
        {"chunks that add up beyond it", chunked + largest + "1\r\n", {413}},
        {"chunks as large as the largest body", chunked + largest + "0\r\n\r\n", {200}},
        {"a request, then the end of sending", "GET /x HTTP/1.1\r\nHost: x\r\n\r\n", {200}, true},
        {"a request with a body, then the end of sending", answered, {200}, true},
        {"no request line, then the end of sending", "GARBAGE\r\n\r\n", {400}, true},
    };
    for (const auto& c : cases) {
        RawConnection caller(server.Port());
        ASSERT_TRUE(caller.Send(c.text)) << c.what;
        if (c.thenDone) shutdown(caller.Fd(), SHUT_WR);
        std::string got;
        std::vector<int> statuses;
        for (auto end = Clock::now() + 20s; statuses.size() < c.statuses.size() && Clock::now() < end && !caller.Ended();) {
            got += caller.Receive(100ms, size_t(-1));
            statuses.clear();
            for (size_t at = 0; (at = got.find("HTTP/1.1 ", at)) != std::string::npos; at += 9)
                statuses.push_back(std::atoi(got.c_str() + at + 9));
        }
        EXPECT_EQ(statuses, c.statuses) << c.what << ": " << got;
        if (c.statuses.back() != 200) EXPECT_TRUE(caller.ClosedWithin(20s)) << c.what;
    }
}

// One answer as a caller reads it off the connection.
struct Answer {
    int status = 0;
    std::string connection; // the Connection field, empty without one
    std::string body;
};

// The answers to the requests sent, in order; the answer to a HEAD (true in headOnly) carries no body.
// What follows the last answer is left in `rest`.
std::vector<Answer> ReadAnswers(RawConnection& caller, const std::vector<bool>& headOnly, std::string& rest) {
    std::vector<Answer> answers;
    auto field = [](std::string_view head, std::string_view name) {
        for (size_t at = 0; (at = head.find("\r\n", at)) != std::string_view::npos;) {
            at += 2;
            if (head.compare(at, name.size(), name) == 0 && head.size() > at + name.size() && head[at + name.size()] == ':') {
                const size_t from = head.find_first_not_of(' ', at + name.size() + 1);
                return std::string(head.substr(from, head.find("\r\n", from) - from));
            }
        }
        return std::string();
    };
    for (auto end = Clock::now() + 20s; Clock::now() < end;) {
        for (;;) {
            const size_t headEnd = rest.find("\r\n\r\n");
            if (answers.size() == headOnly.size() || headEnd == std::string::npos) break;
            const std::string_view head(rest.data(), headEnd + 2);
            const size_t bodyBytes = headOnly[answers.size()] ? 0 : std::stoul("0" + field(head, "Content-Length"));
            if (rest.size() < headEnd + 4 + bodyBytes) break;
            Answer a;
            if (head.starts_with("HTTP/1.1 ")) a.status = std::atoi(rest.c_str() + 9);
            a.connection = field(head, "Connection");
            a.body = rest.substr(headEnd + 4, bodyBytes);
            rest.erase(0, headEnd + 4 + bodyBytes);
            answers.push_back(std::move(a));
        }
        if (answers.size() == headOnly.size() || caller.Ended()) break;
        rest += caller.Receive(100ms, size_t(-1));
    }
    return answers;
}

// After an answer the connection stays open or closes as the request asked: HTTP/1.1 unless it said
// close, HTTP/1.0 only when it asked for keep-alive, and then the answer says so, or the caller waits
// for a close that never comes. Pipelined requests are answered in order; a HEAD's answer has no body.
TEST(HttpServerLimits, ConnectionsStayOpenOrCloseAsTheRequestAsks) {
    HttpServerSettings s;
    s.headerTimeoutSec = 3600; // no connection is closed for waiting
    HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) { r.body.assign(q.path.begin(), q.path.end()); });
    server.Start();
    const std::string get11 = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string get10 = "GET /b HTTP/1.0\r\n\r\n";
    const std::string keep10 = "GET /c HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
    const std::string close11 = "GET /d HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string head11 = "HEAD /efgh HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string head10 = "HEAD /efgh HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n";
    const struct {
        const char* what;
        std::string requests;
        std::vector<bool> headOnly;
        std::vector<std::string> bodies;
        std::vector<std::string> connection; // each answer's Connection field
        bool closes;
    } cases[] = {
        {"HTTP/1.1", get11, {false}, {"/a"}, {""}, false},
        {"HTTP/1.1 with close", close11, {false}, {"/d"}, {"close"}, true},
        {"HTTP/1.0", get10, {false}, {"/b"}, {"close"}, true},
        {"HTTP/1.0 with keep-alive", keep10, {false}, {"/c"}, {"keep-alive"}, false},
        {"HTTP/1.0 with keep-alive among other options",
         "GET /c HTTP/1.0\r\nConnection: Keep-Alive, x-other\r\n\r\n", {false}, {"/c"}, {"keep-alive"}, false},
        {"HTTP/1.0 with keep-alive and close", "GET /c HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n", {false},
         {"/c"}, {"close"}, true},
        {"pipelined HTTP/1.1, the last with close", get11 + head11 + close11, {false, true, false},
         {"/a", "", "/d"}, {"", "", "close"}, true},
        {"pipelined HTTP/1.0 with keep-alive", keep10 + head10 + keep10, {false, true, false}, {"/c", "", "/c"},
         {"keep-alive", "keep-alive", "keep-alive"}, false},
        {"pipelined HTTP/1.0 with keep-alive, then without", keep10 + get10 + get11, {false, false}, {"/c", "/b"},
         {"keep-alive", "close"}, true},
        {"HEAD of HTTP/1.1", head11, {true}, {""}, {""}, false},
    };
    for (const auto& c : cases) {
        RawConnection caller(server.Port());
        ASSERT_TRUE(caller.Send(c.requests)) << c.what;
        std::string rest;
        const std::vector<Answer> answers = ReadAnswers(caller, c.headOnly, rest);
        ASSERT_EQ(answers.size(), c.headOnly.size()) << c.what << ": " << rest;
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].status, 200) << c.what << ", answer " << i;
            EXPECT_EQ(answers[i].body, c.bodies[i]) << c.what << ", answer " << i;
            EXPECT_EQ(answers[i].connection, c.connection[i]) << c.what << ", answer " << i;
        }
        if (c.closes) {
            EXPECT_TRUE(caller.ClosedWithin(20s)) << c.what;
            EXPECT_EQ(rest + caller.ReceiveNow(), "") << c.what << ": nothing follows the last answer";
            continue;
        }
        // Still open: the next request on it is answered.
        ASSERT_TRUE(caller.Send(get11)) << c.what;
        const std::vector<Answer> next = ReadAnswers(caller, {false}, rest);
        ASSERT_EQ(next.size(), 1u) << c.what << ": the connection did not stay open";
        EXPECT_EQ(next[0].body, "/a") << c.what;
        EXPECT_EQ(rest, "") << c.what;
    }
}

size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The server gives back the descriptor of every connection, whatever became of it: answered and kept
// open, refused at its head, its framing or the admission with its body on the way, taken to make room,
// timed out, or left by its caller midway; and so does Stop with connections mid-request, one of them
// waiting for its caller to read a large answer.
TEST(HttpServerLimits, EveryConnectionsDescriptorIsGivenBack) {
    const size_t before = OpenDescriptors();
    HttpServerSettings s;
    s.maxOpenConnections = 16;
    s.headerTimeoutSec = 1;
    s.maxRequestBytes = 1000;
    HttpServer server(s,
                      [](HttpServerRequest& q, HttpServerResponse& r) {
                          r.body = q.path == "/large" ? Bytes(size_t(8) << 20, 'x') : q.body;
                      },
                      AdmitKeyHolders);
    server.Start();
    const size_t started = OpenDescriptors();
    const std::string post = "POST /x HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n";
    const std::string sends[] = {
        "",                                                           // silent: times out or makes room
        "GET /x HTTP/1.1\r\nHo",                                      // half a head
        "GARBAGE\r\n\r\n",                                            // no request line
        post + "Transfer-Encoding: chunked\r\n\r\n7FFFFFFFFFFFFFFF\r\n", // a chunk beyond the largest body
        "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\nxx", // refused, its body on the way
        post + "Content-Length: 2\r\n\r\nok",                          // answered, kept open
        post + "Content-Length: 900\r\n\r\nxx",                         // left midway through its body
    };
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<RawConnection>> callers;
        if (round == 1) { // answered, then given an answer larger than the socket buffers that it does not read
            callers.push_back(std::make_unique<RawConnection>(server.Port()));
            ASSERT_TRUE(callers.back()->Send(post + "Content-Length: 0\r\n\r\nGET /large HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n\r\n"));
            EXPECT_EQ(callers.back()->Receive(10s, 12).substr(0, 12), "HTTP/1.1 200");
        }
        for (int i = 0; i < 6; ++i)
            for (const std::string& text : sends) {
                callers.push_back(std::make_unique<RawConnection>(server.Port()));
                ASSERT_TRUE(callers.back()->Connected());
                if (!text.empty()) callers.back()->Send(text);
            }
        for (auto& c : callers) c->Receive(100ms, 12); // the server takes them in
        if (round == 1) server.Stop();
        callers.clear();
        EXPECT_TRUE(Eventually([&] { return OpenDescriptors() == (round == 0 ? started : before); }))
            << "round " << round << ": " << OpenDescriptors() << " open, " << started << " at the start";
    }
}

// A caller that never reads its answer holds its slot only for the idle time: then the answer is given
// up, the connection closed, and the slot serves the next caller.
TEST(HttpServerLimits, ACallerThatNeverReadsItsAnswerIsGivenUp) {
    HttpServerSettings s;
    s.maxConnections = 1;
    s.idleTimeoutSec = 1;
    HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) {
        r.body = q.path == "/large" ? Bytes(size_t(8) << 20, 'x') : q.body; // far more than the socket buffers hold
    });
    server.Start();
    RawConnection reader(server.Port());
    ASSERT_TRUE(reader.Send("GET /large HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(Eventually([&] {
        int waiting = 0;
        return ioctl(reader.Fd(), FIONREAD, &waiting) == 0 && waiting > 0;
    }));
    EXPECT_EQ(Post(server.BaseUrl() + "/x", 10).status, 503); // the slot is held while the answer goes out
    EXPECT_TRUE(Eventually([&] { return Post(server.BaseUrl() + "/x", 10).status == 200; }));
    EXPECT_LT(reader.Receive(20s, size_t(-1)).size(), size_t(8) << 20);
    EXPECT_TRUE(reader.Ended());
}

// Signals to the process interrupt the server's wait for a caller that reads its answer slowly: the
// answer goes out whole all the same, not cut off as if the caller had stopped reading.
TEST(HttpServerLimits, SignalsDoNotCutAnAnswerOff) {
    constexpr size_t answerBytes = size_t(8) << 20; // far more than the socket buffers hold
    HttpServer server(HttpServerSettings{}, [](HttpServerRequest&, HttpServerResponse& r) { r.body = Bytes(answerBytes, 'x'); });
    server.Start();
    RawConnection caller(server.Port());
    ASSERT_TRUE(caller.Send("GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    ASSERT_TRUE(Eventually([&] {
        int waiting = 0;
        return ioctl(caller.Fd(), FIONREAD, &waiting) == 0 && waiting > 0;
    }));
    struct sigaction noop {}, old{};
    noop.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGUSR1, &noop, &old), 0); // without SA_RESTART; poll() is never restarted anyway
    for (int i = 0; i < 20; ++i) {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            syscall(SYS_tgkill, getpid(), std::atoi(task.path().filename().c_str()), SIGUSR1);
        std::this_thread::sleep_for(10ms); // the pace of the signals
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &ignore, nullptr); // drops any still pending before this thread reads
    const std::string got = caller.Receive(30s, size_t(-1));
    sigaction(SIGUSR1, &old, nullptr);
    ASSERT_NE(got.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(got.size() - got.find("\r\n\r\n") - 4, answerBytes);
}

// A connection for which no thread can be had (the process is at its limit) has its caller told 503;
// the server's process goes on. Run in a process of its own, whose limit the test lowers.
TEST(HttpServerLimits, ACallerIsToldWhenNoThreadCanBeHad) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit of processes binds root only once it runs as another user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        HttpServer server(HttpServerSettings{}, [](HttpServerRequest&, HttpServerResponse&) {});
        server.Start();
        const rlimit none{1, 1};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(3);
        RawConnection caller(server.Port());
        caller.Send("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
        _exit(caller.Receive(20s, 12).substr(0, 12) == "HTTP/1.1 503" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the server's process ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A head longer than the limit is refused with 431 when it comes at once, as it is when it trickles in.
TEST(HttpServerLimits, AHeadBeyondTheLimitIsRefusedEvenAtOnce) {
    HttpServerSettings s;
    s.headerTimeoutSec = 3600;
    HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) { r.body = q.body; });
    server.Start();
    RawConnection caller(server.Port());
    ASSERT_TRUE(caller.Send("GET /x HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(34000, 'a') + "\r\n\r\n"));
    EXPECT_EQ(caller.Receive(20s, 12).substr(0, 12), "HTTP/1.1 431");
}

TEST(HttpServerLimits, SlowHeadersAndBodiesAreCutOffWhileOthersAreServed) {
    HttpServerSettings s;
    s.maxConnections = 2;
    s.headerTimeoutSec = 1;
    s.minBodyBytesPerSec = 1000;
    HttpServer server(s, [](HttpServerRequest& q, HttpServerResponse& r) { r.body = q.body; });
    server.Start();

    // Four callers that trickle header lines, one that trickles its body, one that says nothing.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server.Port()));
        ASSERT_TRUE(slow.back()->Send("GET /x HTTP/1.1\r\nHost: x\r\n"));
    }
    RawConnection body(server.Port());
    ASSERT_TRUE(body.Send("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"));
    RawConnection silent(server.Port());
    auto start = Clock::now();

    // They hold no slots: a good caller is answered at once.
    EXPECT_EQ(Post(server.BaseUrl() + "/x", 100).status, 200);

    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        for (int n = 0; !stop; ++n) {
            for (auto& c : slow) c->Send("X-Line-" + std::to_string(n) + ": 1\r\n");
            body.Send("0123456789");
            std::this_thread::sleep_for(100ms); // the pace of the slow caller, not a wait for a result
        }
    });
    for (auto& c : slow) EXPECT_TRUE(c->ClosedWithin(5s));
    EXPECT_TRUE(body.ClosedWithin(5s));
    EXPECT_TRUE(silent.ClosedWithin(5s));
    stop = true;
    trickle.join();
    EXPECT_GE(Clock::now() - start, 900ms);
    EXPECT_EQ(Post(server.BaseUrl() + "/x", 100).status, 200);
}

} // namespace
} // namespace pv

