#pragma once
// A file or folder operation that failed, with the system's error code (errno) behind it, so that a
// caller can tell the user the cause in the user's language. FileSystem raises it for its failures.
#include <string>
#include <utility>

#include "platform/core/VbError.h"

namespace pv {

class FileError : public VbError {
public:
    FileError(int32_t number, std::string description, int systemCode)
        : VbError(number, std::move(description)), systemCode_(systemCode) {}
    int SystemCode() const noexcept { return systemCode_; }

private:
    int systemCode_;
};

} // namespace pv
