#include "model/modPixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "model/LayerCodes.h"
#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/OrderedWork.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/gfx/PathData.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv::modPixelOps {

namespace {

int RoundInt(double v) { return int(std::nearbyint(v)); }

void ClearSurface(DrawingContext& cc) {
    cc.SetOperator(0);
    cc.Paint(1.0);
    cc.SetOperator(2);
}

// The alpha of a premultiplied ARGB32 pixel, or of an alpha-only surface's byte.
uint32_t AlphaOf(uint32_t pixel) { return pixel >> 24; }
uint32_t AlphaOf(uint8_t alpha) { return alpha; }

// Clears the surface by writing its pixels: Cairo then does not know it clear, and a picture drawn next
// composites with "over" rather than with "source", which costs a quarter more and gives the same pixels.
void EraseSurface(DrawingSurface& surface) {
    const bool alpha = surface.IsAlphaImage();
    PixelView2D<uint32_t> px;
    if (!alpha && !surface.BindPixels2D(px)) {
        ClearSurface(*surface.NewContext());
        return;
    }
    uint8_t* data = alpha ? surface.DataPointer() : reinterpret_cast<uint8_t*>(px.data);
    const size_t rowBytes = size_t(surface.Width()) * (alpha ? 1 : 4);
    for (int y = 0; y < surface.Height(); ++y) std::memset(data + std::ptrdiff_t(y) * surface.Stride(), 0, rowBytes);
    if (alpha) surface.MarkDirty();
    else surface.ReleasePixels2D(px);
}

// The 256 x 256 measuring surface of the calling thread, and whether it is clear: each measurement
// leaves it clear. Only the alpha of the drawing decides the margins; Cairo draws into an ARGB32 image
// faster than into an alpha-only one and gives the same alpha.
struct Coverage {
    std::shared_ptr<DrawingSurface> surface = DrawingSurface::NewImage(256, 256);
    bool clear = true;
};
Coverage& Coverage256() {
    thread_local Coverage coverage;
    return coverage;
}

struct Margins {
    double left = 0, top = 0, right = 0, bottom = 0, zoom = 0;
};

void MeasureDrawing(DrawingSurface& surface, SvgRenderer* document, bool erase, double& left, double& top,
                    double& right, double& bottom, double& zoom, double angle);

Margins Measure256(SvgRenderer& document, DrawingSurface* work) {
    Margins m;
    if (work) {
        MeasureDrawing(*work, &document, true, m.left, m.top, m.right, m.bottom, m.zoom, 0);
        return m;
    }
    Coverage& coverage = Coverage256();
    const bool erase = !coverage.clear;
    // A drawing that fails half-way leaves pixels behind.
    coverage.clear = false;
    MeasureDrawing(*coverage.surface, &document, erase, m.left, m.top, m.right, m.bottom, m.zoom, 0);
    coverage.clear = true;
    return m;
}

// The drawn box of the raster: the first and last drawn column and row (minY < 0 when nothing is drawn).
// Each pass narrows its column range to the best column found so far. A range is first tested as a
// whole: the alpha of all its pixels or-ed together is 0 only when none is drawn. With `clear` the
// drawn box is cleared afterwards: every pixel outside it has alpha 0, and premultiplied, is 0.
template <class P>
void DrawnBox(const PixelView2D<P>& px, bool clear, int& minX, int& minY, int& maxX, int& maxY) {
    const int W = px.width, H = px.height;
    auto anyDrawn = [](const P* p, int n) {
        // Eight bytes at a time: the alphas (or alpha bytes) of all pixels or-ed together.
        constexpr uint64_t alphas = sizeof(P) == 4 ? 0xFF000000FF000000ull : ~0ull;
        constexpr int perWord = int(8 / sizeof(P));
        uint64_t all = 0;
        int i = 0;
        for (; i + perWord <= n; i += perWord) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            all |= word;
        }
        P rest = 0;
        for (; i < n; ++i) rest |= p[i];
        return (all & alphas) != 0 || AlphaOf(rest) != 0;
    };
    minX = W, minY = -1, maxX = -1, maxY = -1;
    for (int y = 0; y < H; ++y) {
        const P* row = px.Row(y);
        const int end = minY < 0 ? W : minX;
        if (!anyDrawn(row, end)) continue;
        for (int x = 0; x < end; ++x)
            if (AlphaOf(row[x])) {
                if (minY < 0) minY = y;
                minX = x;
                break;
            }
    }
    if (minY >= 0) {
        for (int y = H - 1; y >= 0; --y) {
            const P* row = px.Row(y);
            const int stop = maxY < 0 ? 0 : maxX + 1;
            if (stop >= W || !anyDrawn(row + stop, W - stop)) continue;
            for (int x = W - 1; x >= stop; --x)
                if (AlphaOf(row[x])) {
                    if (maxY < 0) maxY = y;
                    maxX = x;
                    break;
                }
        }
    }
    if (clear)
        for (int y = std::max(minY, 0); y <= maxY; ++y)
            std::memset(px.Row(y) + minX, 0, size_t(maxX - minX + 1) * sizeof(P));
}

