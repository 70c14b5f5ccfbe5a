/*
 * Turns SVG path text into drawing calls in two steps. A character scanner first flattens the text
 * into parallel lists of command codes and numbers, one pair per number. The replay then walks
 * these lists, takes as many entries as each command needs and calls a sink, which here forwards
 * to a drawing context. The codes are the contract between the two steps: a nonzero code marks a
 * command's first number and 0 marks the numbers after it. For whole SVG documents the steps run
 * once per path text, each on its own small surface.
 */
#include "model/modParser.h"

#include <cmath>
#include <limits>

#include "model/modSvgText.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"

namespace pv::modParser {

namespace {

// Up to 16, odd codes are absolute commands and even ones their relative forms. The table in
// NumbersOf and the switch in RenderPath rely on the same values, so the three must change
// together. Any other character gives 0, which Run treats as a plain separator.
int CommandCode(char c) {
    switch (c) {
    case 'M': return 1;
    case 'm': return 2;
    case 'L': return 3;
    case 'l': return 4;
    case 'A': return 5;
    case 'a': return 6;
    case 'H': return 7;
    case 'h': return 8;
    case 'V': return 9;
    case 'v': return 10;
    case 'C': return 11;
    case 'c': return 12;
    case 'S': return 13;
    case 's': return 14;
    case 'Q': return 15;
    case 'q': return 16;
    case 'Z':
    case 'z': return 17;
    default: return 0;
    }
}

int NumbersOf(int code) {
    // Indexed by command code, so the code must lie in 0..17. A close counts one number because
    // its entry carries a placeholder 0.
    static const int counts[18] = {0, 2, 2, 2, 2, 7, 7, 1, 1, 1, 1, 6, 6, 4, 4, 4, 4, 1};
    return counts[code];
}

float ToFloat(double v) {
    // Values beyond the float range become infinite rather than undefined.
    constexpr double mx = std::numeric_limits<float>::max();
    if (v > mx) return std::numeric_limits<float>::infinity();
    if (v < -mx) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Holds at most one number open while scanning. The sign doubles as the open flag, so a number
// starting with a digit or a point must set it to 1.
struct Tokenizer {
    PathEntries& out;
    int sign = 0; // 0 none open, 1 positive, -1 negative
    double intPart = 0, fracDigits = 0, divisor = 0;
    int expState = 0; // 0 none, 1 positive, -1 negative
    double expDigits = 0;
    // The command waiting for its first number. It survives separators, as in "M 10", and Emit
    // resets it so that later numbers get 0.
    uint8_t code = 0;

    void Append(uint8_t c, float v) {
        out.codes.push_back(c);
        out.numbers.push_back(v);
    }

    void Emit() {
        if (sign == 0) return;
        // For "-5.25" the sign is -1, intPart 5, fracDigits 25 and divisor 100, which gives -5.25.
        double v = divisor == 0 ? sign * intPart : sign * (intPart + fracDigits / divisor);
        float stored = ToFloat(v);
        if (expState != 0) {
            // "2.5e-2" has expDigits 2, so 2.5 is divided by 100.
            double p = std::pow(10.0, expDigits);
            stored = ToFloat(expState > 0 ? double(stored) * p : double(stored) / p);
        }
        Append(code, stored);
        code = 0;
        sign = 0;
        intPart = fracDigits = divisor = 0;
        expState = 0;
        expDigits = 0;
    }

    void Run(std::string_view s) {
        for (size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            if (c >= '0' && c <= '9') {
                int d = c - '0';
                if (sign == 0) sign = 1;
                if (expState != 0) expDigits = expDigits * 10 + d;
                else if (divisor == 0) intPart = intPart * 10 + d;
                else if (divisor < 1e9) {
                    // The divisor grows from 1 to 1e9, so nine decimals are kept and further ones
                    // are dropped.
                    fracDigits = fracDigits * 10 + d;
                    divisor *= 10;
                }
            } else if (c == '-') {
                // A minus also separates numbers: "10-5" emits 10 and opens -5. Right after an
                // exponent letter it makes the exponent negative instead.
                if (expState != 0) expState = -1;
                else {
                    Emit();
                    sign = -1;
                }
            } else if (c == '.') {
                if (sign == 0) sign = 1;
                divisor = 1;
            } else if (c == 'E' || c == 'e') {
                if (sign != 0) {
                    expState = 1;
                    expDigits = 0;
                }
            } else {
                Emit();
                int cmd = CommandCode(c);
                if (cmd == 17) {
                    if (i + 1 < s.size()) {
                        code = 17;
                        sign = 1; // an open 0, emitted as the close entry by the next separator
                    } else {
                        Append(17, 0);
                    }
                } else if (cmd != 0) {
                    code = static_cast<uint8_t>(cmd);
                }
            }
        }
        // The last number has no separator after it to emit it.
        Emit();
    }
};

} // namespace

void ParsePoints(std::string_view pathData, PathEntries& entries) {
    // A fresh tokenizer per text: no pending command carries over from an earlier call on the same
    // entries.
    Tokenizer t{entries};
    t.Run(pathData);
}

void RenderPath(PathSink& sink, const PathEntries& entries) {
    const size_t count = entries.Count();
    if (count < 2) return;
    double rx = 0, ry = 0; // second control point of the last cubic curve
    int prev = 0;
    size_t pos = 0;
    while (pos < count) {
        int code = entries.codes[pos];
        // Repeated numbers reuse the last command, except that a move continues as lines: "M0 0 10
        // 0 10 10" is one move and two lines.
        if (code == 0) code = prev == 1 ? 3 : prev == 2 ? 4 : prev;
        // Code 0 here means numbers before any command. They are skipped singly, since a count of
        // 0 would leave pos standing still.
        if (code == 0 || code > 17) {
            ++pos;
            continue;
        }
        const size_t n = NumbersOf(code);
        if (pos + n > count) break; // data cut short
        // Reads the command's k-th number. The check above keeps k below n within the list.
        auto a = [&](size_t k) { return double(entries.numbers[pos + k]); };
        double cx = 0, cy = 0;
        switch (code) {
        case 1: sink.MoveTo(a(0), a(1)); break;
        case 2:
            // A leading relative move has no current point to be relative to, so its numbers are
            // taken as absolute.
            if (pos == 0) sink.MoveTo(a(0), a(1));
            else sink.RelMoveTo(a(0), a(1));
            break;
        case 3: sink.LineTo(a(0), a(1)); break;
        case 4: sink.RelLineTo(a(0), a(1)); break;
        case 5: sink.SvgArcTo(a(0), a(1), a(2), a(3) != 0, a(4) != 0, a(5), a(6)); break;
        case 6: sink.RelSvgArcTo(a(0), a(1), a(2), a(3) != 0, a(4) != 0, a(5), a(6)); break;
        case 7:
            sink.GetCurrentPoint(cx, cy);
            // The sink has no horizontal line, so the current y is fetched to complete the point.
            sink.LineTo(a(0), cy);
            break;
        case 8: sink.RelLineTo(a(0), 0); break;
        case 9:
            sink.GetCurrentPoint(cx, cy);
            sink.LineTo(cx, a(0));
            break;
        case 10: sink.RelLineTo(0, a(0)); break;
        case 11:
            sink.CurveTo(a(0), a(1), a(2), a(3), a(4), a(5));
            rx = a(2);
            ry = a(3);
            break;
        case 12:
            // The current point must be read before the curve moves it, because the kept control
            // point is absolute while the numbers are relative to the curve's start.
            sink.GetCurrentPoint(cx, cy);
            sink.RelCurveTo(a(0), a(1), a(2), a(3), a(4), a(5));
            rx = cx + a(2);
            ry = cy + a(3);
            break;
        case 13:
            sink.GetCurrentPoint(cx, cy);
            // The first control point mirrors the kept one about the current point: with the
            // current point (10, 0) and the kept one (8, 5) it is (12, -5).
            sink.CurveTo(2 * cx - rx, 2 * cy - ry, a(0), a(1), a(2), a(3));
            rx = a(0);
            ry = a(1);
            break;
        case 14:
            sink.GetCurrentPoint(cx, cy);
            // The same mirroring as an offset from the current point: (10, 0) and (8, 5) give (2,
            // -5).
            sink.RelCurveTo(cx - rx, cy - ry, a(0), a(1), a(2), a(3));
            rx = cx + a(0);
            ry = cy + a(1);
            break;
        case 15: sink.CurveTo(a(0), a(1), a(2), a(3), a(2), a(3)); break;
        case 16: sink.RelCurveTo(a(0), a(1), a(2), a(3), a(2), a(3)); break;
        case 17: sink.ClosePath(); break;
        }
        pos += n;
        // Stores the resolved code, not the 0 read, so a run of repeats keeps its command.
        prev = code;
    }
}

void RenderPath(DrawingContext& cc, const PathEntries& entries) {
    ContextPathSink sink(cc);
    // Picks the sink overload. The path is added to the context's current path, which is neither
    // cleared nor painted here.
    RenderPath(sink, entries);
}

std::vector<std::shared_ptr<PathData>> GetCairoPathsFromSVG(std::string_view svgText, bool rectangles) {
    std::vector<std::shared_ptr<PathData>> paths;
    for (const std::string& d : modSvgText::PathDataValues(svgText, rectangles)) {
        PathEntries entries;
        ParsePoints(d, entries);
        // The surface only supplies a context to build the path in. A new one for each text keeps
        // earlier outlines out of the copy.
        auto surface = CairoEngine::Instance().NewSurface(1, 1, 0);
        auto cc = surface->NewContext();
        RenderPath(*cc, entries);
        paths.push_back(cc->CopyPath(false, 0.1));
    }
    return paths;
}

// These forward unchanged to the context, which is held by reference and must outlive the sink.
void ContextPathSink::MoveTo(double x, double y) { cc_.MoveTo(x, y); }
void ContextPathSink::RelMoveTo(double dx, double dy) { cc_.RelMoveTo(dx, dy); }
void ContextPathSink::LineTo(double x, double y) { cc_.LineTo(x, y); }
void ContextPathSink::RelLineTo(double dx, double dy) { cc_.RelLineTo(dx, dy); }
void ContextPathSink::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    cc_.CurveTo(x1, y1, x2, y2, x3, y3);
}
void ContextPathSink::RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    cc_.RelCurveTo(dx1, dy1, dx2, dy2, dx3, dy3);
}
void ContextPathSink::SvgArcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, double x, double y) {
    cc_.SvgArcTo(rx, ry, rotation, largeArc, sweep, x, y);
}
void ContextPathSink::RelSvgArcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, double dx,
                                  double dy) {
    cc_.RelSvgArcTo(rx, ry, rotation, largeArc, sweep, dx, dy);
}
void ContextPathSink::GetCurrentPoint(double& x, double& y) { cc_.GetCurrentPoint(x, y); }
void ContextPathSink::ClosePath() { cc_.ClosePath(); }

} // namespace pv::modParser
