#pragma once
// SVG rendering (librsvg). One current document per renderer; parsed documents are kept in a
// process-wide cache keyed by content, so parsing unchanged bytes again costs a hash and a compare.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pv {

class DrawingContext;
using Bytes = std::vector<uint8_t>;

class SvgRenderer {
public:
    // Inputs larger than this (after gzip inflation) are refused.
    static constexpr size_t MaxBytes = 64u << 20;

    SvgRenderer();
    ~SvgRenderer();

    // Plain or gzip-compressed SVG. Bad input raises VbError 5 and leaves no current document.
    void ParseSvg(const Bytes& bytes);
    void ParseSvg(std::string_view text);
    bool HasDocument() const;
    // The document's size in pixels (from width/height or the viewBox); false without a document or size.
    bool DocumentSize(double& width, double& height) const;
    // Draws the whole document fitted into the box (aspect ratio kept, centred) and rotated by angleDeg
    // about the box centre. With the context's antialias set to none, shapes render with crisp edges.
    // Without a current document nothing is drawn.
    void RenderSvg(DrawingContext& cc, double x, double y, double w, double h, double angleDeg = 0);

    // Cache of parsed documents (shared by all renderers).
    static void ClearCache();
    static size_t CacheSize();
    static uint64_t ParseCount(); // documents actually parsed since start

    // Inflates gzip data with a size limit; other data is returned unchanged. Raises 5 when broken.
    static Bytes Gunzip(const Bytes& bytes, size_t limit = MaxBytes);

    struct Doc; // a parsed document, shared through the cache

private:
    std::shared_ptr<Doc> doc_;
};

} // namespace pv