// The drawing re-recorded into a new width x height SVG document; with margins, its visible box centred
// and scaled to fill the document.
Bytes Rerecord(SvgRenderer& renderer, int32_t width, int32_t height, const Margins* fit) {
    auto surface = CairoEngine::Instance().NewSurface(width, height, 1);
    {
        auto cc = surface->NewContext();
        if (fit) {
            cc->Translate(width / 2.0, height / 2.0);
            cc->Scale(fit->zoom, fit->zoom);
            cc->Translate(-width / 2.0 - fit->left + (fit->left + fit->right) / 2,
                          -height / 2.0 - fit->top + (fit->top + fit->bottom) / 2);
        }
        renderer.RenderSvg(*cc, 0, 0, width, height, 0);
    }
    return surface->ContentBytes();
}

Bytes ResizeSVGUntrapped(const Bytes& svg, int32_t width, int32_t height, bool fit, bool designElement,
                         DrawingSurface* work) {
    SvgRenderer document;
    document.ParseSvg(svg);
    if (!fit && !designElement) return Rerecord(document, width, height, nullptr);
    const Margins m = Measure256(document, work);
    return Rerecord(document, width, height, &m);
}

} // namespace

// --- margins and resizing ---

void GetInnerDimensions(DrawingSurface& surface, const Bytes& svg, double& left, double& top, double& right,
                        double& bottom, double& zoom, double angle, bool measureOnly) {
    if (measureOnly) {
        MeasureDrawing(surface, nullptr, false, left, top, right, bottom, zoom, angle);
        return;
    }
    SvgRenderer document;
    document.ParseSvg(svg);
    MeasureDrawing(surface, &document, true, left, top, right, bottom, zoom, angle);
}

void DrawingMargins(DrawingSurface* surface, const Bytes& svg, int32_t W, int32_t H, double angle, double& left,
                    double& top, double& right, double& bottom) {
    SvgRenderer document;
    document.ParseSvg(svg);
    SvgRenderer::Margins m;
    if (!document.KeptMargins(W, H, angle, m)) {
        std::shared_ptr<DrawingSurface> own;
        if (!surface) {
            own = CairoEngine::Instance().NewSurface(W, H, 0);
            surface = own.get();
        }
        double zoom = 1;
        MeasureDrawing(*surface, &document, true, m.left, m.top, m.right, m.bottom, zoom, angle);
        document.KeepMargins(W, H, angle, m);
    }
    left = m.left, top = m.top, right = m.right, bottom = m.bottom;
}

namespace {

// GetInnerDimensions of the parsed document on a surface known to be clear unless `erase`; without a
// document, of what the surface holds.
void MeasureDrawing(DrawingSurface& surface, SvgRenderer* document, bool erase, double& left, double& top,
                    double& right, double& bottom, double& zoom, double angle) {
    if (zoom == 0) zoom = 1;
    const int W = surface.Width(), H = surface.Height();
    const bool measureOnly = !document;
    if (document) {
        if (erase) EraseSurface(surface);
        document->RenderSvg(*surface.NewContext(), 0, 0, W, H, angle);
    }
    int minX, minY, maxX, maxY;
    if (surface.IsAlphaImage()) {
        const PixelView2D<uint8_t> px{surface.DataPointer(), W, H, surface.Stride()};
        if (!px.data) Raise(vberr::InvalidCall, "The surface has no pixels");
        DrawnBox(px, !measureOnly, minX, minY, maxX, maxY);
        surface.MarkDirty();
    } else {
        PixelView2D<uint32_t> px;
        if (!surface.BindPixels2D(px)) Raise(vberr::InvalidCall, "The surface has no pixels");
        DrawnBox(px, !measureOnly, minX, minY, maxX, maxY);
        surface.ReleasePixels2D(px);
    }
    if (minY < 0) {
        // Nothing drawn: no margins, and the zoom stays as it came.
        left = top = right = bottom = 0;
    } else {
        left = minX;
        top = minY;
        right = W - maxX - 1;
        bottom = H - maxY - 1;
        if (top + bottom > left + right) {
            if (left + right < W) zoom = W / (W - left - right);
        } else {
            if (top + bottom < H) zoom = H / (H - top - bottom);
        }
    }
}

} // namespace

