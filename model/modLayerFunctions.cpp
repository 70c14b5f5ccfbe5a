#include "model/modLayerFunctions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "model/modParser.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"

namespace pv::modFunctions {

namespace {

std::string EffectKeyBy(std::string_view key, bool background) {
    auto& host = Host();
    for (const auto& k : host.DesignLayerKeys()) {
        auto layer = host.DesignLayer(k);
        if (layer && (background ? layer->EffBGKey() : layer->EffSymbolKey()) == key) return k;
    }
    return {};
}

bool IsNumericText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    double d;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc() && end == s.data() + s.size();
}

// Translation and scale that put a layer's 256-unit square where it is drawn on the canvas; the
// pending move is read from the layer itself (a clone does not carry it).
void PlaceLayer(DrawingContext& cc, const cSVGItem& original, cSVGItem& clone, double width, double height) {
    double dx, dy, d1, d2;
    clone.CalcOffSet(int32_t(std::nearbyint(width)), int32_t(std::nearbyint(height)), dx, dy, d1, d2);
    cc.Translate(width * clone.OffSetx() / 100 + (width - dx) / 2 + width * original.MoveX / 100,
                 height * clone.OffSetY() / 100 + (height - dy) / 2 + height * original.MoveY / 100);
    const double z = clone.ZoomPercent() / 100;
    cc.Scale(z * width / 256, z * height / 256);
}

} // namespace

std::string EffectKeyBySymbolKey(std::string_view key) { return EffectKeyBy(key, false); }
std::string EffectKeyByBGKey(std::string_view key) { return EffectKeyBy(key, true); }

void EffectReplaceSymbolKey(std::string_view key, std::string_view newKey) {
    const std::string e = EffectKeyBySymbolKey(key);
    if (e.empty()) return;
    if (auto layer = Host().DesignLayer(e)) layer->EffSymbolKey(std::string(newKey));
}

void DeleteEffectItems(std::string_view key, bool clearBackground) {
    const std::string e = EffectKeyBySymbolKey(key);
    if (!e.empty()) Host().RemoveDesignLayer(e);
    if (!clearBackground) return;
    const std::string b = EffectKeyByBGKey(key);
    if (b.empty()) return;
    if (auto layer = Host().DesignLayer(b)) {
        layer->EffBGKey("");
        layer->SettingsRefresh();
    }
}

bool LineAllowed(std::string_view style, std::string_view theme, std::string_view textContent) {
    if (style == "Pellavine" && theme == "Shapes") return true;
    if (style == "Slimline" || style == "Shapes" || style == "Flat") return true;
    return !textContent.empty();
}

bool CheckContent(std::string_view settings, bool isBaseEntry, std::string& imageIDs) {
    try {
        cSVGItem scratch;
        std::shared_ptr<cColorItem> none;
        scratch.Init(Variant(), {}, "", none, false, -1, 2, settings);
        auto cnn = Host().MainConnection();
        if (!cnn) Raise(91, "No database connection");
        auto exists = [&](std::string_view id) {
            auto rs = cnn->Query("Select ID From Images Where ID = ?", {Variant(std::string(id))});
            return rs->RecordCount() == 1;
        };
        const std::string fallback = std::to_string(Host().DefaultImageID());
        if (isBaseEntry || scratch.UseAsOverlay()) {
            std::vector<std::string> pieces;
            if (!imageIDs.empty()) {
                size_t start = 0;
                for (;;) {
                    size_t comma = imageIDs.find(',', start);
                    pieces.push_back(imageIDs.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            }
            std::string kept;
            size_t keptCount = 0;
            for (const auto& p : pieces)
                if (exists(p)) {
                    if (keptCount++) kept.push_back(',');
                    kept += p;
                }
            if (keptCount == 0) imageIDs = fallback;
            else if (keptCount < pieces.size()) imageIDs = kept;
        } else if (IsNumericText(imageIDs)) {
            if (!exists(imageIDs)) imageIDs = fallback;
        }
        return true;
    } catch (const VbError& e) {
        if (HasModelHost()) Host().ShowError("cwImportTemplate:CheckContent", e.Number(), e.Description());
    } catch (const std::exception& e) {
        if (HasModelHost()) Host().ShowError("cwImportTemplate:CheckContent", 5, e.what());
    }
    return false;
}

std::shared_ptr<DrawingSurface> CreateScaledSurface(DrawingSurface& source, int32_t width, int32_t height,
                                                    int32_t& border, int32_t blur) {
    const double b = blur == 0 ? 1 : blur;
    const double w = source.Width(), h = source.Height();
    const double r = b / 256 * w;
    int m = 0;
    auto blurred = source.NewBlurredCopy(r, m);
    border = m;
    // Never narrower than the blurred copy, whose right and bottom rims would be cut off.
    auto surface = CairoEngine::Instance().NewSurface(
        std::max(int(std::nearbyint(r + width)), blurred->Width()),
        std::max(int(std::nearbyint(b / 256 * h + height)), blurred->Height()), 0);
    auto cc = surface->NewContext();
    cc->DrawSurface(*blurred, 0, 0, 0, 0, 1, 1.0);
    return surface;
}

bool ApplyLayerTransform(DrawingContext& cc, std::string_view layerKey, double width, double height) {
    auto layer = Host().DesignLayer(layerKey);
    if (!layer) return false;
    auto clone = layer->Clone();
    if (clone->Pos() != 0) {
        double a, b, c, d;
        clone->CalcOffSet(0, 0, a, b, c, d);
    }
    cc.Save();
    try {
        PlaceLayer(cc, *layer, *clone, width, height);
    } catch (...) {
        cc.Restore();
        throw;
    }
    return true;
}

bool ClipToLayerPath(DrawingContext& cc, std::string_view layerKey, double width, double height) {
    auto layer = Host().DesignLayer(layerKey);
    if (!layer) return false;
    auto clone = layer->Clone();
    double dx, dy, d1, d2;
    clone->CalcOffSet(int32_t(std::nearbyint(width)), int32_t(std::nearbyint(height)), dx, dy, d1, d2);
    auto outlines = modParser::GetCairoPathsFromSVG(clone->XML());
    if (outlines.empty()) return false;
    cc.Save();
    cc.SetFillRule(0);
    const double z = clone->ZoomPercent() / 100;
    cc.Translate(width * clone->OffSetx() / 100 + (width - dx) / 2 + width * layer->MoveX / 100,
                 height * clone->OffSetY() / 100 + (height - dy) / 2 + height * layer->MoveY / 100);
    cc.Scale(z * width / 256, z * height / 256);
    for (const auto& p : outlines)
        if (p) cc.AppendPath(*p);
    auto copy = cc.CopyPath(false, 0.1);
    cc.ClearPath();
    if (copy) cc.AppendPath(*copy);
    cc.Restore();
    return true;
}

std::shared_ptr<PathData> CreateShapePath(int32_t form, double x, double y, double width, double height,
                                          double radius) {
    auto scratch = DrawingSurface::NewImage(1, 1);
    auto cc = scratch->NewContext();
    switch (form) {
    case 0:
    case 1: cc->Ellipse(x + width / 2, y + height / 2, width, height); break;
    case 2:
    case 3: cc->RoundedRectangle(x, y, width, height, radius, 15); break;
    default: break;
    }
    auto path = cc->CopyPath(true, 0.5);
    return path ? path : std::make_shared<PathData>();
}

} // namespace pv::modFunctions
