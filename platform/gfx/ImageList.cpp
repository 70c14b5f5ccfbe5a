/*
 * Turns PNG or SVG data into surfaces and keeps them in a map under lower-cased keys. The adding
 * methods funnel into AddSurface, the one place that stores an entry. Reading and decoding finish
 * before the mutex is taken, so slow images don't hold up lookups, and input that raises leaves
 * the map untouched.
 */
#include "platform/gfx/ImageList.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

namespace {

constexpr size_t MaxFileBytes = 64u << 20;

Bytes ReadFile(const std::string& path) {
    // Opened at the end so that tellg gives the size, which is checked before the buffer is
    // allocated.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f)
        Raise(vberr::FileNotFound, "File not found: " + path);
    auto size = f.tellg();
    if (size < 0 || size_t(size) > MaxFileBytes)
        Raise(vberr::InvalidCall, "Image file too large: " + path);
    f.seekg(0);
    Bytes b(static_cast<size_t>(size));
    if (size > 0 && !f.read(reinterpret_cast<char*>(b.data()), size))
        Raise(vberr::PathNotFound, "Cannot read " + path);
    return b;
}

bool IsPng(const Bytes& b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length test comes first, as std::equal would read past the end of shorter data.
    return b.size() >= 8 && std::equal(sig, sig + 8, b.begin());
}

// Anything without the PNG signature is parsed as SVG. Sizes 0, 0 ask for the image's own size; a
// single zero is refused in both branches.
std::shared_ptr<DrawingSurface> FromBytes(const Bytes& bytes, int width, int height) {
    if (width < 0 || height < 0)
        Raise(vberr::InvalidCall, "Invalid image size");
    if (IsPng(bytes)) {
        auto png = DrawingSurface::DecodePng(bytes);
        // With nothing to scale, the decoded surface itself is returned, without a second drawing
        // pass.
        if ((width == 0 && height == 0) || (width == png->Width() && height == png->Height()))
            return png;
        if (width == 0 || height == 0)
            Raise(vberr::InvalidCall, "Invalid image size");
        auto s = DrawingSurface::NewImage(width, height);
        s->NewContext()->DrawSurface(*png, 0, 0, width, height, 2, 1.0);
        return s;
    }
    SvgRenderer r;
    r.ParseSvg(bytes);
    if (width == 0 && height == 0) {
        double w = 0, h = 0;
        // Written as !(w >= 1) so that NaN is refused too.
        if (!r.DocumentSize(w, h) || !(w >= 1) || !(h >= 1))
            Raise(vberr::InvalidCall, "The SVG image has no size of its own");
        // Rounded up so a fractional size isn't cut: 16.2 by 10 gives a surface of 17 by 10.
        width = int(std::ceil(w));
        height = int(std::ceil(h));
    }
    if (width == 0 || height == 0)
        Raise(vberr::InvalidCall, "Invalid image size");
    auto s = DrawingSurface::NewImage(width, height);
    auto cc = s->NewContext();
    r.RenderSvg(*cc, 0, 0, width, height);
    return s;
}

} // namespace

// Folds A to Z only, independent of the locale. Other bytes stay, so accented letters in different
// case make different keys.
std::string ImageList::Lower(std::string_view key) {
    std::string k(key);
    for (char& c : k)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return k;
}

std::shared_ptr<DrawingSurface> ImageList::Load(const std::string& path, int width, int height) {
    return FromBytes(ReadFile(path), width, height);
}

std::shared_ptr<DrawingSurface> ImageList::AddImage(std::string_view key, const std::string& path, int width, int height) {
    return AddSurface(key, Load(path, width, height));
}

std::shared_ptr<DrawingSurface> ImageList::AddImageBytes(std::string_view key, const Bytes& bytes, int width, int height) {
    return AddSurface(key, FromBytes(bytes, width, height));
}

std::shared_ptr<DrawingSurface> ImageList::AddImage(std::string_view key, const Variant& source, int width, int height) {
    if (source.IsBytes())
        return AddImageBytes(key, source.AsBytes(), width, height);
    std::string s = source.ToString();
    // SVG text given as a string
    size_t p = s.find_first_not_of(" \t\r\n");
    // The first character after blanks decides: "<" means SVG text, which is passed on whole with
    // its leading blanks; anything else is taken as a file path.
    if (p != std::string::npos && s[p] == '<')
        return AddImageBytes(key, Bytes(s.begin(), s.end()), width, height);
    return AddImage(key, s, width, height);
}

std::shared_ptr<DrawingSurface> ImageList::AddSurface(std::string_view key, std::shared_ptr<DrawingSurface> surface) {
    if (!surface)
        Raise(vberr::ObjectRequired, "No surface");
    // The shared images are drawn scaled over and over (button images, window backgrounds).
    surface->KeepScaledCopies();
    std::lock_guard lock(mu_);
    // The map key is folded while the entry keeps the caller's spelling for Keys. Adding "Logo"
    // and then "LOGO" leaves one entry, listed as "LOGO". A replaced surface lives on for those
    // who still hold it.
    items_[Lower(key)] = Entry{std::string(key), surface};
    return surface;
}

std::shared_ptr<DrawingSurface> ImageList::Item(std::string_view key) const {
    std::lock_guard lock(mu_);
    auto it = items_.find(Lower(key));
    // The pointer is copied under the lock, so the caller's surface survives a later Remove or
    // Clear.
    return it == items_.end() ? nullptr : it->second.surface;
}

bool ImageList::Exists(std::string_view key) const {
    std::lock_guard lock(mu_);
    return items_.count(Lower(key)) != 0;
}

void ImageList::Remove(std::string_view key) {
    std::lock_guard lock(mu_);
    items_.erase(Lower(key));
}

void ImageList::Clear() {
    std::lock_guard lock(mu_);
    items_.clear();
}

int ImageList::Count() const {
    std::lock_guard lock(mu_);
    return int(items_.size());
}

std::vector<std::string> ImageList::Keys() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> r;
    for (const auto& [k, e] : items_)
        r.push_back(e.key);
    return r;
}

} // namespace pv