Bytes ResizeSVG(const Bytes& svg, int32_t width, int32_t height, bool fit, bool designElement, DrawingSurface* work) {
    Bytes result;
    Trap("modPixelOps:ResizeSVG",
         [&] { result = ResizeSVGUntrapped(svg, width, height, fit, designElement, work); });
    return result;
}

ImportedSvg NormaliseImportedSvg(const Bytes& fileBytes, bool fit, bool designElement, DrawingSurface* work,
                                 const std::function<void()>& betweenSteps) {
    const auto step = [&] {
        if (betweenSteps) betweenSteps();
    };
    ImportedSvg out;
    // The file is parsed once for its drawings and not kept in the cache: an import would fill it with
    // documents not drawn again.
    SvgRenderer file;
    file.ParseSvgUncached(fileBytes);
    step();
    if (!fit && !designElement) {
        out.svg = Rerecord(file, 256, 256, nullptr);
        step();
        return out;
    }
    // One measurement serves the fitting and the row's zoom and offsets.
    const Margins m = Measure256(file, work);
    step();
    out.svg = Rerecord(file, 256, 256, &m);
    step();
    if (!fit) {
        out.zoom = 100 / m.zoom;
        out.offsetX = (m.left - m.right) / 2 * 100 / 256;
        out.offsetY = (m.top - m.bottom) / 2 * 100 / 256;
    }
    return out;
}

// --- contour tracer ---

std::optional<cPoint> GetNextPoint(const cPoint& point, const PixelView2D<uint32_t>& pixels, int32_t& direction) {
    // Neighbour offsets per direction: the first one turns left.
    static constexpr int kTests[4][3][2] = {
        {{-1, 1}, {-1, 0}, {-1, -1}}, // west
        {{-1, -1}, {0, -1}, {1, -1}}, // north
        {{1, -1}, {1, 0}, {1, 1}},    // east
        {{1, 1}, {0, 1}, {-1, 1}},    // south
    };
    auto drawn = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < pixels.width && y < pixels.height && pixels.Row(y)[x] != 0;
    };
    int d = ((direction % 4) + 4) % 4;
    for (int attempt = 0; attempt < 4; ++attempt) {
        for (int t = 0; t < 3; ++t) {
            const int nx = point.X + kTests[d][t][0], ny = point.Y + kTests[d][t][1];
            if (drawn(nx, ny)) {
                if (t == 0) d = (d + 3) % 4;
                direction = d;
                return cPoint{nx, ny};
            }
        }
        d = (d + 1) % 4;
    }
    direction = d;
    return std::nullopt;
}

std::shared_ptr<PathData> PathFromIcon(DrawingContext& cc) {
    std::shared_ptr<PathData> result;
    auto surface = cc.Surface();
    PixelView2D<uint32_t> px;
    bool bound = false;
    const bool ok = Trap("modPixelOps:PathFromIcon", [&] {
        cc.SetAntialias(1);
        if (!surface || !(bound = surface->BindPixels2D(px))) return;
        cc.ResetMatrix();
        auto keyOf = [](int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); };
        std::unordered_set<uint64_t> visited;
        size_t collected = 0;
        std::vector<PathData::Segment> outline;
        constexpr int kMaxSteps = 100000;
        int steps = 0, startRow = 0;
        for (;;) {
            // Start scan: the first drawn, unmarked, unvisited pixel from the start row on.
            std::optional<cPoint> first;
            for (int y = startRow; y < px.height && !first; ++y) {
                const uint32_t* row = px.Row(y);
                for (int x = 0; x < px.width; ++x) {
                    const uint32_t v = row[x];
                    if (v != 0 && v != MarkerPixel && !visited.count(keyOf(x, y))) {
                        first = cPoint{x, y};
                        break;
                    }
                }
            }
            if (!first) break;
            std::vector<cPoint> region{*first};
            visited.insert(keyOf(first->X, first->Y));
            ++collected;
            startRow = first->Y;
            int32_t direction = 2;
            cPoint cur = *first;
            while (steps < kMaxSteps) {
                ++steps;
                auto next = GetNextPoint(cur, px, direction);
                if (!next || *next == *first) break;
                cur = *next;
                if (visited.insert(keyOf(cur.X, cur.Y)).second) {
                    region.push_back(cur);
                    ++collected;
                }
            }
            if (region.size() > 1) {
                outline.push_back({PathData::MoveTo, {{double(region[0].X), double(region[0].Y)}}});
                for (size_t i = 1; i < region.size(); ++i)
                    outline.push_back({PathData::LineTo, {{double(region[i].X), double(region[i].Y)}}});
                outline.push_back({PathData::ClosePath, {}});
                // Paint the traced regions over, holes included, so the start scan skips them.
                PathData all(outline);
                cc.ClearPath();
                cc.SetSourceColour(MarkerColour, 1.0);
                cc.AppendPath(all);
                cc.Fill(true);
                cc.SetLineWidth(3);
                cc.Stroke();
                surface->Flush();
            }
            if (steps >= kMaxSteps) break;
        }
        if (collected > 1 && !outline.empty()) result = std::make_shared<PathData>(std::move(outline));
    });
    if (bound) surface->ReleasePixels2D(px);
    return ok ? result : nullptr;
}

