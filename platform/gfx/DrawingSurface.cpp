#include "platform/gfx/DrawingSurface.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/FillPattern.h"
#include "platform/gfx/GfxInternal.h"
#include "platform/gfx/ResamplingScope.h"
#include "platform/io/FileSystem.h"

namespace pv {

struct DrawingSurface::SvgSink {
    Bytes bytes;
    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* s = static_cast<SvgSink*>(closure);
        try {
            s->bytes.insert(s->bytes.end(), data, data + length);
        } catch (...) {
            return CAIRO_STATUS_NO_MEMORY;
        }
        return CAIRO_STATUS_SUCCESS;
    }
};

namespace {

constexpr int64_t MaxPixels = int64_t(16384) * 16384;
// Images from outside data stay smaller: a tiny hostile file must not claim a gigabyte.
constexpr int64_t MaxDecodedPixels = int64_t(8192) * 8192;

void CheckSize(double w, double h) {
    if (!(w >= 0 && h >= 0) || w > DrawingSurface::MaxSide || h > DrawingSurface::MaxSide ||
        int64_t(w) * int64_t(h) > MaxPixels)
        Raise(vberr::InvalidCall, "Invalid surface size " + std::to_string(int64_t(w)) + " x " + std::to_string(int64_t(h)));
}

// One row of premultiplied pixels as straight RGBA.
void StraightRgbaRow(const uint8_t* data, int w, uint8_t* o) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data);
    for (int x = 0; x < w; ++x) {
        uint32_t p = row[x];
        uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (a != 0 && a != 255) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        o[x * 4 + 0] = uint8_t(r);
        o[x * 4 + 1] = uint8_t(g);
        o[x * 4 + 2] = uint8_t(b);
        o[x * 4 + 3] = uint8_t(a);
    }
}

// RGB rows composited over a background colour (red in the low byte).
Bytes ToRgbOver(const uint8_t* data, int w, int h, int stride, int32_t background) {
    uint32_t bg = background == -1 ? 0xFFFFFF : uint32_t(background);
    uint32_t br = bg & 0xFF, bgG = (bg >> 8) & 0xFF, bb = (bg >> 16) & 0xFF;
    Bytes out(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        uint8_t* o = out.data() + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24, inv = 255 - a;
            // premultiplied: result = c + bg * (1 - a)
            o[x * 3 + 0] = uint8_t(std::min<uint32_t>(255, ((p >> 16) & 0xFF) + (br * inv + 127) / 255));
            o[x * 3 + 1] = uint8_t(std::min<uint32_t>(255, ((p >> 8) & 0xFF) + (bgG * inv + 127) / 255));
            o[x * 3 + 2] = uint8_t(std::min<uint32_t>(255, (p & 0xFF) + (bb * inv + 127) / 255));
        }
    }
    return out;
}

// One box-blur pass of half-width r over n values: src and dst are spaced by their own steps.
void BoxPass(const uint8_t* src, std::ptrdiff_t sstep, uint8_t* dst, std::ptrdiff_t dstep, int n, int r) {
    if (r <= 0) {
        for (int i = 0; i < n; ++i)
            dst[i * dstep] = src[i * sstep];
        return;
    }
    uint32_t win = 2 * r + 1;
    uint32_t sum = 0;
    for (int i = 0; i <= r && i < n; ++i)
        sum += src[i * sstep];
    for (int i = 0; i < n; ++i) {
        dst[i * dstep] = uint8_t((sum + win / 2) / win);
        int add = i + r + 1, sub = i - r;
        if (add < n)
            sum += src[add * sstep];
        if (sub >= 0)
            sum -= src[sub * sstep];
    }
}

// Large pixel buffers live in their own mapping that asks for transparent huge pages: the first touch of
// a window-sized surface then costs a few faults instead of thousands of 4 KB ones. The mapping is zero
// like cairo's own buffer. Without huge pages the allocator's reuse of freed memory serves better.
constexpr size_t HugePage = size_t(2) << 20;

bool HugePagesOnRequest() {
    static const bool on = [] {
        std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string modes;
        std::getline(f, modes);
        return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
    }();
    return on;
}

struct HugeMapping {
    void* base;
    size_t size;
};

void ReleaseHugeMapping(void* p) {
    auto* m = static_cast<HugeMapping*>(p);
    ::munmap(m->base, m->size);
    delete m;
}

