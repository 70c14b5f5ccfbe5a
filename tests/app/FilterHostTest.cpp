// The shell's side of the colour-filter tools: the settings and the shape library reach the tools
// through it, and the design view's canvas and layer-list row through its hooks.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "app/modFilterHost.h"
#include "filters/FilterHost.h"
#include "model/cSVGItem.h"
#include "tests/support/VbErrors.h"

using namespace pv;

namespace {

std::shared_ptr<cSVGItem> Named(const std::string& name) {
    auto l = std::make_shared<cSVGItem>();
    l->FriendlyName(name);
    return l;
}

TEST(ShellFilterHost, ServesTheSettingsTheShapesAndTheDesignViewsHooks) {
    apptest::AppEnv env("filterhost");
    int refreshed = 0;
    auto host = ShellFilterHost([&] { ++refreshed; }, [] { return 2; });

    EXPECT_EQ(host->LayerListIndex(), 2);
    host->RefreshCanvas();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(ShellFilterHost(nullptr, nullptr)->LayerListIndex(), -1);

    EXPECT_EQ(host->ShapeLibraryItem("Filled_Rectangle"), nullptr);
    auto rectangle = Named("Filled_Rectangle");
    env.app->ShapeLibrary->Add(Variant(Named("Filled_Circle")), "7");
    env.app->ShapeLibrary->Add(Variant(rectangle), "9");
    EXPECT_EQ(host->ShapeLibraryItem("Filled_Rectangle"), rectangle);

    // Without settings there is nothing to store a gradient in.
    EXPECT_EQ(pvtest::ErrorOf([&] { host->Config(); }), 91);
    env.Open();
    EXPECT_EQ(&host->Config(), GConfig().get());
}

} // namespace