std::shared_ptr<PathData> GetPathFromIcon(const cSVGItem& layer) {
    cDesign& design = Host().Design();
    int32_t R = design.OutlineResolution();
    if (R == 0) {
        R = 1024;
        design.OutlineResolution(R);
    }
    // An offset of 0 or less grows nothing: the traced outline is the result at once (Cairo hangs
    // stroking a width-0 line along a traced outline).
    const double offset = std::max(0.0, double(layer.ClipIOffset()));
    const int G = RoundInt((offset + 40) / 256.0 * R);
    auto surface = CairoEngine::Instance().NewSurface(R + 2 * G, R + 2 * G, 0);
    std::shared_ptr<PathData> P1;
    {
        auto cc = surface->NewContext();
        SvgRenderer renderer;
        renderer.ParseSvg(layer.SvgBytesRef());
        renderer.RenderSvg(*cc, G, G, R, R, layer.Angle());
        P1 = PathFromIcon(*cc);
    }
    if (!P1) return nullptr;
    std::shared_ptr<PathData> P2 = P1;
    if (offset > 0) {
        auto cc = surface->NewContext();
        cc->SetSourceColour(16711680, 1.0);
        cc->AppendPath(*P1);
        cc->Fill(true);
        cc->SetLineWidth(offset / 256.0 * R);
        cc->Stroke();
        P2 = PathFromIcon(*cc);
    }
    if (!P2) return nullptr;
    // Traced pixels to the layer's 256-unit square.
    const double k = 256.0 / R;
    std::vector<PathData::Segment> segs = P2->Segments();
    for (auto& s : segs)
        for (auto& p : s.pts) {
            p.x = (p.x - G) * k;
            p.y = (p.y - G) * k;
        }
    return std::make_shared<PathData>(std::move(segs));
}

// --- long shadow ---

namespace {

// A long shadow's tracing surface holds nothing (0), the background, or the symbol: any other pixel.
constexpr int32_t SymbolTraceColour = 0; // black, far from the background's grey
bool IsSymbolPixel(uint32_t v) { return v != 0 && v != ShadowBackgroundPixel; }

// Most of the surface's pixels are nothing or background, and every row is searched. The pixels are tested
// a block at a time without a branch for each, which the compiler does several at once; the block that
// holds what is sought is searched pixel by pixel.
constexpr int ScanBlock = 16;

// The first symbol pixel of the row, or -1.
int FirstSymbolPixel(const uint32_t* row, int width) {
    int x = 0;
    for (; x + ScanBlock <= width; x += ScanBlock) {
        unsigned any = 0;
        for (int i = 0; i < ScanBlock; ++i) any |= unsigned(row[x + i] != 0) & unsigned(row[x + i] != ShadowBackgroundPixel);
        if (any) break;
    }
    for (; x < width; ++x)
        if (IsSymbolPixel(row[x])) return x;
    return -1;
}

// The last pixel of the row that is not nothing, or -1.
int LastDrawnPixel(const uint32_t* row, int width) {
    int x = width;
    for (; x >= ScanBlock; x -= ScanBlock) {
        unsigned any = 0;
        for (int i = 1; i <= ScanBlock; ++i) any |= row[x - i];
        if (any) break;
    }
    while (--x >= 0)
        if (row[x] != 0) return x;
    return -1;
}

// What decides a long shadow's outline: the shapes of symbol and background (not their colours) and where
// each lies, the angle, the canvas and the work surface that placement is measured on.
struct ShadowInputs {
    struct Place {
        uint64_t shape = 0;
        double zoom = 0, x = 0, y = 0;
        int32_t pos = 0, angle = 0;
        bool operator==(const Place&) const = default;
    };
    Place symbol, background;
    double angle = 0, width = 0, height = 0;
    int32_t workW = 0, workH = 0;
    bool operator==(const ShadowInputs&) const = default;
};

ShadowInputs::Place PlaceOf(const cSVGItem& layer) {
    return {layer.ShapeRevision(), layer.ZoomPercent(), layer.OffSetx(), layer.OffSetY(), layer.Pos(), layer.Angle()};
}

// The outlines traced last: a colour change of the symbol, which makes its effect layers anew on every move
// of a colour drag, finds its shadow's outline here. Several long shadows may be in a design.
constexpr size_t MaxTracedShadows = 8;
struct TracedShadow {
    ShadowInputs inputs;
    std::shared_ptr<const PathData> path; // nullptr: no shadow
};
std::mutex tracedMutex;
std::deque<TracedShadow> traced;

std::shared_ptr<PathData> CopyOf(const std::shared_ptr<const PathData>& path) {
    return path ? std::make_shared<PathData>(*path) : nullptr;
}

} // namespace

