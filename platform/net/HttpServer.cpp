// The server's public face and the serving of a connection: once its first request's head is in, a thread
// of its own reads its requests one after another, hands each to the handler and sends the answer.
#include "platform/net/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/net/HttpRequestHead.h"
#include "platform/net/HttpServerImpl.h"

namespace pv {

using namespace serving;

namespace {

// A body without a length moves into the request's body in slices this large.
constexpr size_t kJoinSlice = size_t(256) << 10;
// One read from a connection.
constexpr size_t kReadBytes = size_t(64) << 10;

HttpServerResponse StatusResponse(int status) {
    HttpServerResponse r;
    r.status = status;
    std::string text = HttpServer::ReasonPhrase(status);
    r.body.assign(text.begin(), text.end());
    r.AddHeader("Content-Type", "text/plain; charset=utf-8");
    return r;
}

bool HasCloseHeader(const HttpHeaders& headers) {
    for (const auto& [k, v] : headers)
        if (EqualsNoCase(k, "Connection") && EqualsNoCase(TrimChars(v, kSpaceAndTab), "close")) return true;
    return false;
}

std::string DateValue() {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday % 7], tm.tm_mday,
                  months[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Whether the connection takes more bytes within the time; a signal meanwhile does not end the wait.
bool WritableWithin(int fd, Clock::duration within) {
    const auto end = Clock::now() + within;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, int(std::clamp<int64_t>(left, 0, INT32_MAX)));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR || left <= 0) return false;
    }
}

} // namespace

namespace serving {

// Bytes that arrived on a connection and wait to be read: a caller whose bytes wait is not slow, the
// server is (a busy machine).
int Unread(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// A body without a length as it arrives: address space for the largest body the server takes, whose
// pages come into being only as far as the body has come, so that it holds what it was charged and no
// more (a buffer that doubles holds its old and new storage at once, and leaves the old ones to the
// heap). At its end it moves into the request's body, each slice's pages given back once copied.
class ArrivingBody {
public:
    explicit ArrivingBody(size_t limit) : limit_(limit) {}
    ~ArrivingBody() { Unmap(); }
    ArrivingBody(const ArrivingBody&) = delete;
    ArrivingBody& operator=(const ArrivingBody&) = delete;
    size_t Size() const { return size_; }
    // False when the address space cannot be had. The caller keeps the size within the limit.
    bool Append(const char* data, size_t n) {
        if (!base_) {
            void* p = ::mmap(nullptr, limit_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p == MAP_FAILED) return false;
            base_ = static_cast<uint8_t*>(p);
        }
        std::memcpy(base_ + size_, data, n);
        size_ += n;
        return true;
    }
    Bytes Join() {
        Bytes out;
        out.reserve(size_);
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_t given = 0;
        for (size_t at = 0; at < size_;) {
            const size_t n = std::min(kJoinSlice, size_ - at);
            out.insert(out.end(), base_ + at, base_ + at + n);
            at += n;
            if (const size_t whole = at / page * page; whole > given) {
                ::madvise(base_ + given, whole - given, MADV_DONTNEED);
                given = whole;
            }
        }
        Unmap();
        return out;
    }

private:
    void Unmap() {
        if (base_) ::munmap(base_, limit_);
        base_ = nullptr;
        size_ = 0;
    }
    size_t limit_;
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
};

struct RequestState {
    HttpServerRequest request;
    bool lengthStated = false;             // its body, as long as stated, was charged and made room for
    std::unique_ptr<ArrivingBody> arriving; // the body of a request without a length
    std::optional<HttpServerResponse> refusal; // found while the body came in: sent at its end
    std::atomic<unsigned>* active = nullptr; // counts this request while set
    MemoryBudget::Lease memory;
    MemoryBudget::Lease answerMemory; // as the handler counted its answer
    ~RequestState() {
        if (active) --*active;
    }
    void LeaveSlot() {
        if (active) --*active;
        active = nullptr;
    }
};


HttpServerResponse Refusal(int status) {
    HttpServerResponse r = StatusResponse(status);
    r.AddHeader("Connection", "close");
    return r;
}

// The status line and header fields of an answer with a body of `bodyBytes` (sent or not).
std::string AnswerHead(const HttpServerResponse& r, size_t bodyBytes, bool close, bool sayKeepAlive) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + HttpServer::ReasonPhrase(r.status) + "\r\n";
    head += "Date: " + DateValue() + "\r\n";
    for (const auto& [k, v] : r.headers) {
        if (EqualsNoCase(k, "Content-Length") || EqualsNoCase(k, "Connection") || EqualsNoCase(k, "Date")) continue;
        head += k + ": " + v + "\r\n";
    }
    if (close) head += "Connection: close\r\n";
    else if (sayKeepAlive) head += "Connection: keep-alive\r\n";
    head += "Content-Length: " + std::to_string(bodyBytes) + "\r\n\r\n";
    return head;
}

// Writes what fits without waiting; false when the connection failed.
bool SendNow(int fd, const std::string& text) {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(text.size());
}

// The answer text of a refusal sent by the front: short, so that it fits a fresh socket's buffer.
std::string RefusalText(int status) {
    const HttpServerResponse r = Refusal(status);
    return AnswerHead(r, r.body.size(), true) + std::string(r.body.begin(), r.body.end());
}

} // namespace serving

