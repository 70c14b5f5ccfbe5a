#pragma once
// A growing text, appended to bit by bit without copying the whole text each time.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace pv {

class TextBuilder {
  public:
    TextBuilder() = default;
    explicit TextBuilder(size_t reserveBytes) { text_.reserve(reserveBytes); }

    TextBuilder& Append(std::string_view text) {
        text_.append(text);
        return *this;
    }
    TextBuilder& Append(char c) {
        text_.push_back(c);
        return *this;
    }
    // One character by its code point, written as UTF-8 (invalid code points as U+FFFD).
    TextBuilder& AppendChar(char32_t codePoint);
    // The text of a number as VB writes it.
    TextBuilder& AppendNumber(double value);
    TextBuilder& AppendNumber(long long value);

    // Length in bytes.
    size_t Length() const noexcept { return text_.size(); }
    bool Empty() const noexcept { return text_.empty(); }
    const std::string& ToString() const noexcept { return text_; }
    std::string TakeString() { return std::exchange(text_, std::string()); }
    void Clear() noexcept { text_.clear(); }

  private:
    std::string text_;
};

} // namespace pv