cairo_surface_t* NewImageSurface(cairo_format_t format, int width, int height) {
    const int stride = cairo_format_stride_for_width(format, width);
    const size_t bytes = stride > 0 ? size_t(stride) * size_t(height) : 0;
    if (bytes < HugePage || !HugePagesOnRequest())
        return cairo_image_surface_create(format, width, height);
    const size_t size = (bytes + HugePage - 1) / HugePage * HugePage;
    // Mapped one huge page larger, then trimmed to a huge-page boundary.
    void* raw = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return cairo_image_surface_create(format, width, height);
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + HugePage - 1) & ~uintptr_t(HugePage - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    if (const size_t tail = start + size + HugePage - (aligned + size))
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* base = reinterpret_cast<void*>(aligned);
    ::madvise(base, size, MADV_HUGEPAGE);
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(base), format, width, height, stride);
    static const cairo_user_data_key_t key{};
    auto mapping = std::make_unique<HugeMapping>(HugeMapping{base, size});
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &key, mapping.get(), ReleaseHugeMapping) != CAIRO_STATUS_SUCCESS) {
        // The error surface (or one without its release) must not keep the mapping unowned.
        cairo_surface_destroy(s);
        ::munmap(base, size);
        return cairo_image_surface_create(format, width, height);
    }
    mapping.release(); // the surface owns it now
    return s;
}

} // namespace

DrawingSurface::DrawingSurface(cairo_surface_t* native, int width, int height, std::shared_ptr<SvgSink> sink)
    : native_(native), width_(width), height_(height), sink_(std::move(sink)) {}

DrawingSurface::~DrawingSurface() { cairo_surface_destroy(native_); }

// ---------------------------------------------------------------- kept scaled copies

namespace {

// Copies kept per picture, and the largest copy kept (in pixels).
constexpr size_t kScaledCopies = 4;
constexpr double kMaxCopyPixels = 8.0 * 1024 * 1024;

} // namespace

// A copy holds the picture resampled as one placement draws it: device scale, the sub-pixel part of the
// device position and the filter. Painted at the whole-pixel part of a placement with the same key, it
// gives the pixels the resampling gives there (each pixel samples the same point of the picture).
// A copy is made when a placement comes the second time (or when prepared for it): a picture that
// moves on (dragged, animated) is resampled as before, without copies that are never painted again.
struct DrawingSurface::ScaledCopies {
    // A placement: device scale, the sub-pixel part of the device position, the filter. Placements that
    // differ by less than a billionth of a pixel are one.
    struct Key {
        double sx, sy, fx, fy;
        int filter;
        bool Same(const Key& o) const {
            auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9; };
            return filter == o.filter && near(sx, o.sx) && near(sy, o.sy) && near(fx, o.fx) && near(fy, o.fy);
        }
    };
    struct Copy {
        Key key;
        int margin; // pixels around the picture's box, where the filter still reaches
        cairo_surface_t* image;
        uint64_t used;
    };
    std::mutex mu;
    std::vector<Copy> copies;
    std::vector<Key> seen; // placements painted once, the latest last
    uint64_t clock = 0;
    void Clear() {
        for (auto& c : copies) cairo_surface_destroy(c.image);
        copies.clear();
        seen.clear();
    }
    ~ScaledCopies() { Clear(); }
    // True when the placement was painted before; remembers it otherwise.
    bool SeenBefore(const Key& key) {
        if (std::any_of(seen.begin(), seen.end(), [&](const Key& k) { return k.Same(key); })) return true;
        if (seen.size() >= 2 * kScaledCopies) seen.erase(seen.begin());
        seen.push_back(key);
        return false;
    }
};

namespace {

// A placement of a width x height picture through the device matrix m that a copy serves: an upright
// scale onto an image target, not a plain copy at the picture's own size on whole pixels.
struct Placement {
    double ox = 0, oy = 0; // the whole-pixel part of the device position
    double fx = 0, fy = 0;
    int margin = 0, width = 0, height = 0; // of the copy
};

bool PlacementOf(const cairo_matrix_t& m, int filter, int width, int height, Placement& p) {
    // Nearest-pixel drawing copies pixels anyway (and its choice between two equally near pixels is not
    // the same through a copy).
    if (filter == CAIRO_FILTER_FAST || filter == CAIRO_FILTER_NEAREST) return false;
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0) || width <= 0 || height <= 0) return false;
    p.ox = std::floor(m.x0), p.oy = std::floor(m.y0), p.fx = m.x0 - p.ox, p.fy = m.y0 - p.oy;
    if (m.xx == 1 && m.yy == 1 && p.fx == 0 && p.fy == 0) return false;
    p.margin = int(std::ceil(3 * std::max({1.0, m.xx, m.yy}))) + 1;
    const double w = std::ceil(p.fx + m.xx * width) + 2.0 * p.margin, h = std::ceil(p.fy + m.yy * height) + 2.0 * p.margin;
    if (!(w * h <= kMaxCopyPixels)) return false;
    p.width = int(w), p.height = int(h);
    return true;
}

} // namespace

