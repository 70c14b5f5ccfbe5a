#pragma once
// A text too long for its box, shortened in the middle so that its beginning and its end stay readable
// (a message's subject comes first and what to do last).
#include <functional>
#include <string>

namespace pv {

// The text itself when fits accepts it. Else as many of its first and last lines as fit, with a line
// "…" in place of those left out; when not even its first and last line fit, as many of its first and
// last characters as fit, with "…" between them. Lines end at "\n"; characters are UTF-8 code points.
std::string ShortenedInTheMiddle(const std::string& text, const std::function<bool(const std::string&)>& fits);

} // namespace pv
