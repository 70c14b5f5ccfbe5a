// Feeds arbitrary bytes to the page host's request reader as a caller would send them: a request head,
// then a chunked body, arriving at once or split in two at any point. The reader must never crash or
// read past what arrived, must give a verdict on every head it holds whole (or is past its limit), keep
// a chunked body within the limit it is given, and judge the bytes alike however they were split.
// The first bytes steer: [0] the chunked body's limit, [1..2] where the bytes are split, [3] how long a
// header field is laid into the head (so that heads near their limit are reached with short inputs).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpRequestHead.h"

namespace {

// A copy of exactly the bytes given on a heap block of their size, so that a read past them is caught.
class Exact {
public:
    explicit Exact(std::string_view text) : size_(text.size()), data_(new char[text.size() ? text.size() : 1]) {
        if (size_) std::memcpy(data_.get(), text.data(), size_);
    }
    std::string_view View() const { return {data_.get(), size_}; }

private:
    size_t size_;
    std::unique_ptr<char[]> data_;
};

struct HeadOutcome {
    int verdict = -1;    // the early verdict, -1 while none (the head incomplete or sound so far)
    size_t end = 0;      // where the head ended in all the bytes (empty lines before it included)
    int status = -1;     // the complete head's verdict
    pv::RequestHead head;
};

// The head as the server gathers it: after each arrival the empty lines before it are dropped, then
// its early verdict, then whether it is complete.
HeadOutcome ReadHead(std::string_view first, std::string_view second) {
    HeadOutcome out;
    std::string in;
    size_t dropped = 0;
    for (std::string_view part : {first, second}) {
        in.append(part);
        const size_t empty = pv::EmptyLinesBefore(Exact(in).View());
        in.erase(0, empty);
        dropped += empty;
        if (const int v = pv::EarlyVerdict(Exact(in).View())) {
            out.verdict = v;
            return out;
        }
        if (const size_t end = pv::HeadEnd(Exact(in).View())) {
            out.end = dropped + end;
            out.status = pv::ParseHead(Exact(in.substr(0, end)).View(), out.head);
            return out;
        }
    }
    // Still waiting: only while the head may yet end within its limit.
    if (in.size() > pv::kMaxHeadBytes) __builtin_trap();
    return out;
}

bool SameHead(const pv::RequestHead& a, const pv::RequestHead& b) {
    return a.method == b.method && a.path == b.path && a.headers == b.headers && a.minor == b.minor &&
           a.length == b.length && a.lengthTooLarge == b.lengthTooLarge && a.chunked == b.chunked &&
           a.close == b.close && a.expectContinue == b.expectContinue;
}

struct BodyOutcome {
    std::optional<int> verdict;
    uint64_t total = 0;
    std::string data;
    size_t used = 0;
};

// A chunked body as the server reads it: what is not used yet stays in front of the next arrival.
BodyOutcome ReadBody(std::string_view first, std::string_view second, uint64_t limit) {
    BodyOutcome out;
    pv::ChunkedBody body(limit);
    std::string in;
    for (std::string_view part : {first, second}) {
        in.append(part);
        const Exact arrived(in);
        const size_t used = body.Take(arrived.View(), [&](std::string_view data) {
            if (data.empty() || data.data() < arrived.View().data() ||
                data.data() + data.size() > arrived.View().data() + arrived.View().size())
                __builtin_trap(); // data handed on must be of what arrived
            out.data.append(data);
        });
        if (used > in.size()) __builtin_trap();
        in.erase(0, used);
        out.used += used;
        if (body.Verdict()) break;
    }
    out.verdict = body.Verdict();
    out.total = body.Total();
    if (out.total > limit || out.data.size() > out.total) __builtin_trap();
    if (out.verdict == 0 && out.data.size() != out.total) __builtin_trap();
    if (out.verdict == 0 && (out.used == 0 || out.data.size() >= out.used)) __builtin_trap();
    return out;
}

void CheckBody(std::string_view bytes, size_t split, uint64_t limit) {
    const BodyOutcome whole = ReadBody(bytes, {}, limit);
    const BodyOutcome parts = ReadBody(bytes.substr(0, split), bytes.substr(split), limit);
    if (whole.verdict != parts.verdict || whole.total != parts.total || whole.data != parts.data || whole.used != parts.used)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const unsigned limitPick = data[0];
    const uint64_t limit = limitPick == 255 ? UINT64_MAX : uint64_t(limitPick) * 61;
    const size_t splitPick = size_t(data[1]) | size_t(data[2]) << 8;
    const size_t pad = size_t(data[3]) * 160;
    std::string bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (pad) {
        const size_t eol = bytes.find('\n');
        if (eol != std::string::npos) bytes.insert(eol + 1, "X-Pad: " + std::string(pad, 'a') + "\r\n");
    }
    const size_t split = splitPick % (bytes.size() + 1);
    const std::string_view all(bytes);

    const HeadOutcome whole = ReadHead(all, {});
    const HeadOutcome parts = ReadHead(all.substr(0, split), all.substr(split));
    if (whole.verdict != parts.verdict || whole.end != parts.end || whole.status != parts.status ||
        !SameHead(whole.head, parts.head))
        __builtin_trap();
    if (whole.status >= 0) {
        // The request line was judged sound before the head was whole: only the fields may refuse it.
        if (whole.status != 0 && whole.status != 400 && whole.status != 501) __builtin_trap();
        if (whole.status == 0) {
            const pv::RequestHead& h = whole.head;
            if (h.method.empty() || h.minor < 0 || h.minor > 9 || (h.chunked && h.length) ||
                (h.lengthTooLarge && !h.length) || h.path.size() > whole.end)
                __builtin_trap();
            for (const auto& [name, value] : h.headers)
                if (name.empty() || value.find_first_of("\r\n") != std::string::npos) __builtin_trap();
            for (const auto& [name, value] : pv::ParseCookieHeader(pv::FindHeader(h.headers, "Cookie")))
                if (name.empty() || name.find(';') != std::string::npos || value.find(';') != std::string::npos) __builtin_trap();
            if (h.chunked) {
                const std::string_view body = all.substr(whole.end);
                CheckBody(body, split > whole.end ? split - whole.end : 0, limit);
            }
        }
    }
    // The body's framing alone, from the first byte.
    CheckBody(all, split, limit);
    return 0;
}