void DrawingSurface::KeepScaledCopies() {
    if (!scaled_ && IsImage()) scaled_ = std::make_unique<ScaledCopies>();
}

void DrawingSurface::DropScaledCopies() {
    if (!scaled_) return;
    std::lock_guard lock(scaled_->mu);
    scaled_->Clear();
}

bool DrawingSurface::HasScaledCopy(const TransformMatrix& deviceMatrix, int filter) const {
    Placement p;
    const cairo_matrix_t m = gfx::ToCairo(deviceMatrix);
    if (!scaled_ || !PlacementOf(m, filter, width_, height_, p)) return false;
    const ScaledCopies::Key key{m.xx, m.yy, p.fx, p.fy, filter};
    std::lock_guard lock(scaled_->mu);
    const auto& copies = scaled_->copies;
    return std::any_of(copies.begin(), copies.end(), [&](const ScaledCopies::Copy& c) { return c.key.Same(key); });
}

cairo_surface_t* DrawingSurface::ScaledCopy(const cairo_matrix_t& m, int filter, bool prepare, int& margin) const {
    Placement p;
    if (!scaled_ || contexts_.load() > 0 || !PlacementOf(m, filter, width_, height_, p)) return nullptr;
    const ScaledCopies::Key key{m.xx, m.yy, p.fx, p.fy, filter};
    std::lock_guard lock(scaled_->mu);
    auto& copies = scaled_->copies;
    auto it = std::find_if(copies.begin(), copies.end(), [&](const ScaledCopies::Copy& c) { return c.key.Same(key); });
    if (it == copies.end()) {
        if (!prepare && !scaled_->SeenBefore(key)) return nullptr;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return nullptr;
        }
        // Each pixel of the copy samples the picture where the same pixel of the placement does.
        cairo_t* c = cairo_create(image);
        cairo_translate(c, p.margin + p.fx, p.margin + p.fy);
        cairo_scale(c, m.xx, m.yy);
        cairo_set_source_surface(c, native_, 0, 0);
        if (filter >= 0 && filter <= 5) cairo_pattern_set_filter(cairo_get_source(c), cairo_filter_t(filter));
        cairo_paint(c);
        cairo_destroy(c);
        if (copies.size() >= kScaledCopies) {
            auto oldest = std::min_element(copies.begin(), copies.end(),
                                           [](const auto& a, const auto& b) { return a.used < b.used; });
            cairo_surface_destroy(oldest->image);
            copies.erase(oldest);
        }
        copies.push_back({key, p.margin, image, 0});
        it = copies.end() - 1;
    }
    it->used = ++scaled_->clock;
    margin = it->margin;
    // A reference of the caller's: a change of the picture on another thread may drop the copy meanwhile.
    return cairo_surface_reference(it->image);
}

void DrawingSurface::PrepareScaledCopy(const TransformMatrix& deviceMatrix, int filter) const {
    int margin = 0;
    if (cairo_surface_t* copy = ScaledCopy(gfx::ToCairo(deviceMatrix), filter, true, margin))
        cairo_surface_destroy(copy);
}

namespace {
thread_local int resampling = 0;
} // namespace

ResamplingScope::ResamplingScope() { ++resampling; }
ResamplingScope::~ResamplingScope() { --resampling; }
bool ResamplingScope::Active() { return resampling > 0; }

bool DrawingSurface::PaintScaledCopy(cairo_t* cr, int filter, double alpha) const {
    if (!scaled_ || ResamplingScope::Active()) return false;
    // Only image targets: a vector target keeps the picture and the placement as they are.
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    double dsx = 1, dsy = 1;
    cairo_surface_get_device_scale(target, &dsx, &dsy);
    if (dsx != 1 || dsy != 1) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    int margin = 0;
    cairo_surface_t* copy = ScaledCopy(m, filter, false, margin);
    if (!copy) return false;
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, copy, std::floor(m.x0) - margin, std::floor(m.y0) - margin);
    if (alpha >= 1.0)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_surface_destroy(copy);
    return true;
}

namespace {
cairo_surface_t* NewImageOfFormat(cairo_format_t format, int width, int height) {
    CheckSize(width, height);
    cairo_surface_t* s = NewImageSurface(format, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        auto st = cairo_surface_status(s);
        cairo_surface_destroy(s);
        gfx::CheckStatus(st, "New surface");
    }
    return s;
}
} // namespace

