// Steps through a bound drop-down of 5,000 rows (each step a commit that moves the source and
// rewrites the field), and paints a toolbar of 20 image buttons, on the headless backend.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwToolBar.h"
#include "platform/widgets/cwDropDown.h"

namespace {

// Measures two widgets, each on a form of its own that is built and shown before the timed loop
// and unloaded after it. The drop-down is bound to a keyed collection filled beforehand, and each
// iteration selects one row and reads the text back; after the last row it starts again at 0, so
// any number of iterations works. The toolbar is refreshed and captured once per iteration.
void BM_DropDownStepThroughRows(benchmark::State& state) {
    pv::headless::Enable();
    auto form = pv::FormFactory::CreateForm(0, "Bench", true, 400, 200, false);
    form->Show();
    auto dd = std::make_shared<pv::cwDropDownList>();
    form->Widgets().Add(dd, "cbo", 10, 10, 200, 22);
    auto c = std::make_shared<pv::KeyedCollection>();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) c->Add(pv::Variant("Row " + std::to_string(i)), "k" + std::to_string(i));
    dd->SetDataSource(pv::Variant(std::static_pointer_cast<pv::DispatchObject>(c)), "benchRows", "Value");
    int row = 0;
    for (auto _ : state) {
        dd->ListIndex(row);
        row = (row + 1) % n;
        benchmark::DoNotOptimize(dd->Text());
    }
    state.SetItemsProcessed(state.iterations());
    form->Unload();
}
BENCHMARK(BM_DropDownStepThroughRows)->Arg(5000);

void BM_ToolBarPaint(benchmark::State& state) {
    pv::headless::Enable();
    auto img = pv::CairoEngine::Instance().NewSurface(19, 19);
    // The image must be registered under this key before the buttons are added, since they refer
    // to it by name only.
    pv::CairoEngine::Instance().ImageList()->AddSurface("benchImg", img);
    auto form = pv::FormFactory::CreateForm(0, "Bench", true, 800, 40, false);
    form->Show();
    auto bar = form->Widgets().Add(std::make_shared<pv::cwToolBar>(), "tb", 0, 0, 800, 30);
    // The three remainders mix the buttons' arguments: of the 20, four (0, 5, 10, 15) pass 1
    // instead of 0, seven pass false for the first flag and five pass true for the second.
    for (int i = 0; i < 20; ++i)
        bar->AddItem("b" + std::to_string(i), "benchImg", "", i % 5 == 0 ? 1 : 0, "", i % 3 != 0, i % 4 == 0);
    for (auto _ : state) {
        bar->Widget().Refresh();
        benchmark::DoNotOptimize(pv::headless::Capture(*form));
    }
    form->Unload();
}
BENCHMARK(BM_ToolBarPaint);

} // namespace
