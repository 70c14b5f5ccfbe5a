#pragma once
// A drawing target: an ARGB32 image surface or an SVG recording surface.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/VbError.h"

struct _cairo;
struct _cairo_matrix;
struct _cairo_surface;

namespace pv {

class DrawingContext;
class FillPattern;
struct TransformMatrix;
using Bytes = std::vector<uint8_t>;

// A 2-D view of an image surface's memory, indexed (x, y). For a pixel view x is the pixel column and
// an element is a premultiplied ARGB32 value (alpha in the top byte); for a byte view x is the byte
// in the row (B, G, R, A per pixel, alpha at offset 3). Rows follow the surface's stride.
template <class T>
struct PixelView2D {
    T* data = nullptr;
    int width = 0;            // elements per row
    int height = 0;
    std::ptrdiff_t stride = 0; // elements from one row to the next

    bool Bound() const { return data != nullptr; }
    T* Row(int y) const { return data + std::ptrdiff_t(y) * stride; }
    T& operator()(int x, int y) const {
        if (!data || x < 0 || y < 0 || x >= width || y >= height)
            Raise(vberr::Subscript);
        return data[std::ptrdiff_t(y) * stride + x];
    }
};

class DrawingSurface : public std::enable_shared_from_this<DrawingSurface> {
public:
    // Cairo's surface types and contents.
    static constexpr int TypeImage = 0;
    static constexpr int TypeSvg = 10;
    static constexpr int TypeRecording = 16;
    static constexpr int ContentColour = 0x1000;
    static constexpr int ContentAlpha = 0x2000;
    static constexpr int ContentColourAlpha = 0x3000;
    // Largest side accepted for a new surface.
    static constexpr int MaxSide = 32767;

    // New transparent ARGB32 image surface; raises VbError 5 for a bad or huge size.
    static std::shared_ptr<DrawingSurface> NewImage(int width, int height);
    // New transparent A8 image surface: drawing keeps only the coverage (the alpha of an ARGB32 image
    // drawn the same way), one byte a pixel through DataPointer and Stride; BindPixels2D refuses it.
    static std::shared_ptr<DrawingSurface> NewAlphaImage(int width, int height);
    // New SVG recording surface of the given document size (in SVG user units).
    static std::shared_ptr<DrawingSurface> NewSvg(double width, double height);
    // Decodes PNG bytes (any colour type) into an ARGB32 surface; raises VbError 5 on bad data.
    static std::shared_ptr<DrawingSurface> DecodePng(const Bytes& png);
    // The same, reduced by a whole factor so that neither side passes maxSide: a large picture is read a row at
    // a time and never held at its full size. A picture within maxSide comes back as DecodePng gives it.
    static std::shared_ptr<DrawingSurface> DecodePngReduced(const Bytes& png, int maxSide);
    // Loads a PNG file; raises 53 when missing, 5 when undecodable.
    static std::shared_ptr<DrawingSurface> LoadPngFile(const std::string& path);
    // Wraps an existing native surface (takes a new reference).
    static std::shared_ptr<DrawingSurface> FromNative(_cairo_surface* native);

    ~DrawingSurface();
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Cairo's surface type: 0 image, 10 SVG.
    int SurfaceType() const;
    bool IsImage() const { return SurfaceType() == TypeImage; }
    bool IsSvg() const { return SurfaceType() == TypeSvg; }
    // An A8 image surface.
    bool IsAlphaImage() const;

    std::shared_ptr<DrawingContext> NewContext();
    std::shared_ptr<FillPattern> NewSurfacePattern();
    // Same size and kind (an SVG target gives a surface that records into SVG); with copyContent the
    // new surface starts with this one's content.
    std::shared_ptr<DrawingSurface> NewSimilarSurface(int content = ContentColourAlpha, bool copyContent = false);
    // A copy blurred with the radius in pixels; it is larger than this surface by `border` pixels on each
    // side (border is written on return). A radius of 0 or less gives a plain copy with border 0.
    std::shared_ptr<DrawingSurface> NewBlurredCopy(double radius, int& border);
    // A dimmed grey copy: the selected channels become grey; brightness (-100..100) moves towards black
    // or white, contrast (0..100) moves towards middle grey. gamma and the last value are accepted for
    // compatibility and unused.
    std::shared_ptr<DrawingSurface> AdjustedCopy(double brightness, double contrast, double gamma, double unused,
                                                 bool red = true, bool green = true, bool blue = true);
    // A plain copy as an image surface (an SVG surface is rasterised at its size).
    std::shared_ptr<DrawingSurface> ImageCopy();

