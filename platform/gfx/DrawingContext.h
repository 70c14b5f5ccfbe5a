#pragma once
// Drawing on a surface: state, transforms, paths, sources, clipping, compositing and text.
// Colours are int32 with red in the low byte (-1 none), alpha 0..1, and a brightness factor that
// multiplies each channel (clamped to 0..255).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/TransformMatrix.h"

struct _cairo;

namespace pv {

class DrawingSurface;
class FillPattern;
class PathData;
class ImageList;

// Result of DrawTextInBox: the size of the laid-out text (without the inner margin).
struct TextExtent {
    double width = 0;
    double height = 0;
    bool cut = false; // shortened to end in an ellipsis (contexts that fit their texts only)
};

class DrawingContext;

// A text drawn in a box, or a picture, by a context that fits its texts; in device pixels of its surface.
struct FittedPaint {
    enum Kind { Text, Picture, Line } kind = Text;
    std::string_view text;             // the whole text
    double x = 0, y = 0, w = 0, h = 0; // the box; of a picture or a line, where it lies
    double textX = 0, textY = 0, textW = 0, textH = 0; // where the text lies as drawn
    double inkX = 0, inkY = 0, inkW = 0, inkH = 0;     // where its glyphs lie
    double fullWidth = 0, fullHeight = 0;              // the text's own extent, uncut
    bool cut = false;
    bool singleLine = true;
    bool brokenWord = false; // a wrapped line ends inside a word
};
using FittedPaintObserver = void (*)(DrawingContext& cc, const FittedPaint& drawn);

class DrawingContext : public std::enable_shared_from_this<DrawingContext> {
public:
    // A context on a surface (same as DrawingSurface::NewContext).
    static std::shared_ptr<DrawingContext> Create(std::shared_ptr<DrawingSurface> target);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    std::shared_ptr<DrawingSurface> Surface() const { return target_; }
    _cairo* Native() const { return cr_; }

    // --- state (the current path is not part of the saved state) ---
    void Save();
    void Restore();
    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    void RotateDegrees(double degrees); // positive turns x towards y
    void Rotate(double radians);
    void ResetMatrix();
    TransformMatrix Matrix() const;
    void SetMatrix(const TransformMatrix& m);
    void Transform(const TransformMatrix& m);
    void UserToDevice(double& x, double& y) const;
    void DeviceToUser(double& x, double& y) const;
    void DeviceToUserDistance(double& dx, double& dy) const;

    // Antialias: 0 default, 1 none, 2 grey, 3 subpixel (Cairo's numbers).
    void SetAntialias(int mode);
    int Antialias() const;
    // Cairo operator numbers: 0 clear, 1 source, 2 over, 12 add, 14 multiply ... 24 exclusion.
    void SetOperator(int op);
    int Operator() const;
    void SetLineWidth(double width);
    double LineWidth() const;
    void SetLineCap(int cap);   // 0 butt, 1 round, 2 square
    void SetLineJoin(int join); // 0 miter, 1 round, 2 bevel
    void SetMiterLimit(double limit);
    void SetDash(double offset, const std::vector<double>& dashes); // empty: solid
    void SetFillRule(int rule); // 0 winding, 1 even-odd
    int FillRule() const;
    void SetTolerance(double tolerance);

    // --- sources ---
    void SetSourceColour(int32_t colour, double alpha = 1.0, double factor = 1.0);
    void SetSourcePattern(const FillPattern& pattern);
    void SetSourceSurface(const DrawingSurface& surface, double x, double y);
    std::shared_ptr<FillPattern> Source() const;

    // --- paths ---
    void ClearPath();
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void RelMoveTo(double dx, double dy);
    void RelLineTo(double dx, double dy);
    void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    void ClosePath();
    bool HasCurrentPoint() const;
    // (0, 0) without a current point.
    void GetCurrentPoint(double& x, double& y) const;
    void Rectangle(double x, double y, double w, double h);
    // Corner mask bits: 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left (15 all).
    void RoundedRectangle(double x, double y, double w, double h, double radius, int cornerMask = 15);
    // Ellipse inscribed in the box with centre (cx, cy) and the given width and height.
    void Ellipse(double cx, double cy, double w, double h);
    // Angles in radians, increasing from x towards y.
    void Arc(double xc, double yc, double radius, double angle1, double angle2);
    void ArcNegative(double xc, double yc, double radius, double angle1, double angle2);
    // SVG elliptical arc from the current point to (x, y). Zero radii draw a straight line; radii too
    // small to reach are scaled up.
    void SvgArcTo(double rx, double ry, double xAxisRotationDeg, bool largeArc, bool sweep, double x, double y);
    void RelSvgArcTo(double rx, double ry, double xAxisRotationDeg, bool largeArc, bool sweep, double dx, double dy);
    // Adds SVG path data text to the current path (same parser as PathData::FromSvgPathText).
    void AppendSvgPath(std::string_view d);
    // Copy of the current path in the current user space; flattened to lines with the tolerance.
    std::shared_ptr<PathData> CopyPath(bool flatten = false, double tolerance = 0.1) const;
    void AppendPath(const PathData& path);
    // Extents of the current path / of the fill / of the stroke, in user space.
    void PathExtents(double& x1, double& y1, double& x2, double& y2) const;
    void FillExtents(double& x1, double& y1, double& x2, double& y2) const;
    void StrokeExtents(double& x1, double& y1, double& x2, double& y2) const;
    bool InFill(double x, double y) const;
    bool InStroke(double x, double y) const;

