#include "platform/gfx/SvgRenderer.h"

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/NewestLast.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"

namespace pv {

namespace {

constexpr size_t CacheEntries = 256;
constexpr size_t CacheBytes = 128u << 20;
// Margins kept per document: the canvas, its mini preview, the work surface and an export or two.
constexpr size_t KeptMarginsPerDoc = 8;
const char CrispCss[] = "* { shape-rendering: crispEdges; }";
// Upright drawings of turned documents are kept below this many pixels (64 MB).
constexpr double MaxUprightPixels = 16.0 * 1024 * 1024;

std::atomic<uint64_t> g_parses{0};

// Eight bytes a step; equal hashes are confirmed by comparing the bytes.
uint64_t ContentHash(const Bytes& b) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

RsvgHandle* Load(const Bytes& data, bool crisp, std::string& error) {
    RsvgHandle* h = rsvg_handle_new_with_flags(RSVG_HANDLE_FLAGS_NONE);
    GError* err = nullptr;
    rsvg_handle_set_dpi(h, 96.0);
    GInputStream* in = g_memory_input_stream_new_from_data(data.data(), gssize(data.size()), nullptr);
    gboolean ok = rsvg_handle_read_stream_sync(h, in, nullptr, &err);
    g_object_unref(in);
    if (!ok) {
        error = err ? err->message : "unreadable SVG";
        g_clear_error(&err);
        g_object_unref(h);
        return nullptr;
    }
    // librsvg takes the user stylesheet only once the document is loaded.
    if (crisp && !rsvg_handle_set_stylesheet(h, reinterpret_cast<const guint8*>(CrispCss), sizeof CrispCss - 1, &err)) {
        error = err ? err->message : "stylesheet";
        g_clear_error(&err);
        g_object_unref(h);
        return nullptr;
    }
    ++g_parses;
    return h;
}

// librsvg 2.54 ends the process (a failed assertion in its own code) when it draws a filter or a mask
// under some turned transforms, a turn near 45 degrees among them. Such documents are drawn upright and
// the drawing is turned. Text that could name either in a way this search misses (entities, CSS escapes,
// encodings that are not ASCII-compatible) counts as naming them.
bool MayHaveFilterOrMask(const Bytes& data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.find('\0') != text.npos || text.find('\\') != text.npos)
        return true;
    const size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == text.npos || text[start] != '<')
        return true;
    for (std::string_view word : {"filter", "mask", "ENTITY"})
        if (text.find(word) != text.npos)
            return true;
    return false;
}

// ---- entity expansion ----

constexpr size_t kUnbounded = SIZE_MAX;

size_t SaturatingAdd(size_t a, size_t b) { return a > kUnbounded - b ? kUnbounded : a + b; }

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The internal DTD's entities and what their references add, read from the text without an XML parser. It
// errs on the large side: every reference counts, wherever it stands.
class EntityScan {
public:
    explicit EntityScan(std::string_view text) : t_(text) {}

    size_t Expansion() {
        size_t at = DoctypeStart();
        if (at == t_.npos)
            return 0;
        at = SubsetStart(at + 9);
        if (at == t_.npos)
            return 0;
        const size_t subsetStart = at;
        at = ReadSubset(at);
        if (unbounded_)
            return kUnbounded;
        const std::string_view subset = t_.substr(subsetStart, std::min(at, t_.size()) - subsetStart);
        for (std::string_view name : parameters_)
            if (subset.find("%" + std::string(name) + ";") != subset.npos)
                return kUnbounded;
        return at >= t_.size() ? 0 : References(t_.substr(at), 0);
    }

private:
    struct Entity {
        std::string_view value;
        bool external = false;
        int state = 0; // 0 not measured, 1 being measured, 2 measured
        size_t size = 0;
    };