    // Pixel access of an image surface; false for other kinds. Release marks the pixels as changed.
    bool BindPixels2D(PixelView2D<uint32_t>& view);
    void ReleasePixels2D(PixelView2D<uint32_t>& view);
    bool BindBytes2D(PixelView2D<uint8_t>& view);
    void ReleaseBytes2D(PixelView2D<uint8_t>& view);
    // Raw memory for blitting: flush first, mark dirty after writing. nullptr for non-image surfaces.
    uint8_t* DataPointer();
    int Stride() const;
    void Flush();
    void MarkDirty();

    // PNG file bytes, always 8-bit RGBA with straight alpha (also for opaque images).
    Bytes EncodePng();
    // Cairo's own PNG writer (drops alpha on opaque images); kept for comparison.
    Bytes EncodePngCairo();
    // JPEG bytes at a quality 1..100, alpha composited over `background` first (colour, red low byte).
    Bytes EncodeJpeg(int quality, int32_t background = 0xFFFFFF);
    // 24-bit Windows bitmap, alpha composited over `background`.
    Bytes EncodeBmp(int32_t background = 0xFFFFFF);
    // Files are written to a temporary name in the same folder and renamed when complete.
    void WritePngFile(const std::string& path);
    void WriteJpegFile(const std::string& path, int quality, int32_t background = 0xFFFFFF);
    void WriteBmpFile(const std::string& path, int32_t background = 0xFFFFFF);

    // The SVG document of an SVG surface. The first call finishes the surface (no drawing after it)
    // and keeps the bytes; later calls return the same bytes. Raises VbError 5 for other kinds.
    // Groups painted at an opacity are written with an opacity attribute, not as a mask.
    const Bytes& ContentBytes();
    bool Finished() const { return finished_; }

    _cairo_surface* Native() const { return native_; }

    // The picture is drawn scaled again and again and no longer changes: its scaled drawings (by scale,
    // sub-pixel position and filter, the last few) are kept, and drawing it so again paints the kept
    // pixels unchanged instead of resampling. Any later change of its pixels (a new context, bound pixels,
    // the data pointer, MarkDirty) drops them.
    void KeepScaledCopies();
    // Makes the scaled copy that drawing the picture through this device matrix (user space of the
    // picture's pixels to the target's pixels) paints, before it is drawn so, on any thread. Does nothing
    // for a picture that keeps no copies or a matrix that no copy serves.
    void PrepareScaledCopy(const TransformMatrix& deviceMatrix, int filter = 1) const;
    // True when the picture keeps the copy for drawing it through this device matrix.
    bool HasScaledCopy(const TransformMatrix& deviceMatrix, int filter = 1) const;

private:
    struct SvgSink;
    struct ScaledCopies;
    DrawingSurface(_cairo_surface* native, int width, int height, std::shared_ptr<SvgSink> sink);
    // Paints the picture through the context's current matrix from a kept scaled copy; false when the
    // picture keeps none or the matrix is not one that a copy serves (the caller then paints it itself).
    bool PaintScaledCopy(_cairo* cr, int filter, double alpha) const;
    // The copy for the placement (made when it comes the second time, or at once with prepare), with a
    // reference for the caller; nullptr when none serves it.
    _cairo_surface* ScaledCopy(const _cairo_matrix& m, int filter, bool prepare, int& margin) const;
    void DropScaledCopies();
    _cairo_surface* native_;
    int width_, height_;
    std::shared_ptr<SvgSink> sink_;
    bool finished_ = false;
    Bytes content_;
    std::unique_ptr<ScaledCopies> scaled_;
    // Contexts drawing on the surface now: kept copies are neither used nor made meanwhile.
    std::atomic<int> contexts_{0};
    friend class DrawingContext;
};

} // namespace pv
