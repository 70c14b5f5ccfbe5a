#include "platform/net/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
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

// A refused caller may send its body all the same: it is read and dropped, since closing on unread bytes
// resets the connection, and a reset can destroy the answer before the caller read it. One that takes
// longer than this is cut off.
constexpr auto kDrainTime = std::chrono::seconds(2);
// Read from one drained connection per round of the watchdog (ten rounds a second).
constexpr size_t kDrainBytesPerRound = size_t(4) << 20;
// A connection this young that has not sent its headers yet is not idle: its caller may be sending them.
constexpr auto kFreshTime = std::chrono::seconds(1);

// One connection as the watchdog sees it; phases change on the connection's thread.
struct Connection {
    enum Phase : int { Headers, Body, Busy, Draining };
    int fd = -1;
    std::string address;             // the client's, without the port
    std::atomic<bool> overflow{false}; // came beyond the limits with nothing idle to make room: gets 503
    std::atomic<int> phase{Headers};
    std::atomic<int64_t> since{0};   // Clock ticks: start of the phase
    std::atomic<size_t> received{0}; // body bytes so far
    std::atomic<bool> bodyUnread{false}; // answered before its body was read: drained before it closes
    bool closing = false;            // the watchdog shut it down (under the connection list's lock)
    void Enter(Phase p) {
        received = 0;
        since = Clock::now().time_since_epoch().count();
        phase = p;
    }
};

struct RequestState {
    HttpServerRequest request;
    bool rejected = false;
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
    struct Drained {
        int fd;
        Clock::time_point end;
    };
    std::mutex drainingMutex;
    std::vector<Drained> draining;
    std::thread watchdog;
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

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
            self->MakeRoomFor(*conn);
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
    // without one it is answered 503. Idle: waiting for the headers of a request for kFreshTime or
    // longer. A younger one may be a caller whose request is on its way, so it stays, unless its address
    // holds more than its share while every connection is taken (a flood, whose oldest go first).
    void MakeRoomFor(Connection& fresh) {
        size_t open = 0;
        std::map<std::string_view, size_t> perAddress;
        for (Connection* c : connections) {
            if (c->closing) continue;
            ++open;
            ++perAddress[c->address];
        }
        const size_t share = std::max<size_t>(4, settings.maxOpenConnections / 4);
        const bool full = open >= settings.maxOpenConnections;
        const bool overShare = perAddress[fresh.address] >= share;
        if (!overShare && !full) return;
        const auto now = Clock::now();
        Connection* victim = nullptr;
        for (Connection* c : connections) {
            if (c->closing || c->fd < 0 || c->phase != Connection::Headers) continue;
            if (overShare && c->address != fresh.address) continue;
            const bool idle = now - Clock::time_point(Clock::duration(c->since.load())) >= kFreshTime;
            const bool flooding = full && perAddress[c->address] > share;
            if ((idle || flooding) && (!victim || c->since < victim->since)) victim = c;
        }
        if (!victim) {
            fresh.overflow = true;
            return;
        }
        victim->closing = true;
        ::shutdown(victim->fd, SHUT_RDWR);
    }