    bool At(size_t i, std::string_view word) const { return t_.compare(i, word.size(), word) == 0; }
    size_t SkipSpace(size_t i) const {
        while (i < t_.size() && std::isspace(static_cast<unsigned char>(t_[i])))
            ++i;
        return i;
    }
    std::string_view Name(size_t& i) const {
        const size_t start = i;
        while (i < t_.size() && IsNameChar(t_[i]))
            ++i;
        return t_.substr(start, i - start);
    }
    // Past the closing quote of the literal that opens at i.
    size_t PastLiteral(size_t i) const {
        const size_t close = t_.find(t_[i], i + 1);
        return close == t_.npos ? t_.size() : close + 1;
    }
    // Past the '>' of the declaration at i, quoted literals skipped.
    size_t PastDeclaration(size_t i) const {
        while (i < t_.size() && t_[i] != '>')
            i = (t_[i] == '"' || t_[i] == '\'') ? PastLiteral(i) : i + 1;
        return std::min(i + 1, t_.size());
    }

    // Where the prolog's DOCTYPE stands, past comments and processing instructions; npos when the first
    // element comes first.
    size_t DoctypeStart() const {
        for (size_t i = t_.find('<'); i != t_.npos; i = t_.find('<', i)) {
            if (At(i, "<!DOCTYPE"))
                return i;
            size_t end;
            if (At(i, "<!--"))
                end = t_.find("-->", i + 4);
            else if (At(i, "<?"))
                end = t_.find("?>", i + 2);
            else
                return t_.npos;
            if (end == t_.npos)
                return t_.npos;
            i = end + 2;
        }
        return t_.npos;
    }

    // The first position of the internal subset after the DOCTYPE's name and ids; npos when it has none.
    size_t SubsetStart(size_t i) const {
        while (i < t_.size()) {
            if (t_[i] == '"' || t_[i] == '\'')
                i = PastLiteral(i);
            else if (t_[i] == '[')
                return i + 1;
            else if (t_[i] == '>')
                return t_.npos;
            else
                ++i;
        }
        return t_.npos;
    }

    // Reads the declarations up to the subset's end; gives the position after the DOCTYPE's '>'.
    size_t ReadSubset(size_t i) {
        while (i < t_.size() && !unbounded_) {
            if (At(i, "<!--")) {
                const size_t end = t_.find("-->", i + 4);
                i = end == t_.npos ? t_.size() : end + 3;
            } else if (At(i, "<?")) {
                const size_t end = t_.find("?>", i + 2);
                i = end == t_.npos ? t_.size() : end + 2;
            } else if (At(i, "<!ENTITY")) {
                i = ReadEntity(i + 8);
            } else if (At(i, "<!")) {
                const size_t end = PastDeclaration(i);
                // Attribute defaults are copied into every element that takes them.
                if (At(i, "<!ATTLIST") && References(t_.substr(i, end - i), 0) != 0)
                    unbounded_ = true;
                i = end;
            } else if (t_[i] == '%') {
                unbounded_ = true; // a parameter entity between declarations: declarations of unknown size
            } else if (t_[i] == ']') {
                const size_t close = t_.find('>', i);
                return close == t_.npos ? t_.size() : close + 1;
            } else {
                ++i;
            }
        }
        return t_.size();
    }

    size_t ReadEntity(size_t i) {
        i = SkipSpace(i);
        const bool parameter = i < t_.size() && t_[i] == '%';
        if (parameter)
            i = SkipSpace(i + 1);
        const std::string_view name = Name(i);
        i = SkipSpace(i);
        Entity entity;
        if (i < t_.size() && (t_[i] == '"' || t_[i] == '\'')) {
            const size_t end = PastLiteral(i);
            entity.value = t_.substr(i + 1, end - i - 2);
        } else {
            entity.external = true;
        }
        if (parameter)
            parameters_.push_back(name);
        else if (!name.empty())
            general_.emplace(name, entity); // the first declaration of a name holds
        return PastDeclaration(i);
    }

    // What the references in the text add when expanded.
    size_t References(std::string_view text, int depth) {
        size_t total = 0;
        for (size_t at = text.find('&'); at != text.npos && total != kUnbounded; at = text.find('&', at + 1)) {
            size_t i = at + 1;
            const size_t start = i;
            while (i < text.size() && IsNameChar(text[i]))
                ++i;
            if (i == start || i >= text.size() || text[i] != ';')
                continue;
            const auto found = general_.find(text.substr(start, i - start));
            if (found != general_.end())
                total = SaturatingAdd(total, Size(found->second, depth));
        }
        return total;
    }