std::shared_ptr<PathData> GetShadowPathFromShape(std::string_view symbolKey, std::string_view backgroundKey,
                                                 double angle, double width, double height,
                                                 uint64_t symbolUid, uint64_t backgroundUid) {
    std::shared_ptr<cSVGItem> background = Host().Design().LinkedLayer(backgroundKey, backgroundUid);
    if (!background) background = Host().ShapeLibraryItem("Filled_Rectangle");
    if (!background) return nullptr;
    auto sym = Host().Design().LinkedLayer(symbolKey, symbolUid);
    if (!sym) Raise(vberr::InvalidCall, "No layer under the key " + std::string(symbolKey));
    ShadowInputs inputs{PlaceOf(*sym), PlaceOf(*background), angle, width, height};
    if (auto work = Host().WorkSurface()) inputs.workW = work->Width(), inputs.workH = work->Height();
    const bool known = inputs.symbol.shape != 0 && inputs.background.shape != 0;
    if (known) {
        std::lock_guard lock(tracedMutex);
        auto hit = std::find_if(traced.begin(), traced.end(), [&](const TracedShadow& t) { return t.inputs == inputs; });
        if (hit != traced.end()) return CopyOf(hit->path);
    }
    auto remember = [&](std::shared_ptr<PathData> path) {
        if (!known) return path;
        std::lock_guard lock(tracedMutex);
        traced.push_back({inputs, CopyOf(path)});
        if (traced.size() > MaxTracedShadows) traced.pop_front();
        return path;
    };
    auto bg = background->Clone();
    auto symbol = sym->Clone();

    const int SW = RoundInt(1.5 * width), SH = RoundInt(1.5 * height);
    auto surface = CairoEngine::Instance().NewSurface(SW, SH, 0);
    auto cc = surface->NewContext();
    cc->SetAntialias(1);
    // Turned about the surface's centre, the whole canvas lies on the surface at every angle (its
    // diagonal is below 1.5 sides): a symbol in a corner keeps its shadow.
    cc->Translate(SW / 2.0, SH / 2.0);
    cc->RotateDegrees(90 - angle);
    cc->Translate(-width / 2, -height / 2);

    struct Place {
        double x, y, dx, dy;
    };
    auto place = [&](cSVGItem& layer) {
        double dx, dy, d1, d2;
        layer.CalcOffSet(int32_t(RoundInt(width)), int32_t(RoundInt(height)), dx, dy, d1, d2);
        return Place{layer.OffSetx() / 100 * width + (width - dx) / 2, layer.OffSetY() / 100 * height + (height - dy) / 2,
                     dx, dy};
    };
    auto draw = [&](cSVGItem& layer, const Place& at) {
        SvgRenderer renderer;
        renderer.ParseSvg(layer.SvgBytesRef());
        renderer.RenderSvg(*cc, at.x, at.y, at.dx, at.dy, layer.Angle());
    };
    // Recolouring needs the colours in the SVG surface's own notation.
    auto singleColour = [](cSVGItem& layer, int32_t colour) {
        layer.XML(layer.XML());
        layer.Filter(FilterMode::SingleColour);
        cColorItem item;
        item.Color(colour);
        layer.ColorItem(item);
    };
    singleColour(*bg, ShadowBackgroundColour);
    draw(*bg, place(*bg));
    // The symbol in one colour: the edges its drawing blends into the background, and so the outline, are
    // the same in every colour it takes (one in the background's grey would cast no shadow at all).
    const Place symbolAt = place(*symbol);
    singleColour(*symbol, SymbolTraceColour);
    cc->SetAntialias(0);
    draw(*symbol, symbolAt);

    const TransformMatrix M = cc->Matrix();
    PixelView2D<uint32_t> px;
    if (surface->BindPixels2D(px)) {
        cc->ResetMatrix();
        cc->ClearPath();
        const int H = px.height, W = px.width;
        int lastRow = -1;
        for (;;) {
            int first = -1, last = -1;
            for (int y = lastRow + 1; y < H; ++y) {
                const int col = FirstSymbolPixel(px.Row(y), W);
                if (col < 0) {
                    if (first >= 0) break;
                    continue;
                }
                if (first < 0) {
                    first = y;
                    cc->MoveTo(col + 1, y);
                } else {
                    cc->LineTo(col + 1, y);
                }
                last = y;
            }
            if (first < 0) break;
            lastRow = last;
            for (int y = last; y >= first; --y) {
                const uint32_t* row = px.Row(y);
                const int x = LastDrawnPixel(row, W);
                if (x >= 0 && row[x] == ShadowBackgroundPixel) cc->LineTo(x + 1, y);
            }
            cc->ClosePath();
        }
        surface->ReleasePixels2D(px);
    }
    cc->ClosePath();
    cc->SetMatrix(M);
    auto path = cc->CopyPath(false, 0.1);
    cc->ClearPath();
    if (!path || path->Empty()) return remember(nullptr);
    return remember(path);
}

