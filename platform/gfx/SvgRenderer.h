#pragma once
// SVG rendering (librsvg). One current document per renderer; parsed documents are kept in a
// process-wide cache keyed by content, so parsing unchanged bytes again costs a hash and a compare.
#include <cstdint>
#include <memory>
#include <string>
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
    // As ParseSvg, for a document drawn right away and not again (a file being imported): it is not kept
    // in the cache, where it would push out documents that are drawn again.
    void ParseSvgUncached(const Bytes& bytes);
    bool HasDocument() const;
    // The document's size in pixels (from width/height or the viewBox); false without a document or size.
    bool DocumentSize(double& width, double& height) const;
    // Draws the whole document fitted into the box (aspect ratio kept, centred) and rotated by angleDeg
    // about the box centre. With the context's antialias set to none, shapes render with crisp edges.
    // Without a current document nothing is drawn.
    void RenderSvg(DrawingContext& cc, double x, double y, double w, double h, double angleDeg = 0);

    // The fully transparent margins of the current document drawn into a w x h box turned by angleDeg, as a
    // caller measured them and kept them with the parsed document: every renderer of the same bytes finds
    // them while the document stays in the cache. The renderer only keeps them; its callers measure.
    struct Margins {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    // False without a document or without margins kept for that size and angle.
    bool KeptMargins(int32_t w, int32_t h, double angleDeg, Margins& margins) const;
    // A few sizes and angles are kept per document, the most recently used.
    void KeepMargins(int32_t w, int32_t h, double angleDeg, const Margins& margins);

    // Cache of parsed documents (shared by all renderers).
    static void ClearCache();
    static size_t CacheSize();
    static uint64_t ParseCount(); // documents actually parsed since start

    // Inflates gzip data with a size limit; other data is returned unchanged. Raises 5 when broken.
    static Bytes Gunzip(const Bytes& bytes, size_t limit = MaxBytes);

    // The entity references of a document may add at most this much text when they are expanded; ParseSvg
    // refuses a document whose references add more.
    static constexpr size_t MaxEntityBytes = 1u << 20;
    // The text a document's entity references add when they are expanded, counted over its whole text (in
    // comments too); SIZE_MAX when that has no bound: an entity that refers to itself, a referenced external
    // entity, a parameter entity in use, an entity in an attribute default. Takes the document as text (not
    // gzip); a document without an internal DTD costs one search.
    static size_t EntityExpansion(const Bytes& document);
    // What drawing a document costs, counted from its parsed tree before the reader sees it: the characters
    // of its text and its path points, each reused piece (a use, a clip path, a marker at every point, ...)
    // counted again, entity references as what they add. Drawing time grows with the square of a text's
    // length (1,000 characters: 0.15 s; 20,000: half a minute) and with the points.
    struct Workload {
        size_t textChars = 0;
        size_t pathPoints = 0;
    };
    static Workload MeasureWorkload(const Bytes& document);
    // ParseSvg refuses a document that costs more. The points leave room for the program's own drawings:
    // traced outlines of up to 100,000 steps, grown once, and 1,000 characters of text drawn as glyphs.
    static constexpr size_t MaxTextChars = 1000;
    static constexpr size_t MaxPathPoints = 250000;
    // Why the plain or gzip bytes are no document of at most maxBytes (inflated) within MaxEntityBytes,
    // MaxTextChars and MaxPathPoints; empty when they are one. Not drawn.
    static std::string Refusal(const Bytes& bytes, size_t maxBytes);
    // The same for a document as text (not gzip), of any size.
    static std::string TextRefusal(const Bytes& document);

    struct Doc; // a parsed document, shared through the cache

private:
    static std::shared_ptr<Doc> NewDoc(Bytes text, uint64_t hash);
    std::shared_ptr<Doc> doc_;
};

} // namespace pv
