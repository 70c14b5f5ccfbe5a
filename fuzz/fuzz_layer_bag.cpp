// A layer's JSON property bag as saved designs and templates bring it: parsed into a layer, every
// property read back, colour lists and gradient stops walked, and the layer drawn onto a small surface
// (placement, zoom, rotation, gradient, clips, blur and mirror all come from the bag).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/modPixelOps.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/TypedArrayList.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

namespace {

// A shell around an empty design: no other layers, no databases, small work surfaces.
class FuzzHost : public pv::ModelHost {
public:
    pv::cDesign& Design() override { return design_; }
    std::shared_ptr<pv::SqliteConnection> MainConnection() override { return nullptr; }
    std::shared_ptr<pv::SqliteConnection> ResourcesConnection() override { return nullptr; }
    std::shared_ptr<pv::DrawingSurface> WorkSurface() override { return work_; }
    pv::modPixelOps::SurfaceCache& SurfaceCache() override { return cache_; }
    std::shared_ptr<pv::cSVGItem> ShapeLibraryItem(std::string_view) override { return nullptr; }
    bool ShowIconBG() override { return false; }
    int32_t DefaultImageID() override { return 0; }

private:
    pv::cDesign design_{[](pv::KeyedCollection&, const std::string&) {}};
    std::shared_ptr<pv::DrawingSurface> work_ = pv::DrawingSurface::NewImage(64, 64);
    pv::modPixelOps::SurfaceCache cache_;
};

const char kSvg[] = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)SVG"
                    R"SVG(<path style="fill:rgb(0%,50.196078%,100%)" d="M 32 32 L 224 32 L 128 224 Z"/></svg>)SVG";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64 << 10)) return 0;
    static FuzzHost host;
    static bool installed = (pv::SetModelHost(&host), true);
    (void)installed;
    std::string_view bag(reinterpret_cast<const char*>(data), size);
    auto layer = std::make_shared<pv::cSVGItem>();
    try {
        layer->Init(pv::Variant(1), pv::Bytes(kSvg, kSvg + sizeof kSvg - 1), "fuzz", nullptr, true, -1, 2, bag);
    } catch (const pv::VbError&) {
        return 0;
    }
    auto read = [](auto&& get) {
        try {
            (void)get();
        } catch (const pv::VbError&) {
        }
    };
#define PV_READ(name) read([&] { return layer->name(); });
    PV_READ(Width) PV_READ(Height) PV_READ(Angle) PV_READ(OffSetx) PV_READ(OffSetY) PV_READ(Opacity)
    PV_READ(ZoomPercent) PV_READ(Pos) PV_READ(TextContent) PV_READ(TextFontName) PV_READ(TextFontSize)
    PV_READ(EffType) PV_READ(EffBlur) PV_READ(EffSymbolKey) PV_READ(LSAngle) PV_READ(ClipShapeForms)
    PV_READ(ClipColor) PV_READ(RCOldColor) PV_READ(RCNewColor) PV_READ(GradAngleDeg) PV_READ(GradPointCX)
    PV_READ(Settings)
#undef PV_READ
    read([&] {
        auto stops = layer->GradStops();
        for (int i = 0; stops && i < stops->Count(); ++i) (void)layer->GradStopsItem(i);
        return 0;
    });
    try {
        static auto surface = pv::DrawingSurface::NewImage(48, 48);
        auto cc = surface->NewContext();
        layer->RenderTo(*cc, 48, 48);
        auto clone = layer->Clone();
        clone->Settings(layer->Settings());
    } catch (const pv::VbError&) {
    }
    return 0;
}
