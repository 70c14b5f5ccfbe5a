#pragma once
// Reading a request from the bytes a caller sent: its head (request line and header fields) with what
// frames its body, and the framing of a chunked body. Functions of the bytes alone (no socket, no clock),
// so that bytes arriving at once or piece by piece are judged alike.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"

namespace pv {

// The request line and header fields of one request with the empty line that ends them; more is
// answered 431.
inline constexpr size_t kMaxHeadBytes = size_t(32) << 10;
// A chunk's size line with its extensions, and one trailer field.
inline constexpr size_t kMaxChunkLineBytes = 4096;

// A request's head and how it frames the body.
struct RequestHead {
    std::string method;
    std::string path;               // without the query, unescaped
    HttpHeaders headers;
    int minor = 1;                  // HTTP/1.minor
    std::optional<uint64_t> length; // Content-Length, when no transfer coding overrides it
    bool lengthTooLarge = false;    // a Content-Length past what a number holds
    bool chunked = false;
    bool close = false;             // no further request on the connection
    bool expectContinue = false;
    bool MayHaveBody() const { return chunked || lengthTooLarge || (length && *length > 0); }
};

// How many bytes at the start of `in` are empty lines, which a caller may send before a request line.
size_t EmptyLinesBefore(std::string_view in);
// Where the head at the start of `in` ends (just past its empty line); 0 while it is not complete.
size_t HeadEnd(std::string_view in);
// 0 while the head at the start of `in` may still become a sound request, else the status refusing it:
// a request line that cannot be one is refused as soon as it is complete, a head longer than
// kMaxHeadBytes as soon as that many bytes came (whether or not its end came with them).
int EarlyVerdict(std::string_view in);
// Reads a complete head (the bytes up to HeadEnd). 0 when it is sound, else the status refusing it:
// a request line that is none, lengths that disagree or a transfer coding other than chunked last leave
// the body's end unknown (400).
int ParseHead(std::string_view head, RequestHead& out);

// The framing of a chunked body as it arrives: size lines, data, trailer fields and the empty line.
class ChunkedBody {
public:
    // A chunk larger than what is left of `limit` is refused with 413 at its size line.
    explicit ChunkedBody(uint64_t limit) : limit_(limit) {}
    // Reads from the start of `in` as far as it goes, handing the data to `keep` as it comes; returns
    // how many bytes it used. Uses nothing once it has a verdict.
    size_t Take(std::string_view in, const std::function<void(std::string_view)>& keep);
    // None while the body goes on; 0 once it ended, else the status refusing it (400, 413).
    std::optional<int> Verdict() const { return verdict_; }
    uint64_t Total() const { return total_; } // the sizes of the chunks begun so far

private:
    enum class Phase { Size, Data, DataEnd, Trailer };
    uint64_t limit_;
    Phase phase_ = Phase::Size;
    uint64_t total_ = 0;
    uint64_t left_ = 0;     // of the chunk being read
    size_t trailers_ = 0;   // trailer lines read
    std::optional<int> verdict_;
};

// A path with its %XX escapes undone (a % without two hex digits stays as it is).
std::string Unescape(std::string_view text);

// Parses a Cookie header value: "a=1; b=2". Tokens without "=" (cookie attributes) are ignored.
std::map<std::string, std::string> ParseCookieHeader(std::string_view value);

} // namespace pv
