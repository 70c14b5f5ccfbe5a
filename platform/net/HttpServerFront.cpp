// The server's front: one thread takes every connection, reads each one's first request head, decides
// which connections hold a place (making room, answering 503 to those taken or beyond every limit), and
// drains the bodies of refused callers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/net/HttpRequestHead.h"
#include "platform/net/HttpServerImpl.h"

namespace pv {

using namespace serving;

namespace {

// Read from one drained connection at a time before the others have their turn.
constexpr size_t kDrainBytesPerTurn = size_t(1) << 20;
// A connection this young that has not sent its request yet is not idle: its caller may be about to send.
constexpr auto kFreshTime = std::chrono::seconds(1);
// Nor is one this young in a flood, however fast the flood comes back: it is time enough for any caller
// to send its request once connected, so that a caller sharing the flood's address is not taken.
constexpr auto kSettleTime = std::chrono::milliseconds(250);
// Connections taken from the listening socket before the waiting ones are read again.
constexpr int kAcceptsPerTurn = 64;

} // namespace

void HttpServer::Impl::Watch(int fd, Tag tag) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = Key(tag, fd);
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e);
}

void HttpServer::Impl::Unwatch(int fd) { ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr); }

void HttpServer::Impl::Wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
}

// Under the connection list's lock. A connection beyond a client address's share, or beyond the
// limit of open connections, takes the place of the longest idle one (of that address, or of the
// address that holds the most); without one it is an overflow (false). Idle: its request's head has
// not come and every byte it sent has been read (a caller whose request waits for a busy server to
// read it is answered, however long that takes), for kFreshTime or longer since it connected. A
// younger one may be a caller about to send, so it stays, unless its address holds more than its
// share while every connection is taken (a flood, whose oldest go first) or `beyondLimit` (past the
// hard limit) and it is kSettleTime old, or the one that needs the room has sent a request that passed
// the admission. A connection that is served (its head came) never goes to make room.
bool HttpServer::Impl::MakeRoomFor(const Connection& fresh, bool admitted, bool beyondLimit) {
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
    if (!overShare && !full && !beyondLimit) return true;
    const auto now = Clock::now();
    struct Candidate {
        size_t held; // connections of its address
        Clock::time_point since;
        Connection* c;
    };
    std::vector<Candidate> candidates;
    for (Connection* c : connections) {
        if (c->closing || c == &fresh || c->served || c->admitted) continue;
        if (overShare && c->address != fresh.address) continue;
        const bool aged = now - c->since >= kFreshTime;
        const bool settled = now - c->since >= kSettleTime;
        const bool flooding = full && perAddress[c->address] > share;
        if (aged || admitted || ((flooding || beyondLimit) && settled))
            candidates.push_back({perAddress[c->address], c->since, c});
    }
    // The address that holds the most gives first, its oldest first.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.held != b.held ? a.held > b.held : a.since < b.since;
    });
    for (const Candidate& k : candidates)
        if (Unread(k.c->fd) == 0) {
            k.c->closing = true;
            evicted.push_back(k.c);
            return true;
        }
    return false;
}

// ---- The front: takes connections, gathers their first request's head, drains refused bodies.

void HttpServer::Impl::Front() {
    std::vector<uint8_t> sink(size_t(64) << 10);
    epoll_event events[64];
    auto next = Clock::now() + kRound;
    while (!stopping) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        const int n = ::epoll_wait(epoll, events, 64, int(std::clamp<int64_t>(wait, 0, 1000)));
        bool accept = false;
        for (int i = 0; i < n; ++i) {
            const Tag tag = Tag(events[i].data.u64 >> 32);
            const int fd = int(uint32_t(events[i].data.u64));
            if (tag == ListenerTag) accept = true;
            else if (tag == WakeTag) {
                uint64_t v = 0;
                [[maybe_unused]] ssize_t r = ::read(wake, &v, sizeof v);
            } else if (tag == WaitingTag) {
                if (auto it = waiting.find(fd); it != waiting.end()) ReadWaiting(it->second);
            } else if (tag == DrainTag) {
                if (auto it = draining.find(fd); it != draining.end() && !DrainSome(it->second, sink)) EndDrain(fd);
            }
        }
        AnswerEvicted();
        if (accept) Accept();
        TakeHandedToDrain();
        const auto now = Clock::now();
        if (now >= next) {
            JudgeWaiting(now);
            JudgeDrained(now);
            if (acceptPaused) ListenForCallers(true);
            next = now + kRound;
        }
    }
    std::lock_guard lock(connectionsMutex);
    for (auto& [fd, c] : waiting) {
        connections.erase(c);
        ::close(fd);
        delete c;
    }
    waiting.clear();
    evicted.clear();
    for (auto& [fd, d] : draining) ::close(fd);
    draining.clear();
}