    // As a connection closes whose caller was answered before its body was read: the socket stays open
    // on a descriptor of its own, and the watchdog reads and drops what the caller still sends until it
    // stops or kDrainTime has passed (a connection held longer is closed).
    void KeepDraining(int fd) {
        std::lock_guard lock(drainingMutex);
        if (fd < 0 || draining.size() >= settings.maxOpenConnections) return;
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) return;
        ::shutdown(own, SHUT_WR);
        draining.push_back({own, Clock::now() + kDrainTime});
    }
    // One round of draining; false when the descriptor is done with.
    static bool DrainSome(int fd) {
        uint8_t sink[16 << 10];
        for (size_t read = 0; read < kDrainBytesPerRound;) {
            const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0) read += static_cast<size_t>(n);
            else return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        }
        return true;
    }
    void DrainAll(Clock::time_point now) {
        std::vector<Drained> round;
        {
            std::lock_guard lock(drainingMutex);
            round.swap(draining);
        }
        std::erase_if(round, [&](const Drained& d) {
            if (now < d.end && DrainSome(d.fd)) return false;
            ::close(d.fd);
            return true;
        });
        std::lock_guard lock(drainingMutex);
        draining.insert(draining.end(), round.begin(), round.end());
    }

    // Closes connections whose headers or body arrive too slowly (they would hold a slot for ever).
    void Watch() {
        using namespace std::chrono;
        std::unique_lock stop(stopMutex);
        while (!stopSignal.wait_for(stop, milliseconds(100), [this] { return stopping; })) {
            auto now = Clock::now();
            auto headerLimit = seconds(settings.headerTimeoutSec);
            DrainAll(now);
            std::lock_guard lock(connectionsMutex);
            for (Connection* c : connections) {
                if (c->closing || c->fd < 0) continue;
                auto elapsed = now - Clock::time_point(Clock::duration(c->since.load()));
                int phase = c->phase.load();
                bool slow = false;
                if (phase == Connection::Headers) {
                    slow = elapsed > headerLimit;
                } else if (phase == Connection::Draining) {
                    slow = elapsed > kDrainTime;
                } else if (phase == Connection::Body && settings.minBodyBytesPerSec > 0) {
                    auto allowed = headerLimit + duration<double>(double(c->received.load()) / double(settings.minBodyBytesPerSec));
                    slow = elapsed > allowed;
                }
                if (slow) {
                    c->closing = true;
                    ::shutdown(c->fd, SHUT_RDWR); // the connection's thread sees the end and closes it
                }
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
            if (state->rejected) return MHD_YES; // dropped; the watchdog bounds how long this goes on
            auto& body = state->request.body;
            // A body without a length is checked as it grows.
            if (body.size() + n > self->settings.maxRequestBytes) return self->RefuseLate(*state, conn, 413);
            if (!self->MakeRoom(*state, body.size() + n)) return self->RefuseLate(*state, conn, 503);
            body.insert(body.end(), uploadData, uploadData + n);
            if (conn) conn->received += n;
            return MHD_YES;
        }
        if (state->rejected) {
            if (!state->refusal) return MHD_YES; // answered already
            HttpServerResponse refusal = std::move(*state->refusal);
            state->refusal.reset();
            return Queue(connection, std::move(refusal));
        }
        if (conn) conn->Enter(Connection::Busy);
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

    // Room for `size` body bytes, counted before it is made; a buffer that grows holds its old and its
    // new storage at once while it moves.
    bool MakeRoom(RequestState& state, size_t size) {
        auto& body = state.request.body;
        if (!settings.memory || size <= body.capacity()) return true;
        const size_t old = body.capacity();
        const size_t grown = std::min(settings.maxRequestBytes, std::max(size, old * 2));
        if (!state.memory.Grow(grown)) return false;
        body.reserve(grown);
        state.memory.Shrink(old);
        return true;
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
        if (conn && conn->overflow) return refuse(503);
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
        std::string length = state.request.Header("Content-Length");
        unsigned long long n = 0;
        if (!length.empty()) {
            char* end = nullptr;
            errno = 0;
            n = std::strtoull(length.c_str(), &end, 10);
            if (errno || end == length.c_str() || n > settings.maxRequestBytes) return refuse(413);
        }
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
        if (Connection* conn = ConnectionOf(connection)) conn->Enter(Connection::Headers); // the next request's headers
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
    {
        std::lock_guard lock(impl_->stopMutex);
        impl_->stopping = true;
    }
    impl_->stopSignal.notify_all();
    if (impl_->watchdog.joinable()) impl_->watchdog.join();
    MHD_stop_daemon(impl_->daemon);
    impl_->daemon = nullptr;
    impl_->DrainAll(Clock::time_point::max());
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