std::shared_ptr<DrawingSurface> DrawingSurface::NewImage(int width, int height) {
    cairo_surface_t* s = NewImageOfFormat(CAIRO_FORMAT_ARGB32, width, height);
    return std::shared_ptr<DrawingSurface>(new DrawingSurface(s, width, height, nullptr));
}

std::shared_ptr<DrawingSurface> DrawingSurface::NewAlphaImage(int width, int height) {
    cairo_surface_t* s = NewImageOfFormat(CAIRO_FORMAT_A8, width, height);
    return std::shared_ptr<DrawingSurface>(new DrawingSurface(s, width, height, nullptr));
}

std::shared_ptr<DrawingSurface> DrawingSurface::NewSvg(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height))
        Raise(vberr::InvalidCall, "Invalid surface size");
    CheckSize(width, height);
    auto sink = std::make_shared<SvgSink>();
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(&SvgSink::Write, sink.get(), width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        auto st = cairo_surface_status(s);
        cairo_surface_destroy(s);
        gfx::CheckStatus(st, "New SVG surface");
    }
    return std::shared_ptr<DrawingSurface>(
        new DrawingSurface(s, int(std::nearbyint(width)), int(std::nearbyint(height)), std::move(sink)));
}

std::shared_ptr<DrawingSurface> DrawingSurface::FromNative(cairo_surface_t* native) {
    if (!native)
        Raise(vberr::ObjectRequired, "No surface");
    cairo_surface_reference(native);
    int w = 0, h = 0;
    if (cairo_surface_get_type(native) == CAIRO_SURFACE_TYPE_IMAGE) {
        w = cairo_image_surface_get_width(native);
        h = cairo_image_surface_get_height(native);
    }
    return std::shared_ptr<DrawingSurface>(new DrawingSurface(native, w, h, nullptr));
}

namespace {

// Straight BGRA to premultiplied, in place.
void Premultiply(uint8_t* data, uint32_t width, uint32_t height, int stride) {
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = data + size_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            const uint32_t a = p[3];
            if (a != 255) {
                p[0] = uint8_t((p[0] * a + 127) / 255);
                p[1] = uint8_t((p[1] * a + 127) / 255);
                p[2] = uint8_t((p[2] * a + 127) / 255);
            }
        }
    }
}

// libpng's reader over bytes in memory; its errors jump back to the setjmp of the step that runs.
struct PngReader {
    const Bytes& bytes;
    size_t pos = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[160] = "";
    explicit PngReader(const Bytes& b) : bytes(b) {}
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }

    static void Read(png_structp png, png_bytep out, png_size_t n) {
        auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
        if (n > r->bytes.size() - r->pos)
            png_error(png, "cut short");
        std::memcpy(out, r->bytes.data() + r->pos, n);
        r->pos += n;
    }
    static void Fail(png_structp png, png_const_charp message) {
        auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
        std::snprintf(r->error, sizeof r->error, "%s", message);
        png_longjmp(png, 1);
    }
    static void Warn(png_structp, png_const_charp) {}
};

// What libpng may hold for the chunks of one picture: a chunk's claimed length is allocated before it is
// read, so a few hundred bytes could otherwise ask for 2 GB.
constexpr png_alloc_size_t kPngChunkMallocMax = 1u << 20;
constexpr png_uint_32 kPngChunkCacheMax = 128;

// Reads the header and sets the reader to give 8-bit BGRA rows in sRGB, interlaced pictures whole. Only the
// chunks that shape the pixels are read: the others (text, profiles, unknown ones) are skipped unread. Kept
// apart from anything with destructors, because of setjmp.
bool ReadPngHeader(PngReader& r, uint32_t& width, uint32_t& height, bool& interlaced) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r, PngReader::Read);
    png_set_user_limits(r.png, png_uint_32(DrawingSurface::MaxSide), png_uint_32(DrawingSurface::MaxSide));
    png_set_chunk_malloc_max(r.png, kPngChunkMallocMax);
    png_set_chunk_cache_max(r.png, kPngChunkCacheMax);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kGamma[] = "gAMA\0sRGB"; // names of five bytes each, the last ending the text
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_AS_DEFAULT, kGamma, 2);
    png_read_info(r.png, r.info);
    width = png_get_image_width(r.png, r.info);
    height = png_get_image_height(r.png, r.info);
    interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(r.png);
    // A picture with a gamma of its own is brought to sRGB; one without is taken as sRGB.
    png_set_alpha_mode(r.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

// Reads the whole picture into the rows. Kept apart from anything with destructors, because of setjmp.
bool ReadPngWhole(PngReader& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows);
    return true;
}

