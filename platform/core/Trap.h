#pragma once
// The one error path of trapped procedures: a handler's body runs inside Trap, and whatever it
// raises reaches the one installed error report with the procedure's source text; the caller goes on.
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string_view>

#include "platform/core/VbError.h"

namespace pv {

using ErrorReport = std::function<void(std::string_view source, int32_t number, std::string_view description)>;

// Installs the program's error report (empty: errors go to standard error). Returns the previous one.
ErrorReport SetErrorReport(ErrorReport report);
// Hands one error to the installed report. Never throws: an error inside the report itself is
// written to standard error.
void ReportError(std::string_view source, int32_t number, std::string_view description) noexcept;
// Reports the exception currently being handled (VbError by its number, anything else as ForeignError).
void ReportCurrentException(std::string_view source) noexcept;

// Runs f; an error ends it and is reported under source. True when f ran to its end.
template <class F>
bool Trap(std::string_view source, F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        ReportCurrentException(source);
        return false;
    }
}

} // namespace pv
