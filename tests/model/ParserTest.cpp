/*
 * Checks the path data parser in two stages, without a graphics library. ParsePoints turns the
 * text into a flat list of entries, each a command code with a number, and RenderPath replays that
 * list as calls on a PathSink. Recorder is such a sink: it writes the calls as absolute
 * coordinates, so relative and absolute input can be compared as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "model/modParser.h"

using namespace pv::modParser;

namespace {

PathEntries Parse(std::string_view d) {
    PathEntries e;
    ParsePoints(d, e);
    return e;
}

std::string Entries(const PathEntries& e) {
    std::ostringstream s;
    // Code 0 marks a number that continues the command before it. A close has no number of its own
    // and shows up as code 17 with 0.
    for (size_t i = 0; i < e.Count(); ++i) s << "(" << int(e.codes[i]) << "," << e.numbers[i] << ")";
    return s.str();
}

// Writes every call as text, tracking the current point like a drawing context does.
class Recorder : public PathSink {
public:
    std::ostringstream log;
    // The current point, followed by the start of the subpath, to which a close returns.
    double x = 0, y = 0, sx = 0, sy = 0;

    void MoveTo(double a, double b) override { log << "M" << a << "," << b << " "; x = sx = a; y = sy = b; }
    // Relative calls are resolved against the current point and passed to the absolute ones, so
    // each drawing step is logged in one place.
    void RelMoveTo(double a, double b) override { MoveTo(x + a, y + b); }
    void LineTo(double a, double b) override { log << "L" << a << "," << b << " "; x = a; y = b; }
    void RelLineTo(double a, double b) override { LineTo(x + a, y + b); }
    void CurveTo(double a, double b, double c, double d, double e, double f) override {
        log << "C" << a << "," << b << "," << c << "," << d << "," << e << "," << f << " ";
        x = e;
        y = f;
    }
    // All three points count from the point where the curve starts. The sums are formed before
    // CurveTo moves the current point.
    void RelCurveTo(double a, double b, double c, double d, double e, double f) override {
        CurveTo(x + a, y + b, x + c, y + d, x + e, y + f);
    }
    void SvgArcTo(double rx, double ry, double rot, bool large, bool sweep, double a, double b) override {
        log << "A" << rx << "," << ry << "," << rot << "," << large << "," << sweep << "," << a << "," << b << " ";
        x = a;
        y = b;
    }
    // Only the end point is relative; radii, rotation and flags pass through unchanged.
    void RelSvgArcTo(double rx, double ry, double rot, bool large, bool sweep, double a, double b) override {
        SvgArcTo(rx, ry, rot, large, sweep, x + a, y + b);
    }
    void GetCurrentPoint(double& a, double& b) override { a = x; b = y; }
    void ClosePath() override { log << "Z "; x = sx; y = sy; }
};

std::string Replay(std::string_view d) {
    Recorder r;
    RenderPath(r, Parse(d));
    std::string s = r.log.str();
    // Each call leaves a trailing space. The check comes first because pop_back on an empty string
    // is undefined.
    if (!s.empty()) s.pop_back();
    return s;
}

} // namespace

TEST(PathParser, Tokenizer) {
    // A number ends where the next one can begin, so "1-2" gives 1 and -2 without a separator.
    struct Case {
        const char* d;
        const char* entries;
    } cases[] = {
        {"M10 20L30 40 50 60", "(1,10)(0,20)(3,30)(0,40)(0,50)(0,60)"},
        {"1-2", "(0,1)(0,-2)"},
        {"1,2", "(0,1)(0,2)"},
        {"1 2", "(0,1)(0,2)"},
        {"-1.5e2", "(0,-150)"},
        {"2.5E-1", "(0,0.25)"},
        {"+5", "(0,5)"},
        {".5.5", "(0,5.5)"},            // a second point restarts the fraction, digits run on
        {"M.5-.5", "(1,0.5)(0,-0.5)"},
        {"Z M 0 0", "(17,0)(1,0)(0,0)"},
        {"Z-1", "(17,0)(0,-1)"},
        {"M1 1z", "(1,1)(0,1)(17,0)"},
        {"e5", "(0,5)"},                // an exponent letter without a number is nothing
        {"T 1 2", "(0,1)(0,2)"},        // unknown letters only separate
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Entries(Parse(c.d)), c.entries) << c.d;

    // at most nine fraction digits count
    auto e = Parse("0.1234567891");
    ASSERT_EQ(e.Count(), 1u);
    EXPECT_FLOAT_EQ(e.numbers[0], 0.123456789f);
    // a huge number is infinite, not undefined
    e = Parse("1e99999");
    // Stops the test here if there is no entry, since the next line reads the first one.
    ASSERT_EQ(e.Count(), 1u);
    EXPECT_TRUE(std::isinf(e.numbers[0]));
}

TEST(PathParser, ReplayEveryCommand) {
    // A smooth curve mirrors the previous second control point at the current point: with (3,4)
    // and end (5,6) that gives (7,8). A quadratic curve is passed on as a cubic one whose second
    // control point is its end point. Pairs that follow a move draw lines, and H and V keep the
    // other coordinate.
    struct Case {
        const char* d;
        const char* calls;
    } cases[] = {
        {"M10 20L30 40 50 60", "M10,20 L30,40 L50,60"},
        {"m5 5 10 0", "M5,5 L15,5"},                        // leading relative move is absolute
        {"M1 1 m5 5 1 1", "M1,1 M6,6 L7,7"},
        {"M10 10 l5 5 5 5", "M10,10 L15,15 L20,20"},
        {"M 10 10 H 50 V 30 h -5 v -5", "M10,10 L50,10 L50,30 L45,30 L45,25"},
        {"M0 0C1 2 3 4 5 6", "M0,0 C1,2,3,4,5,6"},
        {"M1 1c1 1 2 2 3 3", "M1,1 C2,2,3,3,4,4"},
        {"M0 0C1 2 3 4 5 6S9 9 10 10", "M0,0 C1,2,3,4,5,6 C7,8,9,9,10,10"},
        {"M0 0c1 2 3 4 5 6s4 3 5 4", "M0,0 C1,2,3,4,5,6 C7,8,9,9,10,10"},
        {"M0 0S1 1 2 2", "M0,0 C0,0,1,1,2,2"},              // remembered point starts at (0, 0)
        {"M0 0Q10 0 20 20", "M0,0 C10,0,20,20,20,20"},
        {"M1 1q1 0 2 2", "M1,1 C2,1,3,3,3,3"},
        {"M0 0A5 5 0 1 0 10 0", "M0,0 A5,5,0,1,0,10,0"},
        {"M1 1a5 6 30 0 1 10 0 5 5 0 1 1 1 1", "M1,1 A5,6,30,0,1,11,1 A5,5,0,1,1,12,2"},
        {"M0 0L5 0L5 5Z M 9 9 L1 1z", "M0,0 L5,0 L5,5 Z M9,9 L1,1 Z"},
        {"M0 0L1 0Z-1 1", "M0,0 L1,0 Z Z Z"},                 // numbers after a close repeat the close
        {"M1e1 2E0 L 1e-1 0", "M10,2 L0.1,0"},
        {"M-1-2-3-4", "M-1,-2 L-3,-4"},
        {"M 5", ""},                                        // one entry: nothing drawn
        {"5 5 M 1 1", "M1,1"},                              // numbers without a command are skipped
    };
    for (const auto& c : cases) EXPECT_EQ(Replay(c.d), c.calls) << c.d;
}

TEST(PathParser, DataCutShortNeverReadsPastTheEnd) {
    // A command without all its numbers is dropped whole, while complete repeats before it remain:
    // "L1 1 2" still draws to 1,1 and only the lone 2 is lost.
    struct Case {
        const char* d;
        const char* calls;
    } cases[] = {
        {"M1 2 L3", "M1,2"},
        {"M0 0 C1 2 3 4 5", "M0,0"},
        {"M0 0 A 5 5 0 1", "M0,0"},
        {"M0 0 L1 1 2", "M0,0 L1,1"},
        {"M0 0 S1 1 2", "M0,0"},
        {"M0 0 Q1", "M0,0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Replay(c.d), c.calls) << c.d;
}