// A reader over the bytes with its header read; raises for bad data or a picture beyond the limits.
void BeginPng(PngReader& r, uint32_t& width, uint32_t& height, bool& interlaced) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngReader::Fail, PngReader::Warn);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    if (!r.info)
        Raise(vberr::OutOfMemory, "Cannot read PNG data");
    if (r.bytes.empty())
        Raise(vberr::InvalidCall, "Invalid PNG data: empty");
    if (!ReadPngHeader(r, width, height, interlaced))
        Raise(vberr::InvalidCall, std::string("Invalid PNG data: ") + r.error);
}

// Reads the rows one at a time and adds each pixel, premultiplied, to the sums of its k x k block; every
// finished band of blocks becomes a row of `out`. Kept apart from anything with destructors, because of setjmp.
bool ReadPngReduced(PngReader& r, uint32_t width, uint32_t height, uint32_t k, uint8_t* row, uint32_t* sums,
                    uint8_t* out, int stride) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    const uint32_t outW = (width + k - 1) / k;
    for (uint32_t y = 0; y < height; ++y) {
        png_read_row(r.png, row, nullptr);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * 4;
            uint32_t* s = sums + size_t(x / k) * 4;
            const uint32_t a = p[3];
            for (int c = 0; c < 3; ++c)
                s[c] += (p[c] * a + 127) / 255;
            s[3] += a;
        }
        if ((y + 1) % k != 0 && y + 1 != height)
            continue;
        const uint32_t rows = y % k + 1;
        uint8_t* o = out + size_t(y / k) * stride;
        for (uint32_t bx = 0; bx < outW; ++bx) {
            const uint32_t n = rows * (std::min(width, (bx + 1) * k) - bx * k);
            for (int c = 0; c < 4; ++c)
                o[bx * 4 + c] = uint8_t((sums[bx * 4 + c] + n / 2) / n);
        }
        std::memset(sums, 0, size_t(outW) * 4 * sizeof(uint32_t));
    }
    return true;
}

} // namespace

std::shared_ptr<DrawingSurface> DrawingSurface::DecodePng(const Bytes& png) {
    return DecodePngReduced(png, MaxSide);
}

std::shared_ptr<DrawingSurface> DrawingSurface::DecodePngReduced(const Bytes& png, int maxSide) {
    if (maxSide < 1)
        Raise(vberr::InvalidCall, "No size to reduce a PNG image to");
    PngReader r(png);
    uint32_t w = 0, h = 0;
    bool interlaced = false;
    BeginPng(r, w, h, interlaced);
    if (w > uint32_t(MaxSide) || h > uint32_t(MaxSide) || int64_t(w) * h > MaxDecodedPixels)
        Raise(vberr::InvalidCall, "PNG image too large");
    if (w <= uint32_t(maxSide) && h <= uint32_t(maxSide)) {
        auto surf = NewImage(int(w), int(h));
        cairo_surface_flush(surf->native_);
        uint8_t* data = cairo_image_surface_get_data(surf->native_);
        const int stride = cairo_image_surface_get_stride(surf->native_);
        std::vector<png_bytep> rows(h);
        for (uint32_t y = 0; y < h; ++y)
            rows[y] = data + size_t(y) * stride;
        if (!ReadPngWhole(r, rows.data()))
            Raise(vberr::InvalidCall, std::string("Invalid PNG data: ") + r.error);
        Premultiply(data, w, h, stride);
        cairo_surface_mark_dirty(surf->native_);
        return surf;
    }
    // An interlaced picture comes whole only after its last pass.
    if (interlaced)
        Raise(vberr::InvalidCall, "Interlaced PNG image too large to reduce");
    const uint32_t k = (std::max(w, h) + uint32_t(maxSide) - 1) / uint32_t(maxSide);
    const uint32_t outW = (w + k - 1) / k;
    auto surf = NewImage(int(outW), int((h + k - 1) / k));
    std::vector<uint8_t> row(size_t(w) * 4);
    std::vector<uint32_t> sums(size_t(outW) * 4);
    cairo_surface_flush(surf->native_);
    if (!ReadPngReduced(r, w, h, k, row.data(), sums.data(), cairo_image_surface_get_data(surf->native_),
                        cairo_image_surface_get_stride(surf->native_)))
        Raise(vberr::InvalidCall, std::string("Invalid PNG data: ") + r.error);
    cairo_surface_mark_dirty(surf->native_);
    return surf;
}

std::shared_ptr<DrawingSurface> DrawingSurface::LoadPngFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        Raise(vberr::FileNotFound, "File not found: " + path);
    Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return DecodePng(b);
}

