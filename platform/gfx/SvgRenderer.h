#pragma once
// SVG rendering (librsvg). One current document per renderer; parsed documents are kept in a
// process-wide cache keyed by content, so parsing unchanged bytes again costs a hash and a compare.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/VbError.h"

namespace pv {

class DrawingContext;
using Bytes = std::vector<uint8_t>;

// Why a drawing is not taken: the bound it goes beyond, with that bound's figure where it has one.
struct SvgRefusal {
    enum class Cause {
        None,
        Larger,            // bytes, plain or inflated, beyond `figure` MiB
        Undrawable,        // not read, or known to end the SVG library
        Entities,          // entity references that add more than `figure` MiB
        Text,              // more than `figure` characters (code points) of text
        Points,            // more than `figure` path points (wide round strokes weigh more)
        Costly,            // filters or crossing paths that take too long to draw
        StyleSteps,        // style sheets that take more than `figure` steps to match (see SvgRenderer::Workload)
        Masks,             // more than `figure` elements drawn through masks
        Attributes,        // more than `figure` attributes
        ElementAttributes, // an element of more than `figure` attributes
        Slow,              // drawn longer than `figure` seconds (a worker's deadline)
        Memory,            // needs more than `figure` MiB (a worker's limit)
        Unreadable,        // its file could not be read
        // Not read at all (no worker can give these):
        OutsideFolder,     // its file is a link that leads out of the folder being read
        NoFile,            // its "file" is a folder, pipe or device, or a file of /proc or /sys
    };
    Cause cause = Cause::None;
    size_t figure = 0;
    explicit operator bool() const { return cause != Cause::None; }
    bool operator==(const SvgRefusal&) const = default;
    // In English, for reports that are not shown in the user's language.
    std::string Text() const;
};

// What ParseSvg raises for a drawing it refuses before the SVG library reads it.
class SvgRefused : public VbError {
public:
    explicit SvgRefused(const SvgRefusal& why);
    const SvgRefusal& Why() const { return why_; }

private:
    SvgRefusal why_;
};

class SvgRenderer {
public:
    // Inputs larger than this (after gzip inflation, once by the program and once by the SVG library, with the
    // drawings of their data: addresses) are refused, as drawings from outside are.
    static constexpr size_t MaxBytes = 16u << 20;

    SvgRenderer();
    ~SvgRenderer();