    // --- painting (a pattern argument replaces the source for this call only) ---
    void Fill(bool preserve = false, const FillPattern* pattern = nullptr);
    void Stroke(bool preserve = false, const FillPattern* pattern = nullptr);
    void Paint(double alpha = 1.0, const FillPattern* pattern = nullptr);
    void Mask(const FillPattern& pattern);
    void MaskSurface(const DrawingSurface& surface, double x, double y);
    void PushGroup(int content = 0x3000);
    // Ends the group and returns it as a pattern; the previous source stays set.
    std::shared_ptr<FillPattern> PopGroup();
    void DrawLineSegment(double x1, double y1, double x2, double y2, double width, int32_t colour, double alpha = 1.0);
    // Paints the surface scaled into the box; a box of 0, 0, 0, 0 size (w and h 0) means its own size at
    // (x, y). Filter: Cairo's numbers (0 fast, 1 good, 2 best, 3 nearest, 4 bilinear).
    void DrawSurface(const DrawingSurface& surface, double x, double y, double w = 0, double h = 0,
                     int filter = 1, double alpha = 1.0);
    // The same with an image-list key, looked up now (without regard to case) in the given list, or in
    // CairoEngine's shared list when none is given. A missing key draws nothing and raises nothing.
    void DrawSurface(std::string_view imageKey, double x, double y, double w = 0, double h = 0,
                     int filter = 1, double alpha = 1.0, const ImageList* list = nullptr);

    // --- clipping ---
    void Clip(bool preserve = false);
    // Clips to everything outside the current path (within the target's extents).
    void ClipInverted(bool preserve = false);
    void ClipRectangle(double x, double y, double w, double h);
    void ResetClip();
    void ClipExtents(double& x1, double& y1, double& x2, double& y2) const;

    // --- text (Pango); font sizes are in points at 96 dpi (1 pt = 4/3 user units) ---
    void SetFont(std::string_view name, double size, int32_t colour = 0, bool bold = false, bool italic = false,
                 bool underline = false, bool strikeout = false);
    std::string FontName() const;
    double FontSize() const;
    int32_t FontColour() const;
    // Width of a single line of text in user units.
    double TextWidth(std::string_view text);
    // Line height of the selected font in user units.
    double FontHeight();
    // Draws text (several lines when it has line breaks) with its top-left at (x, y).
    void DrawTextAt(double x, double y, std::string_view text, double alpha = 1.0);
    // Text in a box. hAlign: 0 left, 1 right, 2 centre. A multi-line layout wraps at the box width
    // less the margins. With asPath the glyph outlines (and underline) are added to the current path
    // instead of painted.
    TextExtent DrawTextInBox(double x, double y, double w, double h, std::string_view text, bool singleLine = true,
                             int hAlign = 0, double innerMargin = 0, bool vCentre = true, int shadowMode = 0,
                             double alpha = 1.0, bool asPath = false);

    // While on (the widgets' paints), a text that its box cannot hold is shortened to end in an
    // ellipsis instead of being cut mid-glyph: one line at its end, wrapped lines at the last line
    // that fits. Every text drawn in a box and every picture then goes to the observer.
    void FitTexts(bool on) { fitTexts_ = on; }
    bool FitTexts() const { return fitTexts_; }
    static void ObserveFittedPaint(FittedPaintObserver observer);

    // Rows of a UTF-16 text for the text box. rowStarts are byte offsets into the UTF-16 text (two per
    // unit); rowLengths count the units shown, negated (0 or less) when a CR LF follows the row. noWrap
    // breaks only at CR LF; otherwise a multi-line text also wraps at `width`. With multiLine false
    // the text is one row. An empty text gives one row entry of length 0 and rowCount 0.
    void LayoutTextLines(std::u16string_view text, double width, bool multiLine, bool noWrap,
                         std::vector<int32_t>& rowLengths, std::vector<int32_t>& rowStarts, int32_t& rowCount,
                         double& widestRowWidth);
    // Width of `count` UTF-16 units of `text` from `start` (units, not bytes).
    double WidthOfChars(std::u16string_view text, int start, int count);
    // How many of the `count` units from `start` fit in `width` (a unit fits when its left half does).
    int CharsFittingWidth(std::u16string_view text, int start, int count, double width);
    // Draws the units with (x, y) as the row's top-left; asPath adds the outlines to the current path.
    void DrawCharRun(double x, double y, std::u16string_view text, int start, int count, bool asPath = false,
                     double alpha = 1.0);

    // The installed font family names, sorted.
    static std::vector<std::string> FontFamilies();

    struct TextState; // font state, private to the implementation

private:
    explicit DrawingContext(std::shared_ptr<DrawingSurface> target);
    _cairo* cr_;
    std::shared_ptr<DrawingSurface> target_;
    std::unique_ptr<TextState> text_;
    bool fitTexts_ = false;
    void TellFitted(FittedPaint& drawn);
    friend class SvgRenderer;
};

} // namespace pv
