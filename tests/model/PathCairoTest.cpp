/*
 * Checks GetCairoPathsFromSVG, which takes an SVG document and returns one path object for each
 * path element it accepts. The same kind of command strings as for the bare parser pass through a
 * real drawing context here, so the results also show what that context adds or merges. Describe
 * turns the segments into short text for comparison, while arcs are judged by their end point and
 * bounds, because they arrive as curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "model/modParser.h"
#include "platform/core/VbError.h"
#include "platform/gfx/PathData.h"

using namespace pv;
using namespace pv::modParser;

namespace {

std::string Describe(const PathData& p) {
    std::ostringstream s;
    // Rounding to three decimals hides the small errors of the drawing context, and it also turns
    // a value such as 1e-12 into 0.
    auto pt = [&](const PathData::Point& q) { s << std::round(q.x * 1000) / 1000 << "," << std::round(q.y * 1000) / 1000; };
    for (const auto& seg : p.Segments()) {
        switch (seg.kind) {
        case PathData::MoveTo: s << "M"; pt(seg.pts[0]); break;
        case PathData::LineTo: s << "L"; pt(seg.pts[0]); break;
        case PathData::CurveTo:
            s << "C";
            pt(seg.pts[0]);
            s << ",";
            pt(seg.pts[1]);
            s << ",";
            pt(seg.pts[2]);
            break;
        case PathData::ClosePath: s << "Z"; break;
        }
        s << " ";
    }
    std::string r = s.str();
    if (!r.empty()) r.pop_back();
    return r;
}

// The path data goes into the attribute as it is, so it must not contain quotes or markup
// characters.
std::string Svg(std::string_view d) { return "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"" + std::string(d) + "\"/></svg>"; }

std::string Copied(std::string_view d) {
    auto paths = GetCairoPathsFromSVG(Svg(d));
    // A fatal assertion cannot be used in a function that returns a value. The test runs on after
    // a failure, so the next line has to guard against an empty result.
    EXPECT_EQ(paths.size(), 1u);
    return paths.empty() ? "" : Describe(*paths[0]);
}

} // namespace

TEST(PathsFromSvg, CommandTableThroughCopyPath) {
    // After a close the copied path carries an extra move to the start of the subpath, hence the
    // final "M0,0" in the closed triangle.
    struct Case {
        const char* d;
        const char* copied;
    } cases[] = {
        {"M10 20L30 40 50 70", "M10,20 L30,40 L50,70"},
        {"m5 5 10 0", "M5,5 L15,5"},
        {"M1 1 m5 5 1 2", "M6,6 L7,8"}, // the drawing context keeps the last of two moves
        {"M 10 10 H 50 V 30 h -5 v -5", "M10,10 L50,10 L50,30 L45,30 L45,25"},
        {"M0 0C1 2 3 4 5 6S9 9 10 10", "M0,0 C1,2,3,4,5,6 C7,8,9,9,10,10"},
        {"M0 0c1 2 3 4 5 6s4 3 5 4", "M0,0 C1,2,3,4,5,6 C7,8,9,9,10,10"},
        {"M0 0Q10 0 20 20", "M0,0 C10,0,20,20,20,20"},
        {"M1 1q1 0 2 2", "M1,1 C2,1,3,3,3,3"},
        {"M0 0L5 0L5 5Z", "M0,0 L5,0 L5,5 Z M0,0"},
        {"M1e1 -2.5E-1L.5 .5", "M10,-0.25 L0.5,0.5"},
        {"M1e1-2 3 4", "M0,3"}, // a minus sign inside an exponent turns it negative: 1e-12 
        {"M0 0 L 10", "M0,0"}, // cut short
        {"", ""},
        {"M 5", ""},
        {"l5 5 10 20", "M0,0 L5,5 L15,25"}, // relative commands without a start begin at the origin
    };
    for (const auto& c : cases) EXPECT_EQ(Copied(c.d), c.copied) << c.d;
}

TEST(PathsFromSvg, ArcsFollowTheirFlags) {
    // The chord of 10 with radius 10 leaves two arcs: the small one rises about 1.34 from the
    // chord and the large one about 18.66. The limit of 10 used below separates them clearly.
    struct Case {
        const char* d;
        double endX, endY;
        bool below, large;
    } cases[] = {
        {"M0 0A10 10 0 0 0 10 0", 10, 0, true, false},
        {"M0 0A10 10 0 1 0 10 0", 10, 0, true, true},
        {"M0 0A10 10 0 0 1 10 0", 10, 0, false, false},
        {"M0 0A10 10 0 1 1 10 0", 10, 0, false, true},
        {"M5 5a10 10 0 0 1 10 0 10 10 0 0 1 10 0", 25, 5, false, false}, // relative, repeated
    };
    for (const auto& c : cases) {
        auto paths = GetCairoPathsFromSVG(Svg(c.d));
        ASSERT_EQ(paths.size(), 1u);
        const auto& segs = paths[0]->Segments();
        ASSERT_GE(segs.size(), 2u) << c.d;
        EXPECT_EQ(segs.back().kind, PathData::CurveTo) << c.d;
        EXPECT_NEAR(segs.back().pts[2].x, c.endX, 1e-6) << c.d;
        EXPECT_NEAR(segs.back().pts[2].y, c.endY, 1e-6) << c.d;
        double x1, y1, x2, y2;
        ASSERT_TRUE(paths[0]->Bounds(x1, y1, x2, y2));
        // The y axis points down, so the larger y lies below the chord. Both extents are measured
        // from the end point, which is level with the start in these cases.
        double down = y2 - c.endY, up = c.endY - y1;
        EXPECT_EQ(down > up, c.below) << c.d;
        EXPECT_EQ(std::max(down, up) > 10, c.large) << c.d;
    }
}

TEST(PathsFromSvg, OnePathObjectPerPathElement) {
    std::string doc = R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:svg="http://www.w3.org/2000/svg">)x"
                      R"x(<g><path d="M0 0L1 1"/></g><rect d="M9 9L8 8"/><svg:path d="M7 7L6 6"/>)x"
                      R"x(<PATH d="M5 5L4 4"/><defs><path d="M2 2 L3 3"/></defs><path d="none"/></svg>)x";
    auto paths = GetCairoPathsFromSVG(doc);
    // Only elements named exactly "path" count, at whatever depth, even inside defs. The rect, the
    // prefixed svg:path and the upper case PATH are passed over although they have path data.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(Describe(*paths[0]), "M0,0 L1,1");
    EXPECT_EQ(Describe(*paths[1]), "M2,2 L3,3");
    // Data without a single usable command still yields an object, so the results stay in step
    // with the accepted elements.
    EXPECT_TRUE(paths[2]->Empty());

    EXPECT_TRUE(GetCairoPathsFromSVG("<svg><rect/></svg>").empty());
    // A path element without a d attribute is an error, unlike one whose data is empty or
    // meaningless. A document that breaks off fails the same way.
    EXPECT_THROW(GetCairoPathsFromSVG("<svg><path/></svg>"), VbError);
    EXPECT_THROW(GetCairoPathsFromSVG("<svg><path"), VbError);
}
