#pragma once
// An immutable copied path; shared between owners and appended to any context.
#include <memory>
#include <string_view>
#include <vector>

namespace pv {

class PathData {
public:
    enum SegmentKind { MoveTo = 0, LineTo = 1, CurveTo = 2, ClosePath = 3 };
    struct Point {
        double x, y;
        bool operator==(const Point&) const = default;
    };
    struct Segment {
        SegmentKind kind;
        Point pts[3]; // MoveTo/LineTo use pts[0]; CurveTo uses all three; ClosePath none
    };

    PathData() = default;
    explicit PathData(std::vector<Segment> segments) : segments_(std::move(segments)) {}

    const std::vector<Segment>& Segments() const { return segments_; }
    bool Empty() const { return segments_.empty(); }
    size_t Count() const { return segments_.size(); }
    // Bounding box of all points (control points included); false when empty.
    bool Bounds(double& x1, double& y1, double& x2, double& y2) const;

    // Parses SVG path data ("d" attribute text: M L H V C S Q T A Z, absolute and relative).
    // Parsing stops at the first malformed command; what was read so far is kept.
    static std::shared_ptr<PathData> FromSvgPathText(std::string_view d);

private:
    std::vector<Segment> segments_;
};

} // namespace pv
