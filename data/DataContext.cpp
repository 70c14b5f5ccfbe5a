#include "data/DataContext.h"

#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"

namespace pv {

namespace {
std::shared_ptr<DataContext>& Installed() {
    static std::shared_ptr<DataContext> ctx;
    return ctx;
}
} // namespace

DataContext::DataContext()
    : DesignLayers(KeyedCollection::New()), SelectedIcons(KeyedCollection::New()),
      BaseIcons(KeyedCollection::New()), OverlayIcons(KeyedCollection::New()) {}

void SetDataContext(std::shared_ptr<DataContext> context) {
    Installed() = std::move(context);
}

DataContext& DataCtx() {
    auto& c = Installed();
    if (!c) Raise(91, "The data context is not installed");
    return *c;
}

bool HasDataContext() {
    return Installed() != nullptr;
}

} // namespace pv
