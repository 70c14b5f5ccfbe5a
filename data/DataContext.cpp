#include "data/DataContext.h"

#include "platform/core/VbError.h"

namespace pv {

namespace {
// Not owned: a plain pointer keeps nothing alive past its installer.
DataContext* gContext = nullptr;
} // namespace

DataContext::~DataContext() {
    if (gContext == this) gContext = nullptr;
}

void SetDataContext(DataContext* context) { gContext = context; }

DataContext& DataCtx() {
    if (!gContext) Raise(vberr::ObjectNotSet, "The data context is not installed");
    return *gContext;
}

bool HasDataContext() { return gContext != nullptr; }

} // namespace pv