// --- thumbnail cache ---

std::shared_ptr<DrawingSurface> SurfaceCache::Item(const std::string& key) const {
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second;
}

void SurfaceCache::Add(const std::string& key, std::shared_ptr<DrawingSurface> surface) {
    if (items_.count(key)) {
        for (auto it = order_.begin(); it != order_.end(); ++it)
            if (*it == key) {
                order_.erase(it);
                break;
            }
    }
    order_.push_back(key);
    items_[key] = std::move(surface);
}

void SurfaceCache::RemoveAt(int32_t index) {
    if (index < 0 || index >= Count()) Raise(vberr::Subscript);
    Forget(order_[size_t(index)]);
    items_.erase(order_[size_t(index)]);
    order_.erase(order_.begin() + index);
}

void SurfaceCache::Clear() {
    order_.clear();
    items_.clear();
    holds_.clear();
    heldBy_.clear();
}

void SurfaceCache::Forget(const std::string& key) {
    auto held = heldBy_.find(key);
    if (held == heldBy_.end()) return;
    for (const Holder& holder : held->second) holds_.erase(holder);
    heldBy_.erase(held);
}

size_t SurfaceCache::HolderHash::operator()(const Holder& h) const {
    return std::hash<uint64_t>{}(h.layer * 0x9E3779B97F4A7C15ull ^ (uint64_t(uint32_t(h.size)) << 1 | h.greyed));
}

void SurfaceCache::Hold(const Holder& holder, const std::string& key) {
    auto was = holds_.find(holder);
    if (was != holds_.end() && was->second == key) return;
    if (was == holds_.end() && key.empty()) return;
    if (was != holds_.end()) {
        const std::string before = std::move(was->second);
        holds_.erase(was);
        auto held = heldBy_.find(before);
        if (held != heldBy_.end()) {
            std::erase(held->second, holder);
            if (held->second.empty()) {
                heldBy_.erase(held);
                if (items_.erase(before))
                    order_.erase(std::find(order_.begin(), order_.end(), before));
            }
        }
    }
    if (key.empty() || !items_.count(key)) return;
    holds_.emplace(holder, key);
    heldBy_[key].push_back(holder);
}

const std::string& SurfaceCache::KeyAt(int32_t index) const {
    if (index < 0 || index >= Count()) Raise(vberr::Subscript);
    return order_[size_t(index)];
}

std::string CacheKey(const cSVGItem& layer, int32_t size, bool greyed) {
    std::string key = layer.BytesHash() + layer.FriendlyName() + "_" + std::to_string(size);
    if (greyed) key += "#g";
    if (layer.Angle() != 0) key += "@" + std::to_string(layer.Angle());
    return key;
}

bool FirstFailure(const std::string& bytesHash) {
    static std::mutex mu;
    static std::unordered_set<std::string> failed;
    std::lock_guard lock(mu);
    return failed.insert(bytesHash).second;
}

namespace {

bool Greyed(const cSVGItem& layer, bool grey) {
    if (!grey) return false;
    const std::string style = layer.Style();
    return (style == "Slimline" || style == "Strokes" || style == "Shapes") && !(HasModelHost() && Host().ShowIconBG());
}

} // namespace

std::shared_ptr<DrawingSurface> CachedSurface(const cSVGItem& layer, const SurfaceCache& cache, int32_t size,
                                              bool grey) {
    return cache.Item(CacheKey(layer, size, Greyed(layer, grey)));
}