int DrawingSurface::SurfaceType() const { return int(cairo_surface_get_type(native_)); }

bool DrawingSurface::IsAlphaImage() const {
    return IsImage() && cairo_image_surface_get_format(native_) == CAIRO_FORMAT_A8;
}

std::shared_ptr<DrawingContext> DrawingSurface::NewContext() {
    return DrawingContext::Create(shared_from_this());
}

std::shared_ptr<FillPattern> DrawingSurface::NewSurfacePattern() {
    return std::make_shared<FillPattern>(cairo_pattern_create_for_surface(native_), shared_from_this());
}

std::shared_ptr<DrawingSurface> DrawingSurface::NewSimilarSurface(int content, bool copyContent) {
    if (content != ContentColour && content != ContentAlpha && content != ContentColourAlpha)
        Raise(vberr::InvalidCall, "Unknown surface content");
    std::shared_ptr<DrawingSurface> r;
    if (IsImage()) {
        auto fmt = content == ContentAlpha ? CAIRO_FORMAT_A8
                   : content == ContentColour ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        r.reset(new DrawingSurface(NewImageOfFormat(fmt, width_, height_), width_, height_, nullptr));
    } else {
        cairo_surface_t* s = cairo_surface_create_similar(native_, cairo_content_t(content), width_, height_);
        auto st = cairo_surface_status(s);
        if (st != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            gfx::CheckStatus(st, "New surface");
        }
        r.reset(new DrawingSurface(s, width_, height_, nullptr));
    }
    if (copyContent) {
        cairo_t* cr = cairo_create(r->native_);
        cairo_set_source_surface(cr, native_, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return r;
}

std::shared_ptr<DrawingSurface> DrawingSurface::ImageCopy() {
    auto r = NewImage(width_, height_);
    cairo_t* cr = cairo_create(r->native_);
    cairo_set_source_surface(cr, native_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(r->native_);
    return r;
}

std::shared_ptr<DrawingSurface> DrawingSurface::NewBlurredCopy(double radius, int& border) {
    border = 0;
    if (!std::isfinite(radius) || radius <= 0)
        return ImageCopy();
    if (radius > 4096)
        Raise(vberr::InvalidCall, "Blur radius too large");
    // Three box passes approximate a Gaussian of sigma = radius / 2; they spread at most 3 half-widths.
    double sigma = radius / 2.0;
    double wIdeal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0)
        --wl;
    int wu = wl + 2;
    double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    int m = int(std::nearbyint(mIdeal));
    int half[3];
    for (int i = 0; i < 3; ++i)
        half[i] = ((i < m ? wl : wu) - 1) / 2;
    int spread = std::max(1, half[0] + half[1] + half[2]);
    border = std::max(spread, int(std::ceil(radius * 1.5)));

    int W = width_ + 2 * border, H = height_ + 2 * border;
    auto out = NewImage(W, H);
    {
        cairo_t* cr = cairo_create(out->native_);
        cairo_set_source_surface(cr, native_, border, border);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(out->native_);
    uint8_t* data = cairo_image_surface_get_data(out->native_);
    int stride = cairo_image_surface_get_stride(out->native_);
    std::vector<uint8_t> tmp(size_t(std::max(W, H)) * 4);
    for (int pass = 0; pass < 3; ++pass) {
        int r = half[pass];
        for (int y = 0; y < H; ++y) {
            uint8_t* row = data + size_t(y) * stride;
            for (int c = 0; c < 4; ++c)
                BoxPass(row + c, 4, tmp.data() + c, 4, W, r);
            std::memcpy(row, tmp.data(), size_t(W) * 4);
        }
        for (int x = 0; x < W; ++x) {
            uint8_t* col = data + size_t(x) * 4;
            for (int c = 0; c < 4; ++c)
                BoxPass(col + c, stride, tmp.data() + c, 4, H, r);
            for (int y = 0; y < H; ++y)
                std::memcpy(col + size_t(y) * stride, tmp.data() + size_t(y) * 4, 4);
        }
    }
    cairo_surface_mark_dirty(out->native_);
    return out;
}

std::shared_ptr<DrawingSurface> DrawingSurface::AdjustedCopy(double brightness, double contrast, double, double,
                                                             bool red, bool green, bool blue) {
    auto r = ImageCopy();
    if (!std::isfinite(brightness))
        brightness = 0;
    if (!std::isfinite(contrast))
        contrast = 0;
    double b = std::clamp(brightness, -100.0, 100.0) / 400.0; // a quarter of the way at most
    double k = 1.0 - std::clamp(contrast, 0.0, 100.0) / 200.0;
    uint8_t* data = cairo_image_surface_get_data(r->native_);
    int stride = cairo_image_surface_get_stride(r->native_);
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width_; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            if (a == 0)
                continue;
            double cr = ((p >> 16) & 0xFF) * 255.0 / a, cg = ((p >> 8) & 0xFF) * 255.0 / a, cb = (p & 0xFF) * 255.0 / a;
            double grey = 0.299 * cr + 0.587 * cg + 0.114 * cb;
            grey = b < 0 ? grey * (1 + b) : grey + (255 - grey) * b;
            grey = 128 + (grey - 128) * k;
            grey = std::clamp(grey, 0.0, 255.0);
            auto pm = [&](double v) { return std::min<uint32_t>(a, uint32_t(std::nearbyint(v * a / 255.0))); };
            uint32_t nr = red ? pm(grey) : (p >> 16) & 0xFF;
            uint32_t ng = green ? pm(grey) : (p >> 8) & 0xFF;
            uint32_t nb = blue ? pm(grey) : p & 0xFF;
            row[x] = (a << 24) | (nr << 16) | (ng << 8) | nb;
        }
    }
    cairo_surface_mark_dirty(r->native_);
    return r;
}

bool DrawingSurface::BindPixels2D(PixelView2D<uint32_t>& view) {
    view = {};
    if (!IsImage() || finished_)
        return false;
    auto fmt = cairo_image_surface_get_format(native_);
    if (fmt != CAIRO_FORMAT_ARGB32 && fmt != CAIRO_FORMAT_RGB24)
        return false;
    cairo_surface_flush(native_);
    uint8_t* d = cairo_image_surface_get_data(native_);
    if (!d)
        return false;
    DropScaledCopies();
    view.data = reinterpret_cast<uint32_t*>(d);
    view.width = width_;
    view.height = height_;
    view.stride = cairo_image_surface_get_stride(native_) / 4;
    return true;
}

void DrawingSurface::ReleasePixels2D(PixelView2D<uint32_t>& view) {
    if (view.data)
        MarkDirty();
    view = {};
}

bool DrawingSurface::BindBytes2D(PixelView2D<uint8_t>& view) {
    view = {};
    PixelView2D<uint32_t> px;
    if (!BindPixels2D(px))
        return false;
    view.data = reinterpret_cast<uint8_t*>(px.data);
    view.width = width_ * 4;
    view.height = height_;
    view.stride = cairo_image_surface_get_stride(native_);
    return true;
}

void DrawingSurface::ReleaseBytes2D(PixelView2D<uint8_t>& view) {
    if (view.data)
        MarkDirty();
    view = {};
}

uint8_t* DrawingSurface::DataPointer() {
    if (!IsImage())
        return nullptr;
    DropScaledCopies();
    cairo_surface_flush(native_);
    return cairo_image_surface_get_data(native_);
}

int DrawingSurface::Stride() const { return IsImage() ? cairo_image_surface_get_stride(native_) : 0; }
void DrawingSurface::Flush() { cairo_surface_flush(native_); }
void DrawingSurface::MarkDirty() {
    DropScaledCopies();
    cairo_surface_mark_dirty(native_);
}

namespace {

// An ARGB32 image of the surface (the surface itself when it already is one).
std::shared_ptr<DrawingSurface> AsArgb(DrawingSurface& s) {
    if (s.IsImage() && cairo_image_surface_get_format(s.Native()) == CAIRO_FORMAT_ARGB32) {
        s.Flush();
        return s.shared_from_this();
    }
    return s.ImageCopy();
}

} // namespace

namespace {

void AppendPngBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + n);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

void NoPngFlush(png_structp) {}

// Row by row through one straight-alpha row, so that neither a whole straight copy nor an output
// buffer of the largest possible size is made. The same file as libpng's simplified writer (8-bit RGBA,
// sRGB chunk, default compression). Kept apart from anything with destructors, because of setjmp.
bool WritePngRows(const uint8_t* data, int w, int h, int stride, uint8_t* row, Bytes* out, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        *error = "no memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        *error = "libpng failed";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendPngBytes, NoPngFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        StraightRgbaRow(data + size_t(y) * stride, w, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Bytes DrawingSurface::EncodePng() {
    if (width_ <= 0 || height_ <= 0)
        Raise(vberr::InvalidCall, "Empty surface");
    auto img = AsArgb(*this);
    std::vector<uint8_t> row(size_t(width_) * 4);
    Bytes out;
    out.reserve(size_t(width_) * height_ + 1024); // most drawings compress below a byte a pixel
    std::string error;
    if (!WritePngRows(cairo_image_surface_get_data(img->native_), width_, height_,
                      cairo_image_surface_get_stride(img->native_), row.data(), &out, &error))
        Raise(vberr::InvalidCall, "PNG encoding failed: " + error);
    return out;
}

Bytes DrawingSurface::EncodePngCairo() {
    auto img = AsArgb(*this);
    Bytes out;
    auto st = cairo_surface_write_to_png_stream(
        img->native_,
        [](void* c, const unsigned char* d, unsigned int n) {
            static_cast<Bytes*>(c)->insert(static_cast<Bytes*>(c)->end(), d, d + n);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    gfx::CheckStatus(st, "PNG encoding");
    return out;
}

namespace {

struct JpegErr {
    jpeg_error_mgr mgr;
    std::jmp_buf jb;
    char msg[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegErr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->msg);
    std::longjmp(e->jb, 1);
}

// Kept apart from anything with destructors, because of setjmp.
bool CompressJpeg(const uint8_t* rgb, int w, int h, int quality, unsigned char** buf, unsigned long* len,
                  std::string& error) {
    jpeg_compress_struct cinfo;
    JpegErr err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    if (setjmp(err.jb)) {
        jpeg_destroy_compress(&cinfo);
        error = err.msg;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buf, len);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(cinfo.next_scanline) * w * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

Bytes DrawingSurface::EncodeJpeg(int quality, int32_t background) {
    if (width_ <= 0 || height_ <= 0)
        Raise(vberr::InvalidCall, "Empty surface");
    auto img = AsArgb(*this);
    Bytes rgb = ToRgbOver(cairo_image_surface_get_data(img->native_), width_, height_,
                          cairo_image_surface_get_stride(img->native_), background);
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    std::string error;
    bool ok = CompressJpeg(rgb.data(), width_, height_, std::clamp(quality, 1, 100), &buf, &len, error);
    Bytes out;
    if (ok)
        out.assign(buf, buf + len);
    std::free(buf);
    if (!ok)
        Raise(vberr::InvalidCall, "JPEG encoding failed: " + error);
    return out;
}

Bytes DrawingSurface::EncodeBmp(int32_t background) {
    if (width_ <= 0 || height_ <= 0)
        Raise(vberr::InvalidCall, "Empty surface");
    auto img = AsArgb(*this);
    Bytes rgb = ToRgbOver(cairo_image_surface_get_data(img->native_), width_, height_,
                          cairo_image_surface_get_stride(img->native_), background);
    uint32_t rowBytes = (uint32_t(width_) * 3 + 3) & ~3u;
    uint32_t imageSize = rowBytes * uint32_t(height_);
    uint32_t fileSize = 54 + imageSize;
    Bytes out(fileSize, 0);
    auto put16 = [&](size_t at, uint32_t v) { out[at] = uint8_t(v); out[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width_));
    put32(22, uint32_t(height_)); // bottom-up rows
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    put32(38, 3780); // 96 dpi
    put32(42, 3780);
    for (int y = 0; y < height_; ++y) {
        const uint8_t* src = rgb.data() + size_t(y) * width_ * 3;
        uint8_t* dst = out.data() + 54 + size_t(height_ - 1 - y) * rowBytes;
        for (int x = 0; x < width_; ++x) {
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return out;
}

void DrawingSurface::WritePngFile(const std::string& path) {
    Bytes b = EncodePng();
    FileSystem::WriteAllBytes(path, b);
}

void DrawingSurface::WriteJpegFile(const std::string& path, int quality, int32_t background) {
    Bytes b = EncodeJpeg(quality, background);
    FileSystem::WriteAllBytes(path, b);
}

void DrawingSurface::WriteBmpFile(const std::string& path, int32_t background) {
    Bytes b = EncodeBmp(background);
    FileSystem::WriteAllBytes(path, b);
}


const Bytes& DrawingSurface::ContentBytes() {
    if (!sink_)
        Raise(vberr::InvalidCall, "Only an SVG surface has document bytes");
    if (!finished_) {
        cairo_surface_finish(native_);
        finished_ = true;
        content_ = std::move(sink_->bytes);
        sink_->bytes.clear();
        gfx::CheckStatus(cairo_surface_status(native_), "SVG document");
        static constexpr std::string_view Mask = "<mask id=";
        std::string doc(content_.begin(), content_.end());
        if (doc.find(Mask) != std::string::npos) gfx::ConstantAlphaMasksAsOpacity(doc);
        gfx::NumberSurfaceIdsInOrder(doc);
        content_.assign(doc.begin(), doc.end());
    }
    return content_;
}

} // namespace pv
