#include "platform/net/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

namespace pv {

namespace {

using Clock = std::chrono::steady_clock;

// The watchdog judges the connections this often.
constexpr auto kRound = std::chrono::milliseconds(100);
// Read from one drained connection at a time before the others have their turn.
constexpr size_t kDrainBytesPerTurn = size_t(1) << 20;
// A connection this young that has sent nothing yet is not idle: its caller may be about to send.
constexpr auto kFreshTime = std::chrono::seconds(1);
// A body without a length moves into the request's body in slices this large.
constexpr size_t kJoinSlice = size_t(256) << 10;

// What the kernel has of a connection: the bytes that arrived on it in all, and those the server has
// not read yet. A caller whose bytes wait unread is not slow: the server is (a busy machine).
struct Arrivals {
    uint64_t total = 0;
    int unread = 0;
};
Arrivals ArrivalsOf(int fd) {
    Arrivals a;
    tcp_info info{};
    socklen_t n = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &n) == 0 &&
        n >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        a.total = info.tcpi_bytes_received;
    if (::ioctl(fd, FIONREAD, &a.unread) != 0) a.unread = 0;
    return a;
}

// One connection as the watchdog sees it; phases change on the connection's thread.
struct Connection {
    enum Phase : int { Headers, Body, Busy, Draining };
    int fd = -1;
    std::string address;             // the client's, without the port
    std::atomic<bool> overflow{false}; // came beyond the limits with nothing idle long enough to make room
    std::atomic<int> phase{Headers};
    std::atomic<int64_t> since{0};   // Clock ticks: start of the phase
    std::atomic<size_t> received{0}; // body bytes read in this phase, kept or dropped
    std::atomic<uint64_t> arrivedBefore{0}; // bytes that had arrived when it began to wait for a request
    std::atomic<bool> admitted{false}; // a request of it passed the admission (a caller with the key)
    std::atomic<bool> bodyUnread{false}; // answered before its body was read: drained before it closes
    bool closing = false;            // the watchdog shut it down (under the connection list's lock)
    void Enter(Phase p) {
        received = 0;
        since = Clock::now().time_since_epoch().count();
        phase = p;
    }
    // After an answer: what arrived so far belongs to the requests before.
    void AwaitNextRequest() {
        const Arrivals a = ArrivalsOf(fd);
        arrivedBefore = a.total - std::min<uint64_t>(a.total, uint64_t(std::max(a.unread, 0)));
        Enter(Headers);
    }
    // Waiting for a request of which not a byte has arrived, read or not.
    bool SentNothing() const { return phase == Headers && ArrivalsOf(fd).total <= arrivedBefore; }
};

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
    bool rejected = false;
    bool lengthStated = false;             // its body, as long as stated, was charged and made room for
    std::unique_ptr<ArrivingBody> arriving; // the body of a request without a length
    std::optional<HttpServerResponse> refusal; // found while the body came in: queued at its end
    std::atomic<unsigned>* active = nullptr; // counts this request while set
    MemoryBudget::Lease memory;
    MemoryBudget::Lease answerMemory; // as the handler counted its answer
    ~RequestState() {
        if (active) --*active;
    }
};

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* headers = static_cast<HttpHeaders*>(cls);
    headers->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

// The body goes out as it is, without a copy, and is freed once sent.
MHD_Result Queue(MHD_Connection* connection, HttpServerResponse&& r) {
    auto* body = new Bytes(std::move(r.body));
    MHD_Response* resp = MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), body->data(), [](void* b) { delete static_cast<Bytes*>(b); }, body);
    if (!resp) {
        delete body;
        return MHD_NO;
    }
    for (auto& [k, v] : r.headers) MHD_add_response_header(resp, k.c_str(), v.c_str());
    MHD_Result ok = MHD_queue_response(connection, static_cast<unsigned>(r.status), resp);
    MHD_destroy_response(resp);
    return ok;
}

HttpServerResponse StatusResponse(int status) {
    HttpServerResponse r;
    r.status = status;
    std::string text = HttpServer::ReasonPhrase(status);
    r.body.assign(text.begin(), text.end());
    r.AddHeader("Content-Type", "text/plain; charset=utf-8");
    return r;
}

MHD_Result QueueStatus(MHD_Connection* connection, int status) {
    HttpServerResponse r = StatusResponse(status);
    r.AddHeader("Connection", "close");
    return Queue(connection, std::move(r));
}

bool MayHaveBody(const HttpServerRequest& request) {
    std::string length = request.Header("Content-Length");
    return !request.Header("Transfer-Encoding").empty() || (!length.empty() && length != "0");
}

} // namespace

