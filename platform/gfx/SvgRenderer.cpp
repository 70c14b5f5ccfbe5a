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
#include "platform/gfx/GfxInternal.h"

namespace pv {

namespace {

constexpr size_t CacheEntries = 256;
constexpr size_t CacheBytes = 128u << 20;
// Margins kept per document: the canvas, its mini preview, the work surface and an export or two.
constexpr size_t KeptMarginsPerDoc = 8;
const char CrispCss[] = "* { shape-rendering: crispEdges; }";
// Upright drawings of turned documents are kept below this many pixels (64 MB).
constexpr double MaxUprightPixels = 16.0 * 1024 * 1024;
// Upright drawings kept for the next turn of the same document at the same size (a layer being turned
// draws the same upright picture at every step): the most recently used, within these bounds. A picture
// is kept the second time it is drawn: one drawn once (a turned layer whose picture the canvas keeps
// turned) takes no memory.
constexpr size_t KeptUprightBytes = 16u << 20;
constexpr size_t KeptUprightsPerDoc = 4;
constexpr size_t SeenUprights = 64;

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
// under some turned transforms, a turn near 45 degrees among them, and draws an element at an opacity
// wrongly or not at all (nothing of the document at a quarter turn). Such documents are drawn upright and
// the drawing is turned. Text that could name any of them in a way this search misses (entities, CSS
// escapes, encodings that are not ASCII-compatible) counts as naming them.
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
    // An element's opacity; fill-opacity and the like (on every path Cairo records) draw as they should.
    for (size_t at = text.find("opacity"); at != text.npos; at = text.find("opacity", at + 1))
        if (at == 0 || text[at - 1] != '-')
            return true;
    return false;
}

bool IsTurned(const cairo_matrix_t& m) { return !((m.xy == 0 && m.yx == 0) || (m.xx == 0 && m.yy == 0)); }

// What an upright drawing of a document depends on: the part of the box drawn, the image's size and the
// antialias (which also picks the crisp or plain reading).
struct UprightKey {
    double x0, y0, x1, y1, w, h;
    int iw, ih;
    cairo_antialias_t antialias;
    bool operator==(const UprightKey&) const = default;
};

// The kept upright drawings of all documents, the most recently used first. A document forgets its own
// when it is freed.
class UprightStore {
public:
    // A reference of the caller's, or nullptr.
    cairo_surface_t* Find(const void* doc, const UprightKey& key) {
        std::lock_guard lock(mu_);
        for (auto at = entries_.begin(); at != entries_.end(); ++at)
            if (at->doc == doc && at->key == key) {
                entries_.splice(entries_.begin(), entries_, at);
                return cairo_surface_reference(at->image);
            }
        return nullptr;
    }
    void Keep(const void* doc, const UprightKey& key, cairo_surface_t* image) {
        const size_t bytes = size_t(cairo_image_surface_get_stride(image)) * size_t(key.ih);
        if (bytes > KeptUprightBytes)
            return;
        std::list<Entry> leaving; // destroyed after the lock
        std::lock_guard lock(mu_);
        if (!SeenBefore(doc, key))
            return;
        entries_.emplace_front(doc, key, cairo_surface_reference(image), bytes);
        bytes_ += bytes;
        size_t ofDoc = 0;
        for (auto at = entries_.begin(); at != entries_.end();) {
            const auto next = std::next(at);
            if (at->doc == doc && ++ofDoc > KeptUprightsPerDoc)
                Drop(at, leaving);
            at = next;
        }
        while (bytes_ > KeptUprightBytes)
            Drop(std::prev(entries_.end()), leaving);
    }
    void Forget(const void* doc) {
        std::list<Entry> leaving;
        std::lock_guard lock(mu_);
        for (auto at = entries_.begin(); at != entries_.end();) {
            const auto next = std::next(at);
            if (at->doc == doc)
                Drop(at, leaving);
            at = next;
        }
        std::erase_if(seen_, [&](const Seen& s) { return s.doc == doc; });
    }
    size_t Bytes() {
        std::lock_guard lock(mu_);
        return bytes_;
    }

private:
    struct Entry {
        const void* doc;
        UprightKey key;
        cairo_surface_t* image;
        size_t bytes;
        Entry(const void* d, const UprightKey& k, cairo_surface_t* i, size_t b) : doc(d), key(k), image(i), bytes(b) {}
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry() { cairo_surface_destroy(image); }
    };
    struct Seen {
        const void* doc;
        UprightKey key;
    };
    void Drop(std::list<Entry>::iterator at, std::list<Entry>& leaving) {
        bytes_ -= at->bytes;
        leaving.splice(leaving.end(), entries_, at);
    }
    // True when the picture was drawn before (and is no longer counted as seen); else it is now.
    bool SeenBefore(const void* doc, const UprightKey& key) {
        const auto at = std::find_if(seen_.begin(), seen_.end(),
                                     [&](const Seen& s) { return s.doc == doc && s.key == key; });
        if (at != seen_.end()) {
            seen_.erase(at);
            return true;
        }
        AddNewest(seen_, {doc, key}, SeenUprights);
        return false;
    }
    std::mutex mu_;
    std::list<Entry> entries_;
    size_t bytes_ = 0;
    std::vector<Seen> seen_; // the most recent last
};

// Never destroyed: documents kept by other static objects forget theirs when those go at exit.
UprightStore& Uprights() {
    static auto* store = new UprightStore;
    return *store;
}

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
        Uprights().Forget(this);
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

namespace gfx {

Inflated Inflate(const Bytes& in, size_t limit, Bytes& out) {
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        Raise(vberr::OutOfMemory, "Cannot inflate");
    uint8_t buf[65536];
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    Inflated result = Inflated::Done;
    for (int rc = Z_OK; rc != Z_STREAM_END;) {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            result = Inflated::Broken;
            break;
        }
        const size_t got = sizeof buf - zs.avail_out;
        if (out.size() + got > limit) {
            result = Inflated::TooLarge;
            break;
        }
        out.insert(out.end(), buf, buf + got);
        if (rc != Z_STREAM_END && zs.avail_in == 0 && got == 0) {
            result = Inflated::Broken; // truncated
            break;
        }
    }
    inflateEnd(&zs);
    return result;
}

bool IsGzip(const Bytes& b) { return b.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B; }

} // namespace gfx

