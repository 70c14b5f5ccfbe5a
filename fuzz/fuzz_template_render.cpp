// Template files from outside, loaded and drawn the way the program does it: the file checked as the import
// checks it, its entries stored as a template of a small library (also those the import refuses, as an
// earlier build stored them), the template loaded into the design (layers made from their entries, effects
// regenerated from their symbols, clips traced), every layer drawn onto a raster and an SVG canvas, and the
// thumbnail decoded at the size the load dialog shows it. Every number and text a layer's bag brings reaches
// the drawing this way. A custom mutator changes one entry, the picture or the opacity of a template file,
// so that inputs stay template files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "ScratchFolder.h"
#include "data/DataContext.h"
#include "data/SchemaScripts.h"
#include "data/TemplateFile.h"
#include "data/modDB.h"
#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

namespace {

constexpr int kCanvas = 64;
// The load dialog's thumbnail limit at the smallest scale.
constexpr int kThumbnailLimit = 112;
// Outlines are traced at a quarter of the program's resolution: the same arithmetic, less time per input.
constexpr int32_t kOutlineResolution = 256;

const char kTriangle[] = "<svg xmlns='http://www.w3.org/2000/svg' width='256' height='256'>"
                         "<path style='fill:rgb(0%,50.196078%,100%)' d='M 32 32 L 224 32 L 128 224 Z'/></svg>";
const char kRectangle[] = "<svg xmlns='http://www.w3.org/2000/svg' width='256' height='256'>"
                          "<rect x='16' y='16' width='224' height='224' style='fill:rgb(0%,0%,0%)'/></svg>";

pv::Bytes AsBytes(const char* text) { return pv::Bytes(text, text + std::strlen(text)); }

// The program around the data store and the layer model: one design, a library of two images, the shape
// library's rectangle that long shadows fall onto.
struct Program : pv::DataContext, pv::ModelHost {
    pv::cDesign design{[](pv::KeyedCollection&, const std::string&) {}};
    std::shared_ptr<pv::DrawingSurface> work = pv::DrawingSurface::NewImage(128, 128);
    pv::modPixelOps::SurfaceCache cache;
    std::shared_ptr<pv::cSVGItem> rectangle = std::make_shared<pv::cSVGItem>();