std::map<std::string, std::string> ParseCookieHeader(std::string_view value) {
    std::map<std::string, std::string> result;
    while (!value.empty()) {
        auto semi = value.find(';');
        auto token = TrimChars(value.substr(0, semi), kSpaceAndTab);
        value = semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1);
        auto eq = token.find('=');
        if (eq == std::string_view::npos) continue;
        std::string name(TrimChars(token.substr(0, eq), kSpaceAndTab));
        if (name.empty()) continue;
        result.try_emplace(std::move(name), std::string(TrimChars(token.substr(eq + 1), kSpaceAndTab)));
    }
    return result;
}

struct HttpServer::Impl {
    HttpServerSettings settings;
    Handler handler;
    Admission admission;
    MHD_Daemon* daemon = nullptr;
    uint16_t port = 0;
    std::atomic<unsigned> active{0}; // requests being read or handled

    std::mutex connectionsMutex;
    std::set<Connection*> connections;
    // Refused callers' connections whose bodies are read and dropped after the server closed them.
    struct Drained {
        int fd;
        Clock::time_point since;
        size_t dropped = 0;
    };
    std::mutex drainingMutex;
    std::vector<Drained> draining;
    std::thread watchdog;
    int wake = -1; // wakes the watchdog: a connection to drain, or the stop
    std::atomic<bool> stopping{false};
    ~Impl() {
        if (wake >= 0) ::close(wake);
    }

    static Connection* ConnectionOf(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Connection*>(info->socket_context) : nullptr;
    }

