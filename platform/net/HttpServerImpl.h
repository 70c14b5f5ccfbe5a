#pragma once
// Inside the page host's server, shared by its two halves: the front (HttpServerFront.cpp) takes every
// connection, reads its first request's head and decides which connections hold a place; a thread of
// its own for each served connection (HttpServer.cpp) reads its requests and answers them.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpServer.h"

namespace pv {

namespace serving {

using Clock = std::chrono::steady_clock;

// The front judges its waiting connections and the drained ones this often; a connection thread whose
// caller is past a limit while bytes wait for it looks again this often.
inline constexpr auto kRound = std::chrono::milliseconds(100);

// Bytes that arrived on a connection and wait to be read: a caller whose bytes wait is not slow, the
// server is (a busy machine).
int Unread(int fd);

// One connection. The front owns it until its first request's head is in, then a thread of its own
// (`served`); both change the flags under the connection list's lock.
struct Connection {
    int fd = -1;
    std::string address;          // the client's, without the port
    Clock::time_point since;      // connected, or its last answer went out
    std::string in;               // read and not used yet: the head being gathered, then what follows
    bool served = false;          // its request head is in: a thread of its own reads and answers it
    bool overflow = false;        // came beyond the limits with nothing idle long enough to make room
    bool admitted = false;        // a request of it passed the admission (a caller with the key)
    bool closing = false;         // evicted, timed out or closed: counts no more
};

struct RequestState;

// A status with its reason phrase as the body, and the connection closed after it.
HttpServerResponse Refusal(int status);
// The status line and header fields of an answer with a body of `bodyBytes` (sent or not). An HTTP/1.0
// caller keeps its connection only when the answer says so (`sayKeepAlive`).
std::string AnswerHead(const HttpServerResponse& r, size_t bodyBytes, bool close, bool sayKeepAlive = false);
// The answer text of a refusal sent by the front: short, so that it fits a fresh socket's buffer.
std::string RefusalText(int status);
// Writes what fits without waiting; false when the connection failed.
bool SendNow(int fd, const std::string& text);

} // namespace serving

struct HttpServer::Impl {
    using Clock = serving::Clock;
    using Connection = serving::Connection;
    using RequestState = serving::RequestState;

    HttpServerSettings settings;
    Handler handler;
    Admission admission;
    int listener = -1;
    int epoll = -1;
    int wake = -1;  // wakes the front: connections to evict or to drain, or the stop
    int spare = -1; // given up for a moment when no descriptor is left, to answer a caller all the same
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<unsigned> active{0}; // requests being read or handled
    std::thread front;

    // Every open connection, waiting for its first request's head or served by a thread of its own.
    std::mutex connectionsMutex;
    std::set<Connection*> connections;
    std::vector<Connection*> evicted; // taken to make room, to be answered 503 by the front

    // The front's own: the waiting connections by descriptor, and whether the listening socket rests.
    std::map<int, Connection*> waiting;
    bool acceptPaused = false;

    // Refused callers' connections whose bodies are read and dropped after their answer went out, up to
    // DrainLimit() bytes and as long as the caller keeps the pace.
    struct Drained {
        int fd;
        Clock::time_point since;
        size_t dropped = 0;
    };
    std::mutex drainingMutex;
    std::vector<Drained> handedToDrain; // by connection threads, taken over by the front
    std::map<int, Drained> draining;    // the front's own

    std::mutex threadsMutex;
    std::condition_variable threadsDone;
    int threads = 0;

    ~Impl() {
        for (int* fd : {&listener, &epoll, &wake, &spare})
            if (*fd >= 0) ::close(*fd);
    }

    enum Tag : uint64_t { ListenerTag = 1, WakeTag, WaitingTag, DrainTag };
    static uint64_t Key(Tag tag, int fd) { return (uint64_t(tag) << 32) | uint32_t(fd); }
    void Watch(int fd, Tag tag);
    void Unwatch(int fd);
    void Wake() const;

    // ---- The front (HttpServerFront.cpp): takes connections, gathers their first request's head,
    // makes room, drains refused bodies.
    bool MakeRoomFor(const Connection& fresh, bool admitted, bool beyondLimit = false);
    bool MustWaitForRoom() const;
    void ListenForCallers(bool on);
    void Front();
    void Accept();
    size_t Open() const;
    size_t HardLimit() const { return size_t(settings.maxOpenConnections) * 3 / 2 + 16; }
    static std::string AddressText(const sockaddr_storage& a);
    void Forget(Connection* c);
    void LeaveFront(Connection* c);
    void Refuse(int fd, int status);
    void AnswerEvicted();
    void ReadWaiting(Connection* c);
    void HandOver(Connection* c);
    void JudgeWaiting(Clock::time_point now);
    void StartDrain(int fd);
    void EndDrain(int fd);
    void HandToDrain(int fd);
    void TakeHandedToDrain();
    bool DrainSome(Drained& d, std::vector<uint8_t>& sink) const;
    void JudgeDrained(Clock::time_point now);
    size_t DrainLimit() const;
    bool Slower(Clock::duration elapsed, size_t bytes, bool bounded) const;

    // ---- A connection's own thread (HttpServer.cpp): its requests one after another, until it closes.
    struct Reader {
        Impl& server;
        Connection& c;
        Clock::time_point since; // of the phase the limit judges
        size_t received = 0;     // bytes of the phase
        bool bounded = false;    // the phase ends within the grace even without a rate
        bool headPhase = false;  // the limit is the header time alone
        // More bytes into c.in; false when the caller went, failed, or was too slow.
        bool More();
        void Enter(bool head, bool isBounded) {
            since = Clock::now();
            received = 0;
            headPhase = head;
            bounded = isBounded;
        }
    };

    void Serve(Connection* c);
    bool SendAll(int fd, const std::string& head, const Bytes& body);
    void RefuseServed(Connection& c, const HttpServerResponse& r, bool bodyMayFollow);
    bool Exchange(Connection& c, Reader& reader);
    void Keep(RequestState& state, const char* data, size_t n);
    void RefuseLate(RequestState& state, int status);
    bool DrainedTooMuch(const RequestState& state, const Reader& reader) const;
    int ReadLength(Connection& c, Reader& reader, RequestState& state, size_t length);
    int ReadChunked(Connection& c, Reader& reader, RequestState& state);
};

} // namespace pv
