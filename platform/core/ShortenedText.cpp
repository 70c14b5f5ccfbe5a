#include "platform/core/ShortenedText.h"

#include <vector>

namespace pv {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6"; // …

// The largest n in [low, high] for which make(n) fits (fits is taken to grow no easier with n), or
// low - 1 when none does.
template <class Make>
int Largest(int low, int high, const Make& make, const std::function<bool(const std::string&)>& fits) {
    int best = low - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (fits(make(mid))) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return best;
}

} // namespace

std::string ShortenedInTheMiddle(const std::string& text, const std::function<bool(const std::string&)>& fits) {
    if (fits(text)) return text;
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    const int n = int(lines.size());
    // Of k lines kept, the first (k + 1) / 2 and the last k / 2.
    auto keepLines = [&](int k) {
        std::string out;
        for (int i = 0; i < (k + 1) / 2; ++i) out += lines[i] + "\n";
        out += kEllipsis;
        for (int i = n - k / 2; i < n; ++i) out += "\n" + lines[i];
        return out;
    };
    if (n > 2) {
        const int k = Largest(2, n - 1, keepLines, fits);
        if (k >= 2) return keepLines(k);
    }
    // Code points: the offset where each begins.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    const int m = int(starts.size());
    auto keepChars = [&](int k) {
        const int head = (k + 1) / 2, tail = k / 2;
        return text.substr(0, head < m ? starts[head] : text.size()) + kEllipsis +
               (tail > 0 ? text.substr(starts[m - tail]) : std::string());
    };
    const int k = Largest(0, m - 1, keepChars, fits);
    return keepChars(k < 0 ? 0 : k);
}

} // namespace pv