    static void OnConnection(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<Impl*>(cls);
        std::lock_guard lock(self->connectionsMutex);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* conn = new Connection; // owned by the list until the connection closes
            const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            conn->fd = info ? info->connect_fd : -1;
            conn->address = ClientAddress(c);
            conn->Enter(Connection::Headers);
            if (!self->MakeRoomFor(*conn, false)) conn->overflow = true;
            self->connections.insert(conn);
            *socketContext = conn;
        } else {
            // The socket is still open here, so the watchdog never shuts down a reused descriptor.
            auto* conn = static_cast<Connection*>(*socketContext);
            if (conn->bodyUnread && !conn->closing) self->KeepDraining(conn->fd);
            self->connections.erase(conn);
            delete conn;
            *socketContext = nullptr;
        }
    }

    static std::string ClientAddress(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (!info || !info->client_addr) return {};
        char text[INET6_ADDRSTRLEN] = {};
        const sockaddr* a = info->client_addr;
        if (a->sa_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
        else if (a->sa_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
        return text;
    }

    // Under the connection list's lock. A connection beyond a client address's share, or beyond the
    // limit of open connections, takes the place of the longest idle one (of that address, or of any);
    // without one it is answered 503. Idle: not a byte of a request has arrived on it, read or not (a
    // caller whose request waits for a busy server to read it is answered, however long that takes), for
    // kFreshTime or longer. A younger one may be a caller about to send, so it stays, unless its address
    // holds more than its share while every connection is taken (a flood, whose oldest go first), or
    // the one that needs the room has sent a request that passed the admission. One kept open by such a
    // caller never goes to make room (the header time limit closes it when it stays idle). False when
    // no room could be made.
    bool MakeRoomFor(Connection& fresh, bool admitted) {
        size_t open = 0;
        std::map<std::string_view, size_t> perAddress;
        for (Connection* c : connections) {
            if (c->closing || c == &fresh) continue;
            ++open;
            ++perAddress[c->address];
        }
        const size_t share = std::max<size_t>(4, settings.maxOpenConnections / 4);
        const bool full = open >= settings.maxOpenConnections;
        const bool overShare = perAddress[fresh.address] >= share;
        if (!overShare && !full) return true;
        const auto now = Clock::now();
        std::vector<std::pair<int64_t, Connection*>> candidates; // oldest first
        for (Connection* c : connections) {
            if (c->closing || c == &fresh || c->fd < 0 || c->phase != Connection::Headers || c->admitted) continue;
            if (overShare && c->address != fresh.address) continue;
            const int64_t since = c->since.load();
            const bool aged = now - Clock::time_point(Clock::duration(since)) >= kFreshTime;
            const bool flooding = full && perAddress[c->address] > share;
            if (aged || flooding || admitted) candidates.emplace_back(since, c);
        }
        std::sort(candidates.begin(), candidates.end());
        for (auto [since, c] : candidates)
            if (c->SentNothing()) {
                c->closing = true;
                ::shutdown(c->fd, SHUT_RDWR);
                return true;
            }
        return false;
    }

    // As a connection closes whose caller was answered before its body was read: the socket stays open
    // on a descriptor of its own, and the watchdog reads and drops what the caller still sends until it
    // stops (or sends too slowly, or more than any request may hold).
    void KeepDraining(int fd) {
        {
            std::lock_guard lock(drainingMutex);
            if (fd < 0 || draining.size() >= settings.maxOpenConnections) return;
            const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (own < 0) return;
            ::shutdown(own, SHUT_WR);
            draining.push_back({own, Clock::now()});
        }
        Wake();
    }
    void Wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }
    // One turn of reading; false when the caller is done (or the connection failed).
    static bool DrainSome(Drained& d, std::vector<uint8_t>& sink) {
        for (size_t read = 0; read < kDrainBytesPerTurn;) {
            const ssize_t n = ::recv(d.fd, sink.data(), sink.size(), MSG_DONTWAIT);
            if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
            read += static_cast<size_t>(n);
            d.dropped += static_cast<size_t>(n);
        }
        return true;
    }

    // Whether a caller sending `bytes` of a body in `elapsed` is too slow: after the header time limit
    // as grace, it must keep the minimum rate on average. Without a rate, `bounded` gives the grace alone.
    bool Slower(Clock::duration elapsed, size_t bytes, bool bounded) const {
        using namespace std::chrono;
        const auto grace = seconds(settings.headerTimeoutSec);
        if (settings.minBodyBytesPerSec == 0) return bounded && elapsed > grace;
        return elapsed > grace + duration_cast<Clock::duration>(duration<double>(double(bytes) / double(settings.minBodyBytesPerSec)));
    }

    // The drained connections the poll found readable are read; each round, those done with, too slow
    // or past the largest body are closed. fds[i + 1] was polled for draining[i].
    void Drain(const std::vector<pollfd>& fds, Clock::time_point now, bool round, std::vector<uint8_t>& sink) {
        std::vector<Drained> list, kept;
        {
            std::lock_guard lock(drainingMutex);
            list.swap(draining);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            Drained& d = list[i];
            bool keep = true;
            if (i + 1 < fds.size() && fds[i + 1].revents) keep = DrainSome(d, sink);
            if (keep && round)
                keep = d.dropped <= settings.maxRequestBytes &&
                       (!Slower(now - d.since, d.dropped, true) || ArrivalsOf(d.fd).unread > 0);
            if (keep) kept.push_back(d);
            else ::close(d.fd);
        }
        std::lock_guard lock(drainingMutex);
        kept.insert(kept.end(), draining.begin(), draining.end()); // added meanwhile
        draining.swap(kept);
    }

    // Closes connections whose callers send their headers or bodies too slowly (they would hold a slot
    // for ever). A caller whose bytes wait unread is not judged: the server is behind, not the caller.
    void Judge(Clock::time_point now) {
        std::lock_guard lock(connectionsMutex);
        for (Connection* c : connections) {
            if (c->closing || c->fd < 0) continue;
            const auto elapsed = now - Clock::time_point(Clock::duration(c->since.load()));
            const size_t received = c->received.load();
            bool slow = false, beyond = false;
            switch (c->phase.load()) {
            case Connection::Headers: slow = elapsed > std::chrono::seconds(settings.headerTimeoutSec); break;
            case Connection::Body: slow = Slower(elapsed, received, false); break;
            case Connection::Draining:
                beyond = received > settings.maxRequestBytes; // more than any request may hold
                slow = beyond || Slower(elapsed, received, true);
                break;
            default: break;
            }
            if (!slow || (!beyond && ArrivalsOf(c->fd).unread > 0)) continue;
            c->closing = true;
            ::shutdown(c->fd, SHUT_RDWR); // the connection's thread sees the end and closes it
        }
    }

    void Watch() {
        std::vector<uint8_t> sink(size_t(64) << 10);
        std::vector<pollfd> fds;
        auto next = Clock::now() + kRound;
        while (!stopping) {
            fds.assign(1, pollfd{wake, POLLIN, 0});
            {
                std::lock_guard lock(drainingMutex);
                for (const Drained& d : draining) fds.push_back({d.fd, POLLIN, 0});
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            ::poll(fds.data(), fds.size(), int(std::clamp<int64_t>(wait, 0, 1000)));
            if (fds[0].revents) {
                uint64_t n = 0;
                [[maybe_unused]] ssize_t r = ::read(wake, &n, sizeof n);
            }
            const auto now = Clock::now();
            const bool round = now >= next;
            Drain(fds, now, round, sink);
            if (round) {
                Judge(now);
                next = now + kRound;
            }
        }
    }

    static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                const char*, const char* uploadData, size_t* uploadSize, void** conCls) {
        auto* self = static_cast<Impl*>(cls);
        auto* state = static_cast<RequestState*>(*conCls);
        Connection* conn = ConnectionOf(connection);
        if (!state) {
            state = new RequestState; // owned by MHD until OnCompleted
            *conCls = state;
            state->request.method = method ? method : "";
            state->request.path = url ? url : "";
            MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectHeader, &state->request.headers);
            return self->Admit(connection, *state, conn);
        }
        if (*uploadSize > 0) {
            size_t n = *uploadSize;
            *uploadSize = 0;
            if (conn) conn->received += n;
            if (state->rejected) return MHD_YES; // dropped; the watchdog bounds how long this goes on
            if (state->lengthStated) { // no longer than stated, which was charged and made room for
                state->request.body.insert(state->request.body.end(), uploadData, uploadData + n);
                return MHD_YES;
            }
            // Without a length: checked and charged as it arrives, before it is kept.
            if (!state->arriving) state->arriving = std::make_unique<ArrivingBody>(self->settings.maxRequestBytes);
            if (state->arriving->Size() + n > self->settings.maxRequestBytes) return self->RefuseLate(*state, conn, 413);
            if (self->settings.memory && !state->memory.Grow(n)) return self->RefuseLate(*state, conn, 503);
            if (!state->arriving->Append(uploadData, n)) return self->RefuseLate(*state, conn, 503);
            return MHD_YES;
        }
        if (state->rejected) {
            if (!state->refusal) return MHD_YES; // answered already
            HttpServerResponse refusal = std::move(*state->refusal);
            state->refusal.reset();
            return Queue(connection, std::move(refusal));
        }
        if (conn) conn->Enter(Connection::Busy);
        if (state->arriving) {
            state->request.body = state->arriving->Join();
            state->arriving.reset();
        }
        state->request.cookies = ParseCookieHeader(state->request.Header("Cookie"));
        HttpServerResponse response;
        try {
            self->handler(state->request, response);
        } catch (...) {
            return QueueStatus(connection, 500);
        }
        // From here the request's share of the memory is what it still holds, the answer included, until
        // the answer has gone out. The answer exists already: it counts even beyond the budget.
        if (self->settings.memory) {
            const bool counted = response.memory.Bytes() > 0;
            const size_t held = state->request.body.capacity() + (counted ? 0 : response.body.size());
            if (held > state->memory.Bytes()) state->memory.Take(held - state->memory.Bytes());
            else state->memory.Shrink(state->memory.Bytes() - held);
            state->answerMemory = std::move(response.memory);
        }
        return Queue(connection, std::move(response));
    }

    void LeaveSlot(RequestState& state) {
        if (!state.active) return;
        --active;
        state.active = nullptr;
    }

    // A refusal found while the body comes in: the server answers a request only once it is read, so the
    // rest is read and dropped (the watchdog bounds how long) and the answer goes out at its end.
    MHD_Result RefuseLate(RequestState& state, Connection* conn, int status) {
        state.rejected = true;
        LeaveSlot(state);
        Bytes().swap(state.request.body);
        state.arriving.reset();
        state.memory.Release();
        HttpServerResponse r = StatusResponse(status);
        r.AddHeader("Connection", "close");
        state.refusal = std::move(r);
        if (conn) conn->Enter(Connection::Draining);
        return MHD_YES;
    }

    // The headers are in: the request is counted, checked and given its memory before any body is read.
    MHD_Result Admit(MHD_Connection* connection, RequestState& state, Connection* conn) {
        if (conn) conn->Enter(Connection::Busy);
        // A refused request holds no slot and no memory, and is answered at once, before any of its body
        // is read: a caller that waits for "100 Continue" never sends it, and one that sends it all the
        // same has it drained as the connection closes.
        auto refuseWith = [&](HttpServerResponse r) {
            state.rejected = true;
            LeaveSlot(state);
            r.AddHeader("Connection", "close");
            if (conn && MayHaveBody(state.request)) conn->bodyUnread = true;
            return Queue(connection, std::move(r));
        };
        auto refuse = [&](int status) { return refuseWith(StatusResponse(status)); };
        if (active.fetch_add(1) >= settings.maxConnections) {
            --active;
            return refuse(503);
        }
        state.active = &active;
        if (admission) {
            HttpServerResponse r;
            bool ok = false;
            try {
                ok = admission(state.request, r);
            } catch (...) {
                return refuse(500);
            }
            if (!ok) return refuseWith(std::move(r));
        }
        if (conn) {
            // Beyond the limits with nothing idle long enough when it came: now that its request passed,
            // it takes the place of any connection that has sent nothing.
            std::unique_lock lock(connectionsMutex);
            if (conn->overflow && !MakeRoomFor(*conn, true)) {
                lock.unlock();
                return refuse(503);
            }
            conn->overflow = false;
            conn->admitted = true;
        }
        std::string length = state.request.Header("Content-Length");
        unsigned long long n = 0;
        if (!length.empty()) {
            char* end = nullptr;
            errno = 0;
            n = std::strtoull(length.c_str(), &end, 10);
            if (errno || end == length.c_str() || n > settings.maxRequestBytes) return refuse(413);
        }
        // A transfer coding overrides a length: such a body is taken as one without.
        state.lengthStated = !length.empty() && state.request.Header("Transfer-Encoding").empty();
        if (!state.lengthStated) n = 0;
        if (settings.memory) {
            state.memory = settings.memory->NewLease();
            if (n && !state.memory.Grow(static_cast<size_t>(n))) return refuse(503);
        }
        state.request.body.reserve(static_cast<size_t>(n));
        if (conn) conn->Enter(Connection::Body);
        return MHD_YES;
    }

    static void OnCompleted(void* cls, MHD_Connection* connection, void** conCls, MHD_RequestTerminationCode) {
        delete static_cast<RequestState*>(*conCls);
        *conCls = nullptr;
        if (Connection* conn = ConnectionOf(connection)) conn->AwaitNextRequest();
    }
};

