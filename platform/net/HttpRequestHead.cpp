#include "platform/net/HttpRequestHead.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/core/VbText.h"

namespace pv {

namespace {

bool IsTokenChar(unsigned char c) {
    return std::isalnum(c) || (c && std::strchr("!#$%&'*+-.^_`|~", c));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The line at the start of `text` without its end ("\r\n" or "\n").
std::string_view FirstLine(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The request line: method, target and version, one space apart (more spaces are taken as one). 0 when
// it is sound, else the status that refuses it.
int ParseRequestLine(std::string_view line, RequestHead& head) {
    size_t at = 0;
    while (at < line.size() && IsTokenChar(static_cast<unsigned char>(line[at]))) ++at;
    if (at == 0 || at >= line.size() || line[at] != ' ') return 400;
    head.method = std::string(line.substr(0, at));
    while (at < line.size() && line[at] == ' ') ++at;
    const size_t targetAt = at;
    while (at < line.size() && static_cast<unsigned char>(line[at]) > ' ' && line[at] != 0x7f) ++at;
    if (at == targetAt || at >= line.size() || line[at] != ' ') return 400;
    const std::string_view target = line.substr(targetAt, at - targetAt);
    while (at < line.size() && line[at] == ' ') ++at;
    const std::string_view version = line.substr(at);
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !std::isdigit(static_cast<unsigned char>(version[5])) ||
        version[6] != '.' || !std::isdigit(static_cast<unsigned char>(version[7])))
        return 400;
    if (version[5] != '1') return 505;
    head.minor = version[7] - '0';
    head.path = Unescape(target.substr(0, target.find('?')));
    return 0;
}

// The items of a comma-separated list, blanks around them dropped.
template <typename Each>
void ForEachItem(std::string_view list, Each each) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        each(TrimChars(list.substr(0, comma), kSpaceAndTab));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
}

// The header fields and what frames the body. 0 when sound, else the refusing status. Lengths that
// disagree, or a transfer coding other than chunked last, leave the body's end unknown: 400.
int ParseFields(std::string_view fields, RequestHead& head) {
    std::vector<std::string_view> lengths;
    std::vector<std::string> codings;
    bool keepAlive = false;
    while (!fields.empty()) {
        const size_t eol = fields.find('\n');
        const std::string_view line = FirstLine(fields);
        fields = eol == std::string_view::npos ? std::string_view() : fields.substr(eol + 1);
        if (line.empty()) continue;
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return 400; // a continuation line among them
        for (size_t i = 0; i < colon; ++i)
            if (!IsTokenChar(static_cast<unsigned char>(line[i]))) return 400; // blanks before the colon too
        std::string_view value = TrimChars(line.substr(colon + 1), kSpaceAndTab);
        for (char c : value)
            if (c == 0 || c == '\r' || c == '\n') return 400;
        const std::string_view name = line.substr(0, colon);
        if (EqualsNoCase(name, "Content-Length")) lengths.push_back(value);
        if (EqualsNoCase(name, "Transfer-Encoding"))
            ForEachItem(value, [&](std::string_view coding) {
                if (!coding.empty()) codings.emplace_back(coding);
            });
        if (EqualsNoCase(name, "Connection"))
            ForEachItem(value, [&](std::string_view option) {
                if (EqualsNoCase(option, "close")) head.close = true;
                if (EqualsNoCase(option, "keep-alive")) keepAlive = true;
            });
        if (EqualsNoCase(name, "Expect") && EqualsNoCase(value, "100-continue")) head.expectContinue = head.minor >= 1;
        head.headers.emplace_back(std::string(name), std::string(value));
    }
    if (head.minor == 0 && !keepAlive) head.close = true;
    for (std::string_view v : lengths) {
        if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) return 400;
        if (v != lengths.front()) return 400;
    }
    if (!codings.empty()) {
        if (head.minor == 0 || !EqualsNoCase(codings.back(), "chunked")) return 400;
        if (codings.size() > 1) return 501; // a coding besides chunked, which the server does not undo
        head.chunked = true;
        // A length beside a transfer coding is ignored, and the connection ends after the answer.
        if (!lengths.empty()) head.close = true;
        return 0;
    }
    if (!lengths.empty()) {
        uint64_t n = 0;
        for (char c : lengths.front()) {
            if (n > (UINT64_MAX - 9) / 10) {
                head.lengthTooLarge = true;
                break;
            }
            n = n * 10 + uint64_t(c - '0');
        }
        head.length = n;
    }
    return 0;
}

} // namespace