    // Plain or gzip-compressed SVG. Bad input raises VbError 5 and leaves no current document; a document
    // beyond the bounds below raises SvgRefused.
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
    // Without a current document nothing is drawn. A document the SVG library cannot draw turned (a filter,
    // a mask, an element at an opacity) is drawn upright and the picture turned; drawn so a second time,
    // the upright picture is kept with the parsed document for the next turns at that size.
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
    // Bytes of the upright drawings kept for documents drawn turned (see RenderSvg), at most 16 MiB.
    static size_t UprightBytes();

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
    // of its text, its path points, its filter steps and the crossings of its paths' edges, each reused piece
    // (a use, a clip path, a filter, a marker at every point, ...) counted again, entity references as what
    // they add. Drawing time grows with the square of a text's length (1,000 characters: 0.15 s; 20,000: half
    // a minute), with the points, with the filter steps and with the crossings.
    struct Workload {
        size_t textChars = 0;
        // Points of round-joined strokes wider than an eighth of the drawing weigh more: every join draws
        // the pen's outline.
        size_t pathPoints = 0;
        // One per filter primitive, a turbulence one per octave, for every element drawn through its filter.
        size_t filterSteps = 0;
        // Crossings of its paths' edges, estimated from the length of edge in each patch of the path's
        // area: edges drawn at random over a square cross about (length)^2 / (pi x area) times.
        size_t crossings = 0;
        // Convolution kernels of more than MaxKernelCells cells: the SVG library ends the process on them.
        size_t oversizedKernels = 0;
        // Pixels of the pictures it draws (data: addresses), as their headers give them, a drawing as a picture at
        // its own size; a picture of a kind the reader of this count does not know counts as unbounded.
        size_t imagePixels = 0;
        // Dashes its strokes would have: the length of all its paths and shapes (each drawn one counted
        // again) over the shortest dash pattern named anywhere; 0 without one.
        double dashes = 0;
        // The largest font size of its text in its own units, as sizes inherit (the text a use draws takes the
        // use's).
        double textSize = 0;
        // Tiles of filter results that may have no pixels: an feTile whose input's region may lie outside the
        // filter's region or the drawing, or have no area, at some scale. The SVG library ends the process on one.
        size_t emptyTiles = 0;
        // Steps of about 5 ns the SVG library takes to read the style sheets and match their rules against the
        // elements, every rule taken to match every element: each rule, selector, declaration and byte read, each
        // selector tried on each element with what it reads there (the attributes a selector looks among, class
        // lists, the siblings or ancestors it walks), each declaration applied to each element.
        size_t styleSteps = 0;
        // Elements drawn through a mask, each drawing counted (those in a mask's content each time it is drawn).
        size_t masks = 0;
        // Attributes of all elements, and the most of one element.
        size_t attributes = 0;
        size_t elementAttributes = 0;
    };
    // Drawings inside it (data: addresses of pictures, uses and url() references) count as drawings: what they
    // cost is added where they are drawn.
    static Workload MeasureWorkload(const Bytes& document);
    // ParseSvg refuses a document that costs more. The points leave room for the program's own drawings:
    // traced outlines of up to 100,000 steps, grown once, and 1,000 characters (code points) of text drawn as
    // glyphs.
    static constexpr size_t MaxTextChars = 1000;
    static constexpr size_t MaxPathPoints = 250000;
    // 32 steps: about half a second at 256 x 256 pixels (a blur or a dilation over the whole drawing takes 15
    // to 50 ms a step), 6 s at 1024 x 1024; 500 of them took minutes.
    static constexpr size_t MaxFilterSteps = 32;
    // 250,000: a path of 1,700 points at random, drawn in 0.8 s at 256 x 256; 2,000 take 1.1 s, 20,000
    // took 19 s and 750 MB. A path that does not cross itself estimates below one crossing per point.
    static constexpr size_t MaxPathCrossings = 250000;
    // Columns times rows of a convolution kernel: 400 are drawn, 401 (21 x 21, or 401 x 1) end the process; so
    // does a kernel matrix of 400 numbers or more that does not fill the order's cells (400 with no order given).
    static constexpr size_t MaxKernelCells = 400;
    // 100,000 dashes: 0.8 s at 256 x 256 pixels when all lie on the drawing (a dash takes 8 us there, 15 ns
    // beyond its edges); 100 lines 20,000,000 units long dashed every unit took 30 s and 540 MB.
    static constexpr double MaxDashes = 1e5;
    // 1024 x 1024: 0.2 s to decode and draw at 256 x 256 pixels, 0.5 s at 1024 x 1024; 4096 x 4096 took 3.3 s,
    // and a PNG of 30,000 x 30,000 pixels of one colour is a few hundred kilobytes that decode to 3.6 GB.
    static constexpr size_t MaxImagePixels = size_t(1024) * 1024;
    // The SVG library ends the process on a line of text whose height passes 2^31 / 1024 units (1.8 million units
    // of the common fonts' 1.1 to 1.2 em); 100,000 leaves room for fonts whose lines are 20 em high.
    static constexpr double MaxTextSize = 1e5;
    // 100,000,000 steps: about half a second (a rule with a declaration over 500 elements: 0.1 ms; 20,000 such
    // rules over 500 elements took 1 s, 20,000 :nth-child() rules over 2,000 siblings 100 s, 1.8 million rules
    // 90 s and 1.3 GB, 15 MB of words without a block 8 s and 680 MB).
    static constexpr size_t MaxStyleSteps = 100'000'000;
    // 100 masks: 0.03 s at 256 x 256 pixels and 0.8 s at 1024 x 1024 drawn over the whole drawing, 0.4 s and
    // 7 s where each mask's content holds masks; 30,000 took the program's process minutes.
    static constexpr size_t MaxMasks = 100;
    // The SVG library's reader compares each attribute of an element with those before it: 80,000 on one element
    // took 2 s, 1.2 million minutes. 1,000,000 attributes, 1,000 on each element: 1.4 s to read.
    static constexpr size_t MaxAttributes = 1'000'000;
    static constexpr size_t MaxElementAttributes = 1000;
    // Why the plain or gzip bytes are no document of at most maxBytes (inflated, as the program and then the SVG
    // library do) within MaxEntityBytes and the bounds of MeasureWorkload, the drawings inside it taking at most
    // maxBytes together; none when they are one. Not drawn.
    static SvgRefusal Refusal(const Bytes& bytes, size_t maxBytes);
    // The same for the size alone: larger than maxBytes (inflated as by Refusal), or gzip data that is broken.
    // ParseSvg measures the rest.
    static SvgRefusal SizeRefusal(const Bytes& bytes, size_t maxBytes);
    // The same for a document as the SVG library is handed it (gzip it inflates itself).
    static SvgRefusal TextRefusal(const Bytes& document, size_t maxBytes = MaxBytes);

    struct Doc; // a parsed document, shared through the cache

private:
    static std::shared_ptr<Doc> NewDoc(Bytes text, uint64_t hash);
    std::shared_ptr<Doc> doc_;
};

} // namespace pv
