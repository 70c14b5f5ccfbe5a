/*
 * Builds layer keys from a word and the local time, asking the design whether each candidate is
 * taken. NewKey, and CopyKey for text and shape layers, go through FreeKey, which reads the clock
 * once and then steps forward by itself. SetClock replaces the one clock they share.
 */
#include "design/DesignLayerKeys.h"

#include <ctime>

#include "model/cDesign.h"

namespace pv::LayerKeys {

namespace {

Clock& CurrentClock() {
    static Clock clock;
    return clock;
}

std::chrono::system_clock::time_point Now() {
    const Clock& clock = CurrentClock();
    return clock ? clock() : std::chrono::system_clock::now();
}

// prefix followed by the stamp of now, or of the first later second that gives a key not in use.
std::string FreeKey(const cDesign& design, std::string_view prefix) {
    auto time = Now();
    for (;;) {
        std::string key = std::string(prefix) + TimeStamp(time);
        if (!design.HasLayer(key)) return key;
        // Added to the time, not to the digits, so 235959 carries over into the next day.
        time += std::chrono::seconds(1);
    }
}

} // namespace

void SetClock(Clock clock) {
    CurrentClock() = std::move(clock);
}

std::string TimeStamp(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    // Room for twelve digits and the terminating zero.
    char text[16];
    std::strftime(text, sizeof text, "%d%m%y%H%M%S", &local);
    return text;
}

std::string NewKey(const cDesign& design, std::string_view word) {
    return FreeKey(design, word);
}

std::string CopyKey(const cDesign& design, std::string_view sourceKey) {
    // Tested first, so a key containing both words becomes a Text key.
    if (sourceKey.find("Text") != std::string_view::npos) return NewKey(design, "Text");
    if (sourceKey.find("Shapes") != std::string_view::npos) return NewKey(design, "Shapes");
    return std::string(sourceKey);
}

} // namespace pv::LayerKeys