size_t EmptyLinesBefore(std::string_view in) {
    size_t at = 0;
    while (at < in.size() && (in[at] == '\r' || in[at] == '\n')) ++at;
    return at;
}

size_t HeadEnd(std::string_view in) {
    for (size_t at = 0; (at = in.find('\n', at)) != std::string_view::npos;) {
        ++at;
        if (at < in.size() && in[at] == '\n') return at + 1;
        if (at + 1 < in.size() && in[at] == '\r' && in[at + 1] == '\n') return at + 2;
    }
    return 0;
}

int EarlyVerdict(std::string_view in) {
    // Judged on the first kMaxHeadBytes alone, so that the bytes get the same verdict however they came.
    const std::string_view head = in.substr(0, kMaxHeadBytes);
    if (head.find('\n') != std::string_view::npos) {
        RequestHead parsed;
        if (const int status = ParseRequestLine(FirstLine(head), parsed)) return status;
    }
    return in.size() >= kMaxHeadBytes && HeadEnd(head) == 0 ? 431 : 0;
}

int ParseHead(std::string_view text, RequestHead& out) {
    const size_t eol = text.find('\n');
    if (const int status = ParseRequestLine(FirstLine(text), out)) return status;
    return ParseFields(eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1), out);
}

size_t ChunkedBody::Take(std::string_view in, const std::function<void(std::string_view)>& keep) {
    size_t at = 0;
    // The next line without its end, or none while it is not complete (400 once it is too long for one).
    auto nextLine = [&]() -> std::optional<std::string_view> {
        const std::string_view rest = in.substr(at);
        const size_t eol = rest.find('\n');
        if (eol != std::string_view::npos && eol <= kMaxChunkLineBytes) {
            at += eol + 1;
            return FirstLine(rest);
        }
        if (rest.size() > kMaxChunkLineBytes) verdict_ = 400;
        return std::nullopt;
    };
    while (!verdict_) {
        if (phase_ == Phase::Data) {
            const size_t take = size_t(std::min<uint64_t>(left_, in.size() - at));
            if (take) keep(in.substr(at, take));
            at += take;
            left_ -= take;
            if (left_) break;
            phase_ = Phase::DataEnd;
            continue;
        }
        const std::optional<std::string_view> line = nextLine();
        if (!line) break;
        if (phase_ == Phase::DataEnd) { // the data is followed by the line's end alone
            if (!line->empty()) verdict_ = 400;
            phase_ = Phase::Size;
        } else if (phase_ == Phase::Trailer) { // fields up to an empty line; the server uses none of them
            if (trailers_++ * kMaxChunkLineBytes > kMaxHeadBytes) verdict_ = 400;
            else if (line->empty()) verdict_ = 0;
        } else {
            size_t digits = 0;
            uint64_t size = 0;
            bool overflow = false;
            for (int d; digits < line->size() && (d = HexDigit((*line)[digits])) >= 0; ++digits) {
                if (size > (UINT64_MAX >> 4)) overflow = true;
                else size = size * 16 + uint64_t(d);
            }
            const std::string_view rest = TrimChars(line->substr(digits), kSpaceAndTab);
            if (digits == 0 || (!rest.empty() && rest.front() != ';')) verdict_ = 400;
            // A chunk larger than what the body may still hold is refused before any of it is read.
            else if (overflow || size > limit_ - std::min(total_, limit_)) verdict_ = 413;
            else {
                total_ += size;
                left_ = size;
                phase_ = size == 0 ? Phase::Trailer : Phase::Data;
            }
        }
    }
    return at;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int hi = -1, lo = -1;
        if (text[i] == '%' && i + 2 < text.size() && (hi = HexDigit(text[i + 1])) >= 0 &&
            (lo = HexDigit(text[i + 2])) >= 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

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

} // namespace pv
