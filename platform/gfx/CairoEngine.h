#pragma once
// The graphics engine: surfaces, patterns, colours and the shared image list.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class DrawingSurface;
class DrawingContext;
class FillPattern;
class ImageList;
class SvgRenderer;
class XmlTree;
using Bytes = std::vector<uint8_t>;

class CairoEngine {
public:
    CairoEngine();
    virtual ~CairoEngine();

    // The process-wide engine (the program's global "Cairo").
    static CairoEngine& Instance();

    // kind 0: transparent ARGB32 image surface; kind 1: SVG recording surface. With image bytes (PNG)
    // and width/height 0 the image is decoded at its own size; with a size it is scaled into it.
    // Raises VbError 5 for a bad or huge size or undecodable bytes.
    std::shared_ptr<DrawingSurface> NewSurface(int width, int height, int kind = 0);
    std::shared_ptr<DrawingSurface> NewSurface(int width, int height, int kind, const Bytes& imageBytes);

    std::shared_ptr<FillPattern> NewSolidPattern(int32_t colour, double alpha = 1.0, double factor = 1.0);
    std::shared_ptr<FillPattern> NewLinearPattern(double x0, double y0, double x1, double y1);
    std::shared_ptr<FillPattern> NewRadialPattern(double cx0, double cy0, double r0, double cx1, double cy1, double r1);

    // Each channel multiplied by the factor and clamped to 0..255; -1 stays -1. Red in the low byte.
    static int32_t AdjustColour(int32_t colour, double factor);
    static double PiValue();
    // UTF-8 (code page 65001) bytes to text; invalid sequences become U+FFFD.
    static std::string BytesToText(const Bytes& bytes, int codePage = 65001);
    // Premultiplied BGRA to straight alpha, in place, over byteCount bytes (whole pixels).
    static void ConvertPixelBuffer(uint8_t* data, size_t byteCount);

    std::shared_ptr<pv::ImageList> ImageList() const { return imageList_; }
    std::shared_ptr<SvgRenderer> NewSvgRenderer() const;
    static std::shared_ptr<XmlTree> ParseXmlText(std::string_view text);
    // Installed font families, sorted.
    static std::vector<std::string> FontFamilies();
    // Sets up the calling thread's font map now; the font set-up it starts then runs while the caller
    // goes on, instead of holding up the first text drawn.
    static void PrepareText();

private:
    std::shared_ptr<pv::ImageList> imageList_;
};

} // namespace pv