bool HttpServer::Impl::Reader::More() {
    for (;;) {
        if (server.stopping) return false;
        const auto now = Clock::now();
        Clock::time_point deadline;
        bool limited = true;
        if (headPhase) deadline = since + std::chrono::seconds(server.settings.headerTimeoutSec);
        else if (server.settings.minBodyBytesPerSec == 0 && !bounded) limited = false;
        else {
            using namespace std::chrono;
            deadline = since + seconds(server.settings.headerTimeoutSec);
            if (server.settings.minBodyBytesPerSec)
                deadline += duration_cast<Clock::duration>(duration<double>(double(received) / double(server.settings.minBodyBytesPerSec)));
        }
        int wait = 1000;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            if (left <= 0) {
                if (Unread(c.fd) == 0) return false; // too slow
                wait = int(kRound.count());          // its bytes wait: the server is behind
            } else {
                wait = int(std::min<int64_t>(left + 1, 1000));
            }
        }
        pollfd p{c.fd, POLLIN, 0};
        if (::poll(&p, 1, wait) <= 0) continue;
        char buf[kReadBytes];
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            c.in.append(buf, size_t(n));
            received += size_t(n);
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        return false;
    }
}

void HttpServer::Impl::Serve(Connection* c) {
    Reader reader{*this, *c, c->since};
    bool open = true;
    bool first = true;
    while (open && !stopping) {
        if (!first) {
            // The next request on the connection: its head within the header time.
            reader.Enter(true, true);
            reader.since = c->since;
            for (;;) {
                c->in.erase(0, EmptyLinesBefore(c->in));
                if (const int status = EarlyVerdict(c->in)) {
                    RefuseServed(*c, Refusal(status), false);
                    open = false;
                    break;
                }
                if (HeadEnd(c->in)) break;
                if (!reader.More()) {
                    open = false;
                    break;
                }
            }
            if (!open) break;
        }
        first = false;
        open = Exchange(*c, reader);
    }
    {
        std::lock_guard lock(connectionsMutex);
        connections.erase(c);
    }
    if (c->fd >= 0) ::close(c->fd);
    delete c;
    std::lock_guard lock(threadsMutex);
    --threads;
    threadsDone.notify_all();
}

// Sends all of it, waiting for a caller that reads slowly up to the idle time at a time.
bool HttpServer::Impl::SendAll(int fd, const std::string& head, const Bytes& body) {
    size_t at = 0;
    const size_t total = head.size() + body.size();
    while (at < total) {
        iovec parts[2];
        int count = 0;
        if (at < head.size()) parts[count++] = {const_cast<char*>(head.data() + at), head.size() - at};
        const size_t bodyAt = at > head.size() ? at - head.size() : 0;
        if (bodyAt < body.size()) parts[count++] = {const_cast<uint8_t*>(body.data() + bodyAt), body.size() - bodyAt};
        msghdr m{};
        m.msg_iov = parts;
        m.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            at += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (stopping || !WritableWithin(fd, std::chrono::seconds(settings.idleTimeoutSec))) return false;
    }
    return true;
}

// A refusal of a served connection: answered with a close; a body the caller may still send is read
// and dropped by the front before the connection closes.
void HttpServer::Impl::RefuseServed(Connection& c, const HttpServerResponse& r, bool bodyMayFollow) {
    const std::string head = AnswerHead(r, r.body.size(), true);
    if (!SendAll(c.fd, head, r.body)) return;
    if (!bodyMayFollow && c.in.empty() && Unread(c.fd) == 0) return;
    ::shutdown(c.fd, SHUT_WR);
    {
        std::lock_guard lock(connectionsMutex);
        connections.erase(&c);
        c.closing = true;
    }
    HandToDrain(c.fd);
    c.fd = -1;
}

