// The request reader on its own: the same bytes get the same verdict whether they arrive at once or in
// two pieces split anywhere, as a caller's bytes may.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpRequestHead.h"

namespace pv {
namespace {

struct HeadVerdict {
    int early = 0;   // the refusal before the head was whole
    size_t end = 0;  // where the head ended, empty lines before it included
    int status = -1; // the whole head's verdict
    bool operator==(const HeadVerdict&) const = default;
};

// The head as the server gathers it, the bytes arriving in two pieces.
HeadVerdict ReadHead(const std::string& bytes, size_t split) {
    HeadVerdict v;
    std::string in;
    size_t dropped = 0;
    for (const std::string& part : {bytes.substr(0, split), bytes.substr(split)}) {
        in += part;
        const size_t empty = EmptyLinesBefore(in);
        in.erase(0, empty);
        dropped += empty;
        if ((v.early = EarlyVerdict(in))) return v;
        if (const size_t end = HeadEnd(in)) {
            RequestHead head;
            v.end = dropped + end;
            v.status = ParseHead(in.substr(0, end), head);
            return v;
        }
    }
    return v;
}

// The head as long as asked, its request line sound, padded by one header field.
std::string HeadOfSize(size_t bytes) {
    const std::string start = "GET /x HTTP/1.1\r\nX-Pad: ";
    return start + std::string(bytes - start.size() - 4, 'a') + "\r\n\r\n";
}

TEST(HttpRequestHead, HeadsGetOneVerdictHoweverTheyArrive) {
    const struct {
        const char* what;
        std::string bytes;
        HeadVerdict verdict;
    } cases[] = {
        {"as long as the limit", HeadOfSize(kMaxHeadBytes), {0, kMaxHeadBytes, 0}},
        {"a byte longer", HeadOfSize(kMaxHeadBytes + 1), {431, 0, -1}},
        {"far longer", HeadOfSize(kMaxHeadBytes + 5000), {431, 0, -1}},
        {"a first line longer than the limit", "GARBAGE" + std::string(kMaxHeadBytes, 'x') + "\r\n\r\n", {431, 0, -1}},
        {"empty lines before", "\r\n\n" + HeadOfSize(100), {0, 103, 0}},
        {"no request line", "GARBAGE\r\n\r\n", {400, 0, -1}},
        {"another version", "GET / HTTP/2.0\r\n\r\n", {505, 0, -1}},
        {"lengths that disagree", "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\n", {0, 57, 400}},
    };
    for (const auto& c : cases) {
        const size_t n = c.bytes.size();
        for (size_t split : {size_t(0), size_t(1), n / 2, kMaxHeadBytes - 1, kMaxHeadBytes, kMaxHeadBytes + 1, n - 1})
            EXPECT_EQ(ReadHead(c.bytes, std::min(split, n)), c.verdict) << c.what << ", split at " << split;
    }
}

struct BodyVerdict {
    std::optional<int> verdict;
    std::string data;
    size_t left = 0; // bytes after the body's end
    bool operator==(const BodyVerdict&) const = default;
};

// A chunked body as the server reads it, the bytes arriving in two pieces.
BodyVerdict ReadBody(const std::string& bytes, size_t split, uint64_t limit) {
    BodyVerdict v;
    ChunkedBody body(limit);
    std::string in;
    size_t used = 0;
    for (const std::string& part : {bytes.substr(0, split), bytes.substr(split)}) {
        in += part;
        const size_t taken = body.Take(in, [&](std::string_view data) { v.data += data; });
        in.erase(0, taken);
        used += taken;
        if (body.Verdict()) break;
    }
    v.verdict = body.Verdict();
    v.left = v.verdict ? bytes.size() - used : 0;
    return v;
}

TEST(HttpRequestHead, ChunkedBodiesGetOneVerdictHoweverTheyArrive) {
    const std::string trailers8 = "0\r\n" + std::string("X: 1\r\n") + "X: 2\r\nX: 3\r\nX: 4\r\nX: 5\r\nX: 6\r\nX: 7\r\nX: 8\r\n\r\n";
    const struct {
        const char* what;
        std::string bytes;
        BodyVerdict verdict;
    } cases[] = {
        {"extensions and a trailer", "5;a=b\r\nhello\r\n3 ; c\r\nabc\r\n0\r\nX-T: 1\r\n\r\nGET", {0, "helloabc", 3}},
        {"as large as the limit", "A\r\n0123456789\r\n0\r\n\r\n", {0, "0123456789", 0}},
        {"a chunk beyond the limit", "B\r\n", {413, "", 0}},
        {"chunks that add up beyond it", "6\r\nabcdef\r\n5\r\n", {413, "abcdef", 0}},
        {"7FFFFFFFFFFFFFFF", "7FFFFFFFFFFFFFFF\r\n", {413, "", 0}},
        {"10000000000000000", "10000000000000000\r\n", {413, "", 0}},
        {"data not ended by a line's end", "2\r\nabc\r\n", {400, "ab", 0}},
        {"no size", ";x\r\n", {400, "", 0}},
        {"eight trailer fields", trailers8, {0, "", 0}},
        {"nine", trailers8.substr(0, trailers8.size() - 2) + "X: 9\r\n\r\n", {400, "", 0}},
    };
    for (const auto& c : cases)
        for (size_t split = 0; split <= c.bytes.size(); ++split)
            EXPECT_EQ(ReadBody(c.bytes, split, 10), c.verdict) << c.what << ", split at " << split;
}

} // namespace
} // namespace pv