// Under the lock. Whether every place is taken and the idle ones are all too young to give theirs yet:
// newcomers then wait in the listening queue, their requests arriving meanwhile, rather than take the
// place of a caller about to send (and be taken in turn by a flood that comes back at once).
bool HttpServer::Impl::MustWaitForRoom() const {
    if (Open() < HardLimit()) return false;
    const auto now = Clock::now();
    bool young = false;
    for (Connection* c : connections) {
        if (c->closing || c->served || c->admitted) continue;
        if (now - c->since < kSettleTime) young = true;
        else if (Unread(c->fd) == 0) return false;
    }
    return young;
}

// Stops or starts taking connections from the listening socket (stopped, it is tried again each round).
void HttpServer::Impl::ListenForCallers(bool on) {
    epoll_event e{};
    e.events = on ? EPOLLIN : 0;
    e.data.u64 = Key(ListenerTag, listener);
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, listener, &e);
    acceptPaused = !on;
}

void HttpServer::Impl::Accept() {
    for (int k = 0; k < kAcceptsPerTurn; ++k) {
        {
            std::lock_guard lock(connectionsMutex);
            if (MustWaitForRoom()) return ListenForCallers(false);
        }
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && spare >= 0) {
                // No descriptor left: the caller is told so rather than left in the queue.
                ::close(spare);
                const int refused = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (refused >= 0) {
                    SendNow(refused, RefusalText(503));
                    ::close(refused);
                }
                spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                continue;
            }
            // Without a descriptor to spare, the queue is left alone until the next round.
            if (errno == EMFILE || errno == ENFILE) ListenForCallers(false);
            return;
        }
        auto* c = new Connection;
        c->fd = fd;
        c->address = AddressText(addr);
        c->since = Clock::now();
        bool refuse = false;
        {
            std::lock_guard lock(connectionsMutex);
            if (!MakeRoomFor(*c, false)) {
                c->overflow = true;
                // Past the limits by half, the flood gives way once settled, or the caller is told.
                if (Open() >= HardLimit() && !MakeRoomFor(*c, false, true)) refuse = true;
            }
            if (!refuse) connections.insert(c);
        }
        if (refuse) {
            Refuse(fd, 503);
            delete c;
            continue;
        }
        waiting[fd] = c;
        Watch(fd, WaitingTag);
        AnswerEvicted();
    }
}

// Under the lock.
size_t HttpServer::Impl::Open() const {
    return size_t(std::count_if(connections.begin(), connections.end(), [](Connection* c) { return !c->closing; }));
}

std::string HttpServer::Impl::AddressText(const sockaddr_storage& a) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, text, sizeof text);
    return text;
}

// A waiting connection leaves the front: removed from the list before its descriptor can be reused.
void HttpServer::Impl::Forget(Connection* c) {
    LeaveFront(c);
    std::lock_guard lock(connectionsMutex);
    connections.erase(c);
}

// The front no longer watches or waits for it.
void HttpServer::Impl::LeaveFront(Connection* c) {
    Unwatch(c->fd);
    waiting.erase(c->fd);
}

// Answered and closed by the front; what the caller still sends is read and dropped meanwhile.
void HttpServer::Impl::Refuse(int fd, int status) {
    SendNow(fd, RefusalText(status));
    StartDrain(fd);
}

void HttpServer::Impl::AnswerEvicted() {
    std::vector<Connection*> list;
    {
        std::lock_guard lock(connectionsMutex);
        list.swap(evicted);
    }
    for (Connection* c : list) {
        Forget(c);
        Refuse(c->fd, 503);
        delete c;
    }
}

void HttpServer::Impl::ReadWaiting(Connection* c) {
    char buf[8192];
    bool ended = false; // the caller is done sending (or the connection failed)
    for (;;) {
        const ssize_t n = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            c->in.append(buf, size_t(n));
            if (c->in.size() > kMaxHeadBytes + sizeof buf) break;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        ended = true;
        break;
    }
    c->in.erase(0, EmptyLinesBefore(c->in));
    // A caller that ends its sending after its request still reads the answer.
    const int status = EarlyVerdict(c->in);
    if (!status && HeadEnd(c->in)) return HandOver(c);
    {
        std::lock_guard lock(connectionsMutex);
        if (c->closing) return; // evicted meanwhile: answered with the others
        if (!status && !ended) return;
        // Out of the list in the same step, so that no caller's thread takes it to make room meanwhile.
        connections.erase(c);
    }
    LeaveFront(c);
    if (status) Refuse(c->fd, status);
    else ::close(c->fd); // the caller went
    delete c;
}