// One request: the head is at the start of c.in. False when the connection is to close.
bool HttpServer::Impl::Exchange(Connection& c, Reader& reader) {
    RequestHead head;
    const size_t headEnd = HeadEnd(c.in);
    const int status = ParseHead(std::string_view(c.in).substr(0, headEnd), head);
    c.in.erase(0, headEnd);
    if (status) {
        RefuseServed(c, Refusal(status), true);
        return false;
    }

    RequestState state;
    state.request.method = std::move(head.method);
    state.request.path = std::move(head.path);
    state.request.headers = std::move(head.headers);
    // A refused request holds no slot and no memory, and is answered at once, before any of its
    // body is read: a caller that waits for "100 Continue" never sends it, and one that sends it all
    // the same has it drained as the connection closes.
    auto refuse = [&](HttpServerResponse r) {
        state.LeaveSlot();
        RefuseServed(c, r, head.MayHaveBody());
        return false;
    };
    if (admission) {
        HttpServerResponse r;
        bool ok = false;
        try {
            ok = admission(state.request, r);
        } catch (...) {
            return refuse(Refusal(500));
        }
        if (!ok) return refuse(std::move(r));
    }
    // Its request passed: it is a caller with the key, never taken to make room. Beyond the limits
    // with nothing idle long enough when it came, it now takes the place of any idle connection.
    {
        std::unique_lock lock(connectionsMutex);
        const bool overflow = c.overflow;
        if (overflow && !MakeRoomFor(c, true)) {
            lock.unlock();
            return refuse(Refusal(503));
        }
        c.overflow = false;
        c.admitted = true;
        if (overflow) Wake(); // the front answers the one that made room
    }
    if (active.fetch_add(1) >= settings.maxConnections) {
        --active;
        return refuse(Refusal(503));
    }
    state.active = &active;
    if (head.lengthTooLarge || (head.length && *head.length > settings.maxRequestBytes)) return refuse(Refusal(413));
    state.lengthStated = head.length.has_value() && !head.chunked;
    const size_t n = state.lengthStated ? static_cast<size_t>(*head.length) : 0;
    if (settings.memory) {
        state.memory = settings.memory->NewLease();
        if (n && !state.memory.Grow(n)) return refuse(Refusal(503));
    }
    state.request.body.reserve(n);
    if (head.expectContinue && head.MayHaveBody() && c.in.empty() &&
        !SendAll(c.fd, "HTTP/1.1 100 Continue\r\n\r\n", {}))
        return false;

    reader.Enter(false, false);
    const int bodyStatus = head.chunked ? ReadChunked(c, reader, state) : ReadLength(c, reader, state, n);
    if (bodyStatus < 0) return false; // the caller went, or was too slow
    if (bodyStatus > 0) {             // refused at once, mid-body
        state.refusal.reset();
        return refuse(Refusal(bodyStatus));
    }
    if (state.refusal) { // found while the body came in; the body was read to its end
        HttpServerResponse r = std::move(*state.refusal);
        state.LeaveSlot();
        RefuseServed(c, r, false);
        return false;
    }
    if (state.arriving) {
        state.request.body = state.arriving->Join();
        state.arriving.reset();
    }
    state.request.cookies = ParseCookieHeader(state.request.Header("Cookie"));
    HttpServerResponse response;
    bool close = head.close;
    try {
        handler(state.request, response);
    } catch (...) {
        response = Refusal(500);
    }
    close = close || HasCloseHeader(response.headers);
    // From here the request's share of the memory is what it still holds, the answer included, until
    // the answer has gone out. The answer exists already: it counts even beyond the budget.
    if (settings.memory) {
        const bool counted = response.memory.Bytes() > 0;
        const size_t held = state.request.body.capacity() + (counted ? 0 : response.body.size());
        if (held > state.memory.Bytes()) state.memory.Take(held - state.memory.Bytes());
        else state.memory.Shrink(state.memory.Bytes() - held);
        state.answerMemory = std::move(response.memory);
    }
    const bool headOnly = state.request.method == "HEAD";
    const std::string answerHead = AnswerHead(response, response.body.size(), close, head.minor == 0);
    const bool sent = SendAll(c.fd, answerHead, headOnly ? Bytes() : response.body);
    c.since = Clock::now();
    return sent && !close;
}

// Body bytes taken from c.in. The request keeps them unless it was refused meanwhile; a body
// without a length is checked and charged as it arrives, before it is kept.
void HttpServer::Impl::Keep(RequestState& state, const char* data, size_t n) {
    if (state.refusal || n == 0) return;
    if (state.lengthStated) { // no longer than stated, which was charged and made room for
        state.request.body.insert(state.request.body.end(), data, data + n);
        return;
    }
    if (!state.arriving) state.arriving = std::make_unique<ArrivingBody>(settings.maxRequestBytes);
    if (state.arriving->Size() + n > settings.maxRequestBytes) return RefuseLate(state, 413);
    if (settings.memory && !state.memory.Grow(n)) return RefuseLate(state, 503);
    if (!state.arriving->Append(data, n)) return RefuseLate(state, 503);
}

// A refusal found while the body comes in: the rest is read and dropped (as long as the caller keeps
// the pace, up to DrainLimit) and the answer goes out at its end.
void HttpServer::Impl::RefuseLate(RequestState& state, int status) {
    state.LeaveSlot();
    Bytes().swap(state.request.body);
    state.arriving.reset();
    state.memory.Release();
    state.refusal = Refusal(status);
}