using gfx::Inflate;
using gfx::Inflated;
using gfx::IsGzip;

Bytes SvgRenderer::Gunzip(const Bytes& in, size_t limit) {
    if (!IsGzip(in))
        return in;
    Bytes out;
    switch (Inflate(in, limit, out)) {
    case Inflated::Done: return out;
    case Inflated::TooLarge: Raise(vberr::InvalidCall, "Compressed SVG too large");
    case Inflated::Broken: break;
    }
    Raise(vberr::InvalidCall, "Broken gzip data");
}

std::string SvgRefusal::Text() const {
    const std::string n = std::to_string(figure);
    switch (cause) {
    case Cause::None: return {};
    case Cause::Larger: return "the drawing is larger than " + n + " MiB";
    case Cause::Undrawable: return "the drawing could not be drawn";
    case Cause::Entities: return "the drawing's entities expand beyond " + n + " MiB";
    case Cause::Text: return "the drawing has more than " + n + " characters of text";
    case Cause::Points: return "the drawing has more than " + n + " path points";
    case Cause::Costly: return "the drawing's filters or paths take too long to draw";
    case Cause::StyleSteps: return "the drawing's style rules take more than " + n + " steps to apply";
    case Cause::Masks: return "the drawing draws more than " + n + " elements through masks";
    case Cause::Attributes: return "the drawing has more than " + n + " attributes";
    case Cause::ElementAttributes: return "an element of the drawing has more than " + n + " attributes";
    case Cause::Slow: return "the drawing takes longer than " + n + " s to draw";
    case Cause::Memory: return "the drawing needs more than " + n + " MiB";
    case Cause::Unreadable: return "the drawing's file could not be read";
    case Cause::OutsideFolder: return "the file is a link that leads out of the folder: links out of it are not followed";
    case Cause::NoFile: return "the file is no ordinary file (a folder, a pipe, a device, or a file of /proc or /sys)";
    }
    return {};
}