namespace {

void MakeGrey(cSVGItem& layer) {
    layer.Filter(FilterMode::SingleColour);
    cColorItem light;
    light.Color(13421772);
    layer.ColorItem(light);
}

// A thumbnail's drawing into the box. No drawing (an effect layer with nothing to show) leaves the box
// empty; one that cannot be drawn is reported once (by its bytes' hash), and from then on stays empty.
void DrawThumbnailSvg(DrawingContext& cc, const Bytes& svg, const std::string& bytesHash, double x, double y,
                      double side, double angle) {
    if (svg.empty()) return;
    try {
        SvgRenderer renderer;
        renderer.ParseSvg(svg);
        renderer.RenderSvg(cc, x, y, side, side, angle);
    } catch (const VbError&) {
        if (FirstFailure(bytesHash)) throw;
    }
}

// The raster of a thumbnail: the SVG rendered into a new size x size image over the background image.
std::shared_ptr<DrawingSurface> RenderThumbnail(const Bytes& svg, const std::string& bytesHash, int32_t size,
                                                std::string_view backgroundKey, int32_t margin, double angle) {
    auto surface = CairoEngine::Instance().NewSurface(size, size, 0);
    {
        auto cc = surface->NewContext();
        if (!backgroundKey.empty()) cc->DrawSurface(backgroundKey, 0, 0, size, size, 1, 1.0);
        else margin = 0;
        DrawThumbnailSvg(*cc, svg, bytesHash, margin, margin, size - 2.0 * margin, angle);
    }
    return surface;
}

// The background image and the inset a raster is drawn with: a setting may switch them for the same layer.
std::string GroundKey(std::string_view backgroundKey, int32_t margin) {
    if (backgroundKey.empty()) return {};
    return "|" + std::string(backgroundKey) + "+" + std::to_string(margin);
}

// A turned layer holds its raster (by its identity, which its clones keep): the raster of its former angle
// or drawing goes. An upright one holds none.
void HoldRaster(SurfaceCache& cache, const cSVGItem& layer, int32_t size, bool greyed, const std::string& key) {
    cache.Hold({layer.LayerUid(), size, greyed}, layer.Angle() != 0 ? key : std::string());
}

} // namespace

std::shared_ptr<DrawingSurface> GetCachedSurface(cSVGItem& layer, SurfaceCache& cache, int32_t size,
                                                 int32_t maxEntries, std::string_view backgroundKey, int32_t margin,
                                                 bool grey) {
    const bool greyed = Greyed(layer, grey);
    const std::string key = CacheKey(layer, size, greyed) + GroundKey(backgroundKey, margin);
    if (cache.Count() > maxEntries) cache.RemoveAt(0);
    auto surface = cache.Item(key);
    if (!surface) {
        if (greyed) MakeGrey(layer);
        surface = RenderThumbnail(layer.SvgBytesRef(), layer.BytesHash(), size, backgroundKey, margin, layer.Angle());
        // Thumbnails are drawn again and again at the size the lists show them.
        surface->KeepScaledCopies();
        cache.Add(key, surface);
    }
    HoldRaster(cache, layer, size, greyed, key);
    return surface;
}

namespace {

// What decides a gradient's colours, as text.
std::string GradientKey(const cSVGItem& layer) {
    std::string key = "#grad" + std::to_string(layer.GradRadial()) + "," + std::to_string(layer.GradAngleDeg()) +
                      "," + std::to_string(layer.GradPointCX()) + "," + std::to_string(layer.GradPointCY()) + "," +
                      std::to_string(layer.GradInvert());
    if (auto stops = layer.ExistingGradStops()) {
        for (int32_t i = 0; i < stops->Count(); ++i) {
            auto stop = std::dynamic_pointer_cast<KeyedCollection>(stops->ItemAt(i).ToObject());
            if (!stop) continue;
            double offset, alpha;
            int32_t colour;
            cSVGItem::ReadStop(*stop, offset, colour, alpha);
            key += ";" + std::to_string(offset) + "," + std::to_string(colour) + "," + std::to_string(alpha);
        }
    }
    return key;
}

} // namespace

std::shared_ptr<DrawingSurface> GetCachedThumbnail(cSVGItem& layer, SurfaceCache& cache, int32_t size,
                                                   int32_t maxEntries, std::string_view backgroundKey,
                                                   int32_t margin) {
    if (backgroundKey.empty()) margin = 0;
    const double side = size - 2.0 * margin;
    auto gradient = layer.GradientPattern(margin, margin, side, side, side);
    if (!gradient) return GetCachedSurface(layer, cache, size, maxEntries, backgroundKey, margin);
    const std::string key = CacheKey(layer, size, false) + GradientKey(layer) + GroundKey(backgroundKey, margin);
    if (cache.Count() > maxEntries) cache.RemoveAt(0);
    if (auto hit = cache.Item(key)) {
        HoldRaster(cache, layer, size, false, key);
        return hit;
    }
    auto& engine = CairoEngine::Instance();
    // The drawing gives the shape (its alpha), the gradient the colours.
    auto shape = engine.NewSurface(size, size, 0);
    {
        auto sc = shape->NewContext();
        DrawThumbnailSvg(*sc, layer.SvgBytesRef(), layer.BytesHash(), margin, margin, side, layer.Angle());
    }
    auto surface = engine.NewSurface(size, size, 0);
    {
        auto cc = surface->NewContext();
        if (!backgroundKey.empty()) cc->DrawSurface(backgroundKey, 0, 0, size, size, 1, 1.0);
        cc->SetSourcePattern(*gradient);
        cc->MaskSurface(*shape, 0, 0);
    }
    surface->KeepScaledCopies();
    cache.Add(key, surface);
    HoldRaster(cache, layer, size, false, key);
    return surface;
}