// Whether a refused body has gone on beyond what a request may carry, its framing included.
bool HttpServer::Impl::DrainedTooMuch(const RequestState& state, const Reader& reader) const {
    return state.refusal && reader.received > DrainLimit();
}

// 0 when the body is in, -1 when the connection is to close without an answer.
int HttpServer::Impl::ReadLength(Connection& c, Reader& reader, RequestState& state, size_t length) {
    size_t left = length;
    for (;;) {
        const size_t take = std::min(left, c.in.size());
        Keep(state, c.in.data(), take);
        c.in.erase(0, take);
        left -= take;
        if (left == 0) return 0;
        if (state.refusal) reader.bounded = true;
        if (DrainedTooMuch(state, reader) || !reader.More()) return -1;
    }
}

// 0 when the body is in, -1 when the connection is to close without an answer, or the status that
// refuses the request at once (its framing is broken, or a chunk is larger than what the body may
// still hold).
int HttpServer::Impl::ReadChunked(Connection& c, Reader& reader, RequestState& state) {
    ChunkedBody body(settings.maxRequestBytes);
    for (;;) {
        c.in.erase(0, body.Take(c.in, [&](std::string_view data) { Keep(state, data.data(), data.size()); }));
        if (const std::optional<int> verdict = body.Verdict()) return *verdict;
        if (state.refusal) reader.bounded = true;
        if (DrainedTooMuch(state, reader) || !reader.More()) return -1;
    }
}


HttpServer::HttpServer(HttpServerSettings settings, Handler handler, Admission admission)
    : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
    impl_->handler = std::move(handler);
    impl_->admission = std::move(admission);
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
    if (impl_->listener >= 0) return;
    auto& s = impl_->settings;
    sockaddr_storage addr{};
    socklen_t addrLen = 0;
    const bool v6 = s.bindAddress.find(':') != std::string::npos;
    if (v6) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(s.port);
        if (inet_pton(AF_INET6, s.bindAddress.c_str(), &a6->sin6_addr) != 1)
            Raise(vberr::InvalidCall, "Invalid bind address: " + s.bindAddress);
        addrLen = sizeof *a6;
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(s.port);
        if (inet_pton(AF_INET, s.bindAddress.c_str(), &a4->sin_addr) != 1)
            Raise(vberr::InvalidCall, "Invalid bind address: " + s.bindAddress);
        addrLen = sizeof *a4;
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        if (fd >= 0) ::close(fd);
        Raise(vberr::PermissionDenied, "HTTP server could not listen on " + s.bindAddress + ":" + std::to_string(s.port));
    }
    impl_->listener = fd;
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    impl_->port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                    : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    impl_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl_->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    impl_->spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (impl_->wake < 0 || impl_->epoll < 0) Raise(vberr::OutOfMemory, "HTTP server could not make its event loop");
    impl_->Watch(impl_->listener, Impl::ListenerTag);
    impl_->Watch(impl_->wake, Impl::WakeTag);
    impl_->stopping = false;
    impl_->front = std::thread([impl = impl_.get()] { impl->Front(); });
}

void HttpServer::Stop() {
    if (!impl_ || impl_->listener < 0) return;
    impl_->stopping = true;
    impl_->Wake();
    if (impl_->front.joinable()) impl_->front.join();
    {
        std::lock_guard lock(impl_->connectionsMutex);
        for (Connection* c : impl_->connections)
            if (c->served && c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR); // its thread sees the end
    }
    {
        std::unique_lock lock(impl_->threadsMutex);
        impl_->threadsDone.wait(lock, [&] { return impl_->threads == 0; });
    }
    for (const auto& d : impl_->handedToDrain) ::close(d.fd);
    impl_->handedToDrain.clear();
    for (int* fd : {&impl_->listener, &impl_->epoll, &impl_->wake, &impl_->spare}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool HttpServer::Running() const { return impl_->listener >= 0; }

uint16_t HttpServer::Port() const { return impl_->port; }

std::string HttpServer::BaseUrl() const {
    auto& a = impl_->settings.bindAddress;
    std::string host = a.find(':') != std::string::npos ? "[" + a + "]" : a;
    return "http://" + host + ":" + std::to_string(impl_->port);
}

std::string HttpServer::ReasonPhrase(int status) {
    static const std::map<int, const char*> phrases = {
        {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
        {203, "Non-Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"},
        {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
        {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
        {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"},
        {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Content Too Large"},
        {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"}, {421, "Misdirected Request"}, {422, "Unprocessable Content"},
        {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
        {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"}};
    auto it = phrases.find(status);
    return it == phrases.end() ? "" : it->second;
}

} // namespace pv

