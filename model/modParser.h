#pragma once
// SVG path data to drawing paths: a tokenizer into (command code, number) entries and their replay.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pv {
class DrawingContext;
class PathData;
}

namespace pv::modParser {

// Command codes: M1 m2 L3 l4 A5 a6 H7 h8 V9 v10 C11 c12 S13 s14 Q15 q16 Z/z17; 0 continues the previous.
struct PathEntries {
    std::vector<uint8_t> codes;
    std::vector<float> numbers;
    size_t Count() const { return codes.size(); }
};

// What the replay draws on; DrawingContext serves it through ContextPathSink.
class PathSink {
public:
    virtual ~PathSink() = default;
    virtual void MoveTo(double x, double y) = 0;
    virtual void RelMoveTo(double dx, double dy) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void RelLineTo(double dx, double dy) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) = 0;
    virtual void SvgArcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, double x, double y) = 0;
    virtual void RelSvgArcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, double dx, double dy) = 0;
    virtual void GetCurrentPoint(double& x, double& y) = 0;
    virtual void ClosePath() = 0;
};

class ContextPathSink : public PathSink {
public:
    explicit ContextPathSink(DrawingContext& cc) : cc_(cc) {}
    void MoveTo(double x, double y) override;
    void RelMoveTo(double dx, double dy) override;
    void LineTo(double x, double y) override;
    void RelLineTo(double dx, double dy) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void SvgArcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, double x, double y) override;
    void RelSvgArcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, double dx, double dy) override;
    void GetCurrentPoint(double& x, double& y) override;
    void ClosePath() override;

private:
    DrawingContext& cc_;
};

// Appends the entries of one path data text.
void ParsePoints(std::string_view pathData, PathEntries& entries);
// Replays the entries onto the sink. A command whose numbers run past the end is not drawn.
void RenderPath(PathSink& sink, const PathEntries& entries);
void RenderPath(DrawingContext& cc, const PathEntries& entries);
// One path object per "path" element of the document, in document order (curves kept, tolerance 0.1);
// with rectangles one per "rect" element too (modSvgText::PathDataValues).
std::vector<std::shared_ptr<PathData>> GetCairoPathsFromSVG(std::string_view svgText, bool rectangles = false);

} // namespace pv::modParser
