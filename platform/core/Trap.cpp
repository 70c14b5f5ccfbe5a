/*
 * Carries errors from a catch block to one process-wide report function, or to standard error when
 * none is installed or the report itself throws. ReportCurrentException sorts the exception into a
 * number and a description, and ReportError delivers them.
 */
#include "platform/core/Trap.h"

#include <cstdio>
#include <string>
#include <utility>

namespace pv {

namespace {
ErrorReport& Installed() {
    // Built on first use, so a report can be installed even while other static objects are still
    // being initialised.
    static ErrorReport report;
    return report;
}
void WriteToStderr(std::string_view source, int32_t number, std::string_view description) noexcept {
    std::fprintf(stderr, "%.*s\nErr#: %d %.*s\n", static_cast<int>(source.size()), source.data(), number,
                 static_cast<int>(description.size()), description.data());
}
} // namespace

ErrorReport SetErrorReport(ErrorReport report) { return std::exchange(Installed(), std::move(report)); }

void ReportError(std::string_view source, int32_t number, std::string_view description) noexcept {
    if (!Installed()) {
        WriteToStderr(source, number, description);
        return;
    }
    try {
        Installed()(source, number, description);
    } catch (...) { // a report that fails must not take its caller down
        WriteToStderr(source, number, description);
    }
}

void ReportCurrentException(std::string_view source) noexcept {
    try {
        // Rethrows the exception in flight just to sort it by type; with none being handled, this
        // would end the program.
        throw;
    } catch (const VbError& e) {
        // std::bad_alloc derives from std::exception, so its handler must stay ahead of that one
        // to keep its own number.
        ReportError(source, e.Number(), e.Description());
    } catch (const std::bad_alloc&) {
        ReportError(source, vberr::OutOfMemory, VbError::StandardDescription(vberr::OutOfMemory));
    } catch (const std::exception& e) {
        ReportError(source, vberr::ForeignError, e.what());
    } catch (...) {
        ReportError(source, vberr::ForeignError, "Unknown error");
    }
}

} // namespace pv