    size_t Size(Entity& e, int depth) {
        if (e.state == 2)
            return e.size;
        // Nesting this deep, or an entity inside itself, has no size worth parsing.
        if (e.external || e.state == 1 || depth > 32)
            return kUnbounded;
        e.state = 1;
        const size_t inner = References(e.value, depth + 1);
        e.size = SaturatingAdd(e.value.size(), inner);
        e.state = 2;
        return e.size;
    }

    std::string_view t_;
    std::unordered_map<std::string_view, Entity> general_;
    std::vector<std::string_view> parameters_;
    bool unbounded_ = false;
};

bool IsTurned(const cairo_matrix_t& m) { return !((m.xy == 0 && m.yx == 0) || (m.xx == 0 && m.yy == 0)); }

} // namespace

struct SvgRenderer::Doc {
    Bytes bytes;
    uint64_t hash = 0;
    bool drawUpright = false; // when turned: see MayHaveFilterOrMask
    RsvgHandle* plain = nullptr;
    RsvgHandle* crisp = nullptr;
    std::mutex mu;
    struct Kept {
        int32_t w, h;
        double angle;
        Margins margins;
    };
    std::mutex marginsMu; // apart from mu, which a drawing holds
    std::vector<Kept> margins; // the most recently used last
    std::vector<Kept>::iterator FindMargins(int32_t w, int32_t h, double angle) {
        return std::find_if(margins.begin(), margins.end(),
                            [&](const Kept& k) { return k.w == w && k.h == h && k.angle == angle; });
    }
    ~Doc() {
        if (plain)
            g_object_unref(plain);
        if (crisp)
            g_object_unref(crisp);
    }
    void Draw(RsvgHandle* handle, cairo_t* cr, double w, double h) {
        RsvgRectangle vp{0, 0, w, h};
        GError* err = nullptr;
        {
            std::lock_guard lock(mu);
            rsvg_handle_render_document(handle, cr, &vp, &err);
        }
        g_clear_error(&err);
    }
    RsvgHandle* Handle(bool wantCrisp) {
        std::lock_guard lock(mu);
        RsvgHandle*& h = wantCrisp ? crisp : plain;
        if (!h) {
            std::string error;
            h = Load(bytes, wantCrisp, error);
        }
        return h;
    }
};

namespace {

struct Cache {
    using List = std::list<std::shared_ptr<SvgRenderer::Doc>>;
    std::mutex mu;
    List items; // most recent first
    std::unordered_multimap<uint64_t, List::iterator> byHash;
    size_t bytes = 0;
};

} // namespace

static Cache& TheCache() {
    static Cache c;
    return c;
}

SvgRenderer::SvgRenderer() = default;
SvgRenderer::~SvgRenderer() = default;

Bytes SvgRenderer::Gunzip(const Bytes& in, size_t limit) {
    if (in.size() < 2 || in[0] != 0x1F || in[1] != 0x8B)
        return in;
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        Raise(vberr::OutOfMemory, "Cannot inflate");
    Bytes out;
    uint8_t buf[65536];
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            Raise(vberr::InvalidCall, "Broken gzip data");
        }
        size_t got = sizeof buf - zs.avail_out;
        if (out.size() + got > limit) {
            inflateEnd(&zs);
            Raise(vberr::InvalidCall, "Compressed SVG too large");
        }
        out.insert(out.end(), buf, buf + got);
        if (rc != Z_STREAM_END && zs.avail_in == 0 && got == 0) {
            inflateEnd(&zs);
            Raise(vberr::InvalidCall, "Truncated gzip data");
        }
    }
    inflateEnd(&zs);
    return out;
}

size_t SvgRenderer::EntityExpansion(const Bytes& document) {
    std::string_view text(reinterpret_cast<const char*>(document.data()), document.size());
    // Text in UTF-16 or UTF-32 reads as its ASCII once the zero bytes are gone.
    std::string narrowed;
    if (text.find('\0') != text.npos) {
        narrowed.reserve(text.size());
        for (char c : text)
            if (c != '\0')
                narrowed.push_back(c);
        text = narrowed;
    }
    return EntityScan(text).Expansion();
}

