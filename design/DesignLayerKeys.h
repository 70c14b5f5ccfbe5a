#pragma once
// Keys of the layers the design view makes: a word ("Text", "Shapes", "Glow", "Mirroring",
// "Wall Shadow", "Long Shadow") followed by the local time as ddMMyyhhmmss, and the keys of pasted and
// duplicated layers. A new key that is taken moves on one second at a time, which keeps its form and
// keeps the text and shape keys unique.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace pv {

class cDesign;

namespace LayerKeys {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The clock of the time stamps; an empty function goes back to the system's. For tests.
void SetClock(Clock clock);

// The time as twelve digits: day, month, two-digit year, hour 00 to 23, minute, second (local time).
std::string TimeStamp(std::chrono::system_clock::time_point time);

// word followed by the time stamp of now, or of the first later second whose key the design does not
// hold.
std::string NewKey(const cDesign& design, std::string_view word);

// The key of a copy of the layer under sourceKey: a new "Text" key when the source key contains "Text",
// else a new "Shapes" key when it contains "Shapes" (both tests case-sensitive), else the source key
// itself, even when the design holds it (an image ID stays the layer's key; a lookup finds the top-most).
std::string CopyKey(const cDesign& design, std::string_view sourceKey);

} // namespace LayerKeys
} // namespace pv