HttpServer::HttpServer(HttpServerSettings settings, Handler handler, Admission admission)
    : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
    impl_->handler = std::move(handler);
    impl_->admission = std::move(admission);
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
    if (impl_->daemon) return;
    auto& s = impl_->settings;
    sockaddr_storage addr{};
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_AUTO_INTERNAL_THREAD;
    if (s.bindAddress.find(':') != std::string::npos) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(s.port);
        if (inet_pton(AF_INET6, s.bindAddress.c_str(), &a6->sin6_addr) != 1)
            Raise(vberr::InvalidCall, "Invalid bind address: " + s.bindAddress);
        flags |= MHD_USE_IPv6;
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(s.port);
        if (inet_pton(AF_INET, s.bindAddress.c_str(), &a4->sin_addr) != 1)
            Raise(vberr::InvalidCall, "Invalid bind address: " + s.bindAddress);
    }
    if (impl_->wake < 0) impl_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->wake < 0) Raise(vberr::OutOfMemory, "HTTP server could not make its watchdog's signal");
    impl_->daemon = MHD_start_daemon(
        flags, s.port, nullptr, nullptr, &Impl::OnRequest, impl_.get(), MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&addr), MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnCompleted, impl_.get(),
        MHD_OPTION_NOTIFY_CONNECTION, &Impl::OnConnection, impl_.get(), MHD_OPTION_CONNECTION_LIMIT,
        // Room beyond the limit, so that a connection past it is seen (and takes an idle one's place or
        // is answered 503) rather than closed unread.
        std::max(s.maxOpenConnections, s.maxConnections) * 3 / 2 + 16, MHD_OPTION_CONNECTION_TIMEOUT, s.idleTimeoutSec,
        MHD_OPTION_END);
    if (!impl_->daemon)
        Raise(vberr::PermissionDenied,
              "HTTP server could not listen on " + s.bindAddress + ":" + std::to_string(s.port));
    const MHD_DaemonInfo* info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    impl_->port = info ? info->port : s.port;
    impl_->stopping = false;
    impl_->watchdog = std::thread([impl = impl_.get()] { impl->Watch(); });
}

void HttpServer::Stop() {
    if (!impl_ || !impl_->daemon) return;
    impl_->stopping = true;
    impl_->Wake();
    if (impl_->watchdog.joinable()) impl_->watchdog.join();
    MHD_stop_daemon(impl_->daemon);
    impl_->daemon = nullptr;
    for (const auto& d : impl_->draining) ::close(d.fd);
    impl_->draining.clear();
    ::close(impl_->wake);
    impl_->wake = -1;
}

bool HttpServer::Running() const { return impl_->daemon != nullptr; }

uint16_t HttpServer::Port() const { return impl_->port; }

std::string HttpServer::BaseUrl() const {
    auto& a = impl_->settings.bindAddress;
    std::string host = a.find(':') != std::string::npos ? "[" + a + "]" : a;
    return "http://" + host + ":" + std::to_string(impl_->port);
}

std::string HttpServer::ReasonPhrase(int status) {
    const char* r = MHD_get_reason_phrase_for(static_cast<unsigned>(status));
    return r ? r : "";
}

} // namespace pv