std::string SvgRenderer::Refusal(const Bytes& bytes, size_t maxBytes) {
    const std::string limit = std::to_string(maxBytes >> 20) + " MiB";
    if (bytes.size() > maxBytes)
        return "the drawing is larger than " + limit;
    Bytes text;
    try {
        text = Gunzip(bytes, maxBytes);
    } catch (const VbError&) {
        return "the drawing is broken or inflates beyond " + limit;
    }
    if (EntityExpansion(text) > MaxEntityBytes)
        return "the drawing's entities expand beyond " + std::to_string(MaxEntityBytes >> 20) + " MiB";
    return {};
}

void SvgRenderer::ParseSvg(std::string_view text) { ParseSvg(Bytes(text.begin(), text.end())); }

namespace {

Bytes CheckedText(const Bytes& input) {
    if (input.empty())
        Raise(vberr::InvalidCall, "Empty SVG data");
    if (input.size() > SvgRenderer::MaxBytes)
        Raise(vberr::InvalidCall, "SVG data too large");
    return SvgRenderer::Gunzip(input);
}

} // namespace

std::shared_ptr<SvgRenderer::Doc> SvgRenderer::NewDoc(Bytes data, uint64_t hash) {
    // librsvg expands entities as it reads: a few kilobytes can stand for gigabytes.
    if (EntityExpansion(data) > MaxEntityBytes)
        Raise(vberr::InvalidCall, "SVG entities expand too far");
    auto doc = std::make_shared<Doc>();
    doc->bytes = std::move(data);
    doc->hash = hash;
    doc->drawUpright = MayHaveFilterOrMask(doc->bytes);
    std::string error;
    doc->plain = Load(doc->bytes, false, error);
    if (!doc->plain)
        Raise(vberr::InvalidCall, "Invalid SVG: " + error);
    return doc;
}

void SvgRenderer::ParseSvgUncached(const Bytes& input) {
    doc_.reset();
    doc_ = NewDoc(CheckedText(input), 0);
}

void SvgRenderer::ParseSvg(const Bytes& input) {
    doc_.reset();
    Bytes data = CheckedText(input);
    uint64_t h = ContentHash(data);
    Cache& c = TheCache();
    {
        std::lock_guard lock(c.mu);
        for (auto [at, end] = c.byHash.equal_range(h); at != end; ++at) {
            if ((*at->second)->bytes == data) {
                doc_ = *at->second;
                c.items.splice(c.items.begin(), c.items, at->second); // the iterator stays valid
                return;
            }
        }
    }
    auto doc = NewDoc(std::move(data), h);
    // Documents leaving the cache are freed after the lock: freeing a parsed document takes a while, and
    // other threads parse meanwhile.
    Cache::List leaving;
    {
        std::lock_guard lock(c.mu);
        c.items.push_front(doc);
        c.byHash.emplace(h, c.items.begin());
        c.bytes += doc->bytes.size();
        while (c.items.size() > CacheEntries || (c.bytes > CacheBytes && c.items.size() > 1)) {
            const auto last = std::prev(c.items.end());
            for (auto [at, end] = c.byHash.equal_range((*last)->hash); at != end; ++at)
                if (at->second == last) {
                    c.byHash.erase(at);
                    break;
                }
            c.bytes -= (*last)->bytes.size();
            leaving.splice(leaving.end(), c.items, last);
        }
    }
    doc_ = std::move(doc);
}

bool SvgRenderer::HasDocument() const { return doc_ != nullptr; }

bool SvgRenderer::DocumentSize(double& width, double& height) const {
    width = height = 0;
    if (!doc_)
        return false;
    RsvgHandle* h = doc_->Handle(false);
    if (!h)
        return false;
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &width, &height))
        return std::isfinite(width) && std::isfinite(height);
    gboolean hasVb = FALSE;
    RsvgRectangle vb{};
    rsvg_handle_get_intrinsic_dimensions(h, nullptr, nullptr, nullptr, nullptr, &hasVb, &vb);
    if (hasVb) {
        width = vb.width;
        height = vb.height;
        return std::isfinite(width) && std::isfinite(height);
    }
    return false;
}