    pv::cDesign& Design() override { return design; }
    int PrimaryDisplayHeight() override { return 1080; }
    void SystemMessageBox(std::string_view) override {}
    std::shared_ptr<pv::SqliteConnection> MainConnection() override { return Cnn; }
    std::shared_ptr<pv::SqliteConnection> ResourcesConnection() override { return nullptr; }
    std::shared_ptr<pv::DrawingSurface> WorkSurface() override { return work; }
    pv::modPixelOps::SurfaceCache& SurfaceCache() override { return cache; }
    std::shared_ptr<pv::cSVGItem> ShapeLibraryItem(std::string_view name) override {
        return name == "Filled_Rectangle" ? rectangle : nullptr;
    }
    bool ShowIconBG() override { return false; }
    int32_t DefaultImageID() override { return 1; }
};

Program& Setup() {
    static Program* program = [] {
        auto* p = new Program;
        p->Cnn = pv::SqliteConnection::Create();
        pv::schema::CreateMainDatabase(*p->Cnn, pvfuzz::ScratchFolder("fuzz_template_render") + "/library.db");
        if (!p->Cnn->ExecuteSql("PRAGMA synchronous=OFF; "
                                "Insert Into Styles (ID, Name) Values (1, 'Bold'), (2, 'Design Elements');"
                                "Insert Into Themes (ID, Name) Values (1, 'Shapes');"))
            __builtin_trap();
        const char* insert = "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, ?, 1)";
        if (!p->Cnn->ExecuteSql(insert, {pv::Variant(1), pv::Variant("Triangle"), pv::Variant(AsBytes(kTriangle)),
                                         pv::Variant(1)}) ||
            !p->Cnn->ExecuteSql(insert, {pv::Variant(2), pv::Variant("Square"), pv::Variant(AsBytes(kRectangle)),
                                         pv::Variant(2)}))
            __builtin_trap();
        static_cast<pv::DataContext&>(*p).DefaultImageID = 1;
        p->rectangle->Init(pv::Variant(3), AsBytes(kRectangle), "Filled_Rectangle", nullptr, true, -1, 2, "");
        pv::SetDataContext(p);
        pv::SetModelHost(p);
        pv::SetErrorReport([](std::string_view, int32_t, std::string_view) {});
        return p;
    }();
    return *program;
}

// The items of a template file as an earlier build took them: by kind, without the checks of their values.
std::optional<pv::TemplateFile> AsStored(const pv::Bytes& bytes) {
    pv::KeyedCollection c(false);
    try {
        c.ContentBytes(bytes);
    } catch (const pv::VbError&) {
        return std::nullopt;
    }
    pv::TemplateFile t;
    bool image = false, description = false;
    for (int i = 0; i < c.Count(); ++i) {
        const std::string& key = c.KeyAt(i);
        const pv::Variant& v = c.ItemAt(i);
        const bool whole = v.Type() == pv::VarType::Integer || v.Type() == pv::VarType::Long;
        if (key == "Content" && v.IsString()) t.Contents.push_back(v.AsString());
        else if (key == "Image" && v.IsBytes()) t.Image = v.AsBytes(), image = true;
        else if (key == "Description" && v.IsString()) t.Description = v.AsString(), description = true;
        else if (key == "Opacity" && whole) t.Opacity = int32_t(std::clamp<int64_t>(v.ToLong(), INT32_MIN, INT32_MAX));
        else if (key == "UseOpacity" && whole) t.UseOpacity = v.ToLong() != 0;
    }
    if (!image || !description || t.Contents.empty()) return std::nullopt;
    return t;
}

void DrawAll(pv::cDesign& design, pv::DrawingContext& cc) {
    for (int32_t i = design.LayerCount() - 1; i >= 0; --i) {
        auto layer = design.LayerAt(i);
        if (!layer->Visible()) continue;
        try {
            layer->RenderTo(cc, kCanvas, kCanvas);
        } catch (const pv::VbError&) { // a layer that cannot be drawn is left out, as the canvas does
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (256 << 10)) return 0;
    Program& program = Setup();
    const pv::Bytes bytes(data, data + size);
    // What the import takes meets every bound the checks name.
    pv::templatevalues::Refusal refusal;
    if (const auto taken = pv::TemplateFile::FromBytes(bytes, &refusal)) {
        if (taken->Check()) std::abort();
    } else if (!refusal) {
        std::abort(); // a refusal always names its cause
    }
    const auto t = AsStored(bytes);
    if (!t) return 0;
    try {
        (void)pv::DrawingSurface::DecodePngReduced(t->Image, kThumbnailLimit);
    } catch (const pv::VbError&) { // the dialog leaves the square empty
    }
    pv::cDesign& design = program.design;
    design.OutlineResolution(kOutlineResolution);
    try {
        const int32_t id =
            pv::modDB::WriteTemplateContents("fuzz", t->Description, t->Image, t->Opacity, t->UseOpacity, t->Contents);
        if (id != 0) {
            if (pv::modDB::FillCurrentLayerList(id, true)) {
                auto raster = pv::DrawingSurface::NewImage(kCanvas, kCanvas);
                DrawAll(design, *raster->NewContext());
                auto svg = pv::DrawingSurface::NewSvg(kCanvas, kCanvas);
                DrawAll(design, *svg->NewContext());
                (void)svg->ContentBytes();
            }
            pv::modDB::DeleteLayerTemplate(id);
        }
    } catch (const pv::VbError&) { // a template the store refuses
    }
    design.ClearLayers();
    design.SelectedIcons().RemoveAll();
    design.BaseIcons().RemoveAll();
    design.OverlayIcons().RemoveAll();
    // Every input brings new drawings: the caches of drawn and parsed documents start empty again.
    program.cache.Clear();
    pv::SvgRenderer::ClearCache();
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Most mutations change one part of a valid template and write the file again; the rest change bytes.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::minstd_rand rng(seed);
    auto t = AsStored(pv::Bytes(data, data + size));
    if (!t || t->Contents.empty() || rng() % 8 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    auto mutateText = [&](std::string& text) {
        const size_t used = text.size();
        text.resize(used * 2 + 64);
        text.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(text.data()), used, text.size()));
    };
    const size_t parts = t->Contents.size();
    const size_t pick = rng() % (parts + 3);
    if (pick < parts) {
        mutateText(t->Contents[pick]);
    } else if (pick == parts) {
        // Another layer: a copy of one entry, so that effects find symbols and clips find sources.
        t->Contents.push_back(t->Contents[rng() % parts]);
    } else if (pick == parts + 1) {
        const size_t used = t->Image.size();
        t->Image.resize(used * 2 + 64);
        t->Image.resize(LLVMFuzzerMutate(t->Image.data(), used, t->Image.size()));
    } else {
        t->Opacity = int32_t(rng());
        t->UseOpacity = !t->UseOpacity;
    }
    const pv::Bytes out = t->ToBytes();
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}