// Its head is in: from now on a thread of its own reads and answers it.
void HttpServer::Impl::HandOver(Connection* c) {
    {
        std::lock_guard lock(connectionsMutex);
        if (c->closing) return;
        c->served = true;
    }
    LeaveFront(c);
    {
        std::lock_guard lock(threadsMutex);
        ++threads;
    }
    try {
        std::thread([this, c] { Serve(c); }).detach();
    } catch (const std::system_error&) { // no thread to be had (the process's limit): the caller is told
        {
            std::lock_guard lock(threadsMutex);
            --threads;
        }
        {
            std::lock_guard lock(connectionsMutex);
            connections.erase(c);
        }
        Refuse(c->fd, 503);
        delete c;
    }
}

// Closes waiting connections whose head has not come within the time (a caller whose bytes wait
// unread is not judged: the server is behind, not the caller).
void HttpServer::Impl::JudgeWaiting(Clock::time_point now) {
    const auto limit = std::chrono::seconds(settings.headerTimeoutSec);
    std::vector<Connection*> late;
    {
        std::lock_guard lock(connectionsMutex);
        for (auto& [fd, c] : waiting)
            if (!c->closing && now - c->since > limit && Unread(fd) == 0) {
                c->closing = true;
                late.push_back(c);
            }
    }
    for (Connection* c : late) {
        Forget(c);
        ::close(c->fd);
        delete c;
    }
}

// A refused caller's connection: the answer is out; what the caller still sends is read and dropped
// until it stops (or sends too slowly, or more than DrainLimit), so that closing the connection does
// not reset it before the caller has read the answer.
void HttpServer::Impl::StartDrain(int fd) {
    ::shutdown(fd, SHUT_WR);
    if (draining.size() >= settings.maxOpenConnections) {
        ::close(fd);
        return;
    }
    draining[fd] = Drained{fd, Clock::now(), 0};
    Watch(fd, DrainTag);
}

void HttpServer::Impl::EndDrain(int fd) {
    Unwatch(fd);
    draining.erase(fd);
    ::close(fd);
}

// From a connection thread.
void HttpServer::Impl::HandToDrain(int fd) {
    {
        std::lock_guard lock(drainingMutex);
        if (!stopping) {
            handedToDrain.push_back({fd, Clock::now(), 0});
            fd = -1;
        }
    }
    if (fd >= 0) ::close(fd);
    else Wake();
}

void HttpServer::Impl::TakeHandedToDrain() {
    std::vector<Drained> list;
    {
        std::lock_guard lock(drainingMutex);
        list.swap(handedToDrain);
    }
    for (const Drained& d : list) {
        if (draining.size() >= settings.maxOpenConnections) {
            ::close(d.fd);
            continue;
        }
        draining[d.fd] = d;
        Watch(d.fd, DrainTag);
    }
}

// One turn of reading; false when the caller is done (or the connection failed), or has sent more than
// a request may carry.
bool HttpServer::Impl::DrainSome(Drained& d, std::vector<uint8_t>& sink) const {
    for (size_t read = 0; read < kDrainBytesPerTurn;) {
        const ssize_t n = ::recv(d.fd, sink.data(), sink.size(), MSG_DONTWAIT);
        if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        read += static_cast<size_t>(n);
        d.dropped += static_cast<size_t>(n);
        if (d.dropped > DrainLimit()) return false;
    }
    return true;
}

void HttpServer::Impl::JudgeDrained(Clock::time_point now) {
    std::vector<int> done;
    for (auto& [fd, d] : draining)
        if (Slower(now - d.since, d.dropped, true) && Unread(fd) == 0) done.push_back(fd);
    for (int fd : done) EndDrain(fd);
}

// The most a refused caller's connection is read and dropped of: a request at the size limit with its
// head (a refusal may go out before the head came) and the framing its body may carry as chunks. That
// framing is a size line with extensions up to their limit and the line end after the data for every
// kMaxChunkLineBytes of data or part of it, the last chunk's size line, and trailer fields up to their
// limit: it may weigh as much as the data it frames.
size_t HttpServer::Impl::DrainLimit() const {
    constexpr size_t line = kMaxChunkLineBytes + 1;                         // with its end
    constexpr size_t trailerLines = kMaxHeadBytes / kMaxChunkLineBytes + 1; // the empty one included
    const size_t chunks = settings.maxRequestBytes / kMaxChunkLineBytes + 1;
    return kMaxHeadBytes + settings.maxRequestBytes + chunks * (line + 2) + line + trailerLines * line;
}

// Whether a caller sending `bytes` of a body in `elapsed` is too slow: after the header time limit
// as grace, it must keep the minimum rate on average. Without a rate, `bounded` gives the grace alone.
bool HttpServer::Impl::Slower(Clock::duration elapsed, size_t bytes, bool bounded) const {
    using namespace std::chrono;
    const auto grace = seconds(settings.headerTimeoutSec);
    if (settings.minBodyBytesPerSec == 0) return bounded && elapsed > grace;
    return elapsed > grace + duration_cast<Clock::duration>(duration<double>(double(bytes) / double(settings.minBodyBytesPerSec)));
}

// ---- A connection's own thread: its requests one after another, until it closes.

} // namespace pv