std::vector<std::shared_ptr<DrawingSurface>> GetCachedSurfaces(const std::vector<const cSVGItem*>& layers,
                                                               SurfaceCache& cache, int32_t size, int32_t maxEntries,
                                                               bool grey,
                                                               const std::vector<TransformMatrix>& placements) {
    // What a thread does for a layer: draw the missing raster, or only make a kept raster's scaled copy.
    struct Piece {
        size_t layer;
        Bytes svg;
        std::string bytesHash;
        double angle = 0;
        std::shared_ptr<DrawingSurface> raster; // kept already
    };
    std::vector<std::shared_ptr<DrawingSurface>> out(layers.size());
    std::vector<Piece> pieces;
    // The rasters to be added, in order, as the cache would hold them after the calls one by one.
    struct Adding {
        std::string key;
        size_t piece;
    };
    std::deque<Adding> adding;
    std::vector<std::pair<size_t, size_t>> sameAs; // layer -> the piece that draws its raster
    // The rasters kept already become the newest, and the evictions take the oldest of the others: every
    // raster of the call stays for the paint that follows, however many the call has.
    std::vector<std::string> keys(layers.size());
    std::unordered_set<std::string> ofTheCall;
    for (size_t i = 0; i < layers.size(); ++i) {
        keys[i] = CacheKey(*layers[i], size, Greyed(*layers[i], grey));
        ofTheCall.insert(keys[i]);
        if (auto hit = cache.Item(keys[i])) cache.Add(keys[i], hit);
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        const cSVGItem& layer = *layers[i];
        const bool greyed = Greyed(layer, grey);
        const std::string& key = keys[i];
        if (cache.Count() + int32_t(adding.size()) > maxEntries && cache.Count() > 0 && !ofTheCall.count(cache.KeyAt(0)))
            cache.RemoveAt(0);
        if (auto hit = cache.Item(key)) {
            out[i] = hit;
            if (!placements.empty() && !hit->HasScaledCopy(placements[i])) pieces.push_back({i, {}, {}, 0, hit});
            continue;
        }
        auto same = std::find_if(adding.begin(), adding.end(), [&](const Adding& a) { return a.key == key; });
        if (same != adding.end()) {
            sameAs.emplace_back(i, same->piece);
            continue;
        }
        adding.push_back({key, pieces.size()});
        Piece piece{i, layer.SvgBytesRef(), layer.BytesHash(), double(layer.Angle()), nullptr};
        if (greyed) {
            // The grey picture is drawn from a copy: the layers passed stay as they are.
            auto copy = layer.Clone();
            MakeGrey(*copy);
            piece.svg = copy->SvgBytesRef();
        }
        pieces.push_back(std::move(piece));
    }
    auto work = [&](size_t k) {
        const Piece& piece = pieces[k];
        auto raster = piece.raster;
        if (!raster) {
            raster = RenderThumbnail(piece.svg, piece.bytesHash, size, {}, 0, piece.angle);
            raster->KeepScaledCopies();
        }
        if (!placements.empty()) raster->PrepareScaledCopy(placements[piece.layer]);
        return raster;
    };
    RunInOrder(pieces.size(), WorkerThreads(pieces.size()), work,
               [&](size_t k, std::shared_ptr<DrawingSurface>& raster) { out[pieces[k].layer] = raster; });
    for (const Adding& a : adding) cache.Add(a.key, out[pieces[a.piece].layer]);
    for (auto [i, k] : sameAs) {
        out[i] = out[pieces[k].layer];
        if (!placements.empty() && !out[i]->HasScaledCopy(placements[i])) out[i]->PrepareScaledCopy(placements[i]);
    }
    for (size_t i = 0; i < layers.size(); ++i) HoldRaster(cache, *layers[i], size, Greyed(*layers[i], grey), keys[i]);
    return out;
}

} // namespace pv::modPixelOps