SvgRefused::SvgRefused(const SvgRefusal& why) : VbError(vberr::InvalidCall, "SVG refused: " + why.Text()), why_(why) {}

namespace {

// The text of the bytes within maxBytes (in `storage` when inflated), or why not: gzip inflated `layers` times,
// once by the program and once more by the SVG library, which inflates what it is handed.
SvgRefusal PlainText(const Bytes& bytes, size_t maxBytes, int layers, Bytes (&storage)[2], const Bytes*& text) {
    const SvgRefusal larger{SvgRefusal::Cause::Larger, maxBytes >> 20};
    if (bytes.size() > maxBytes)
        return larger;
    text = &bytes;
    for (int layer = 0; layer < layers && IsGzip(*text); ++layer) {
        switch (Inflate(*text, maxBytes, storage[layer])) {
        case Inflated::Done: text = &storage[layer]; continue;
        case Inflated::TooLarge: return larger;
        case Inflated::Broken: return {SvgRefusal::Cause::Undrawable};
        }
    }
    return {};
}

} // namespace

SvgRefusal SvgRenderer::SizeRefusal(const Bytes& bytes, size_t maxBytes) {
    Bytes storage[2];
    const Bytes* text = nullptr;
    return PlainText(bytes, maxBytes, 2, storage, text);
}

SvgRefusal SvgRenderer::Refusal(const Bytes& bytes, size_t maxBytes) {
    Bytes storage[2];
    const Bytes* text = nullptr;
    if (const SvgRefusal why = PlainText(bytes, maxBytes, 1, storage, text))
        return why;
    return TextRefusal(*text, maxBytes);
}

SvgRefusal SvgRenderer::TextRefusal(const Bytes& document, size_t maxBytes) {
    Bytes storage[2];
    const Bytes* text = nullptr;
    if (const SvgRefusal why = PlainText(document, maxBytes, 1, storage, text))
        return why;
    return gfx::MeasuredRefusal(*text, maxBytes);
}

void SvgRenderer::ParseSvg(std::string_view text) { ParseSvg(Bytes(text.begin(), text.end())); }

namespace {

Bytes CheckedText(const Bytes& input) {
    if (input.empty())
        Raise(vberr::InvalidCall, "Empty SVG data");
    const SvgRefusal larger{SvgRefusal::Cause::Larger, SvgRenderer::MaxBytes >> 20};
    if (input.size() > SvgRenderer::MaxBytes)
        throw SvgRefused(larger);
    if (!IsGzip(input))
        return input;
    Bytes out;
    switch (Inflate(input, SvgRenderer::MaxBytes, out)) {
    case Inflated::Done: return out;
    case Inflated::TooLarge: throw SvgRefused(larger);
    case Inflated::Broken: break;
    }
    Raise(vberr::InvalidCall, "Broken gzip data");
}

} // namespace

std::shared_ptr<SvgRenderer::Doc> SvgRenderer::NewDoc(Bytes data, uint64_t hash) {
    // librsvg expands entities as it reads (a few kilobytes can stand for gigabytes), and its time grows with
    // the square of a text's length.
    if (const SvgRefusal why = TextRefusal(data))
        throw SvgRefused(why);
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
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    const UprightKey key{x0, y0, x1, y1, w, h, int(iw), int(ih), antialias};
    cairo_surface_t* image = Uprights().Find(&doc, key);
    if (!image) {
        image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(iw), int(ih));
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) { // painting it would break the caller's context
            cairo_surface_destroy(image);
            return;
        }
        cairo_t* ic = cairo_create(image);
        cairo_set_antialias(ic, antialias);
        cairo_scale(ic, iw / (x1 - x0), ih / (y1 - y0));
        cairo_translate(ic, -x0, -y0);
        doc.Draw(handle, ic, w, h);
        cairo_destroy(ic);
        cairo_surface_flush(image);
        Uprights().Keep(&doc, key, image);
    }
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

size_t SvgRenderer::UprightBytes() { return Uprights().Bytes(); }

} // namespace pv