// Draws the visible part of the box upright at the context's resolution, then paints it through the
// context's turned transform.
static void DrawUprightAndTurn(SvgRenderer::Doc& doc, RsvgHandle* handle, cairo_t* cr, const cairo_matrix_t& m,
                               double w, double h) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    x0 = std::max(x0, 0.0);
    y0 = std::max(y0, 0.0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    if (!(x1 > x0 && y1 > y0))
        return;
    double iw = std::ceil((x1 - x0) * std::hypot(m.xx, m.yx));
    double ih = std::ceil((y1 - y0) * std::hypot(m.xy, m.yy));
    if (!(iw >= 1 && ih >= 1))
        return;
    if (iw * ih > MaxUprightPixels) {
        const double shrink = std::sqrt(MaxUprightPixels / (iw * ih));
        iw = std::max(1.0, std::floor(iw * shrink));
        ih = std::max(1.0, std::floor(ih * shrink));
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(iw), int(ih));
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) { // painting it would break the caller's context
        cairo_surface_destroy(image);
        return;
    }
    cairo_t* ic = cairo_create(image);
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    cairo_set_antialias(ic, antialias);
    cairo_scale(ic, iw / (x1 - x0), ih / (y1 - y0));
    cairo_translate(ic, -x0, -y0);
    doc.Draw(handle, ic, w, h);
    cairo_destroy(ic);
    cairo_save(cr);
    cairo_translate(cr, x0, y0);
    cairo_scale(cr, (x1 - x0) / iw, (y1 - y0) / ih);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             antialias == CAIRO_ANTIALIAS_NONE ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

void SvgRenderer::RenderSvg(DrawingContext& cc, double x, double y, double w, double h, double angleDeg) {
    if (!doc_)
        return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(angleDeg))
        Raise(vberr::InvalidCall, "RenderSvg: invalid number");
    if (w <= 0 || h <= 0)
        return;
    cairo_t* cr = cc.Native();
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return;
    RsvgHandle* handle = doc_->Handle(cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE);
    if (!handle)
        return;
    if (cc.fitTexts_) {
        FittedPaint drawn;
        drawn.kind = FittedPaint::Picture;
        drawn.x = x, drawn.y = y, drawn.w = w, drawn.h = h;
        cc.TellFitted(drawn);
    }
    cairo_path_t* keep = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    if (angleDeg != 0)
        cairo_rotate(cr, angleDeg * M_PI / 180.0);
    cairo_translate(cr, -w / 2, -h / 2);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (doc_->drawUpright && IsTurned(m))
        DrawUprightAndTurn(*doc_, handle, cr, m, w, h);
    else
        doc_->Draw(handle, cr, w, h);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, keep);
    cairo_path_destroy(keep);
}

bool SvgRenderer::KeptMargins(int32_t w, int32_t h, double angleDeg, Margins& margins) const {
    if (!doc_)
        return false;
    std::lock_guard lock(doc_->marginsMu);
    auto& kept = doc_->margins;
    const auto hit = doc_->FindMargins(w, h, angleDeg);
    if (hit == kept.end())
        return false;
    margins = hit->margins;
    KeepNewest(kept, hit);
    return true;
}

void SvgRenderer::KeepMargins(int32_t w, int32_t h, double angleDeg, const Margins& margins) {
    if (!doc_)
        return;
    std::lock_guard lock(doc_->marginsMu);
    auto& kept = doc_->margins;
    const auto same = doc_->FindMargins(w, h, angleDeg);
    if (same != kept.end()) {
        same->margins = margins;
        KeepNewest(kept, same);
    } else {
        AddNewest(kept, {w, h, angleDeg, margins}, KeptMarginsPerDoc);
    }
}

void SvgRenderer::ClearCache() {
    Cache& c = TheCache();
    std::lock_guard lock(c.mu);
    c.items.clear();
    c.byHash.clear();
    c.bytes = 0;
}

size_t SvgRenderer::CacheSize() {
    Cache& c = TheCache();
    std::lock_guard lock(c.mu);
    return c.items.size();
}

uint64_t SvgRenderer::ParseCount() { return g_parses.load(); }

} // namespace pv
