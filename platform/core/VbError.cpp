/*
 * Builds and throws the exception that pairs a VB error number with its text. Raise with a number
 * alone takes the text from StandardDescription, while Raise with both keeps the caller's wording.
 * Neither returns, so callers can end a non-void function with it.
 */
#include "platform/core/VbError.h"

namespace pv {

// The base class is initialised before the members, so it copies the text before description_
// takes it by move.
VbError::VbError(int32_t number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

VbError::VbError(int32_t number) : VbError(number, StandardDescription(number)) {}

std::string VbError::StandardDescription(int32_t number) {
    switch (number) {
    case vberr::InvalidCall: return "Invalid procedure call or argument";
    case vberr::Overflow: return "Overflow";
    case vberr::OutOfMemory: return "Out of memory";
    case vberr::Subscript: return "Subscript out of range";
    case vberr::DivisionByZero: return "Division by zero";
    case vberr::TypeMismatch: return "Type mismatch";
    case vberr::FileNotFound: return "File not found";
    case vberr::FileAlreadyExists: return "File already exists";
    case vberr::PermissionDenied: return "Permission denied";
    case vberr::PathNotFound: return "Path not found";
    case vberr::ObjectNotSet: return "Object variable or With block variable not set";
    case vberr::InvalidNull: return "Invalid use of Null";
    case vberr::ObjectRequired: return "Object required";
    case vberr::CantCreateObject: return "ActiveX component can't create object";
    case vberr::NotSupported: return "Object doesn't support this property or method";
    case vberr::KeyExists: return "This key is already associated with an element of this collection";
    // Numbers without a case of their own, such as MissingColumn, get this general text.
    default: return "Application-defined or object-defined error";
    }
}

void Raise(int32_t number, std::string description) { throw VbError(number, std::move(description)); }
void Raise(int32_t number) { throw VbError(number); }

} // namespace pv
