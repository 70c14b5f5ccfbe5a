/*
 * Decides whether a drawing's bytes have the form the normaliser writes, by allow lists: an
 * element, attribute or style property not named here refuses the whole drawing. InNormalisedForm
 * walks the tags once with a stack of open elements and passes the rest of each opening tag to
 * Attributes, which hands every value to the check for its name. The checks look at views into the
 * caller's bytes and keep nothing between calls. Only the form is judged, not whether an id exists
 * or how large a number is.
 */
#include "select/NormalisedDrawing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pv {

namespace {

using std::string_view;

// The writer's first line and root element for 256 x 256 units.
constexpr string_view kStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                               "width=\"256pt\" height=\"256pt\" viewBox=\"0 0 256 256\" version=\"1.1\">";
constexpr string_view kRoot = "svg";
// The root is left out, so a second svg element inside the first is refused.
constexpr string_view kElements[] = {"g",       "path",           "rect",           "use",  "image",
                                     "defs",    "clipPath",       "mask",           "pattern",
                                     "filter",  "linearGradient", "radialGradient", "stop", "feColorMatrix"};
// The writer nests a few levels (a mask's group in the definitions), however deep the drawing's own groups.
constexpr size_t kMostDepth = 64;
constexpr string_view kPicture = "data:image/png;base64,";

constexpr bool Space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
constexpr bool Digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The characters of path data, of ids and of base64, by the bits of a table (most of a drawing's bytes are
// path data and pictures).
constexpr uint8_t kPathCharacter = 1, kIdCharacter = 2, kBase64Character = 4;
// Built at compile time, so a check costs one lookup per byte. A character can belong to several
// kinds: 'e' has all three bits (7), '-' is for paths and ids (3), '+' for base64 alone (4).
constexpr std::array<uint8_t, 256> kCharacters = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        // Bytes from 128 up match none of the comparisons, whether char is signed or not, so their
        // entries stay 0 and they are refused wherever the table is used.
        const bool digit = Digit(char(c)), letter = Letter(char(c));
        if (digit || c == ' ' || c == '.' || c == '-' || c == 'e' || c == 'M' || c == 'L' || c == 'C' || c == 'Z')
            table[size_t(c)] |= kPathCharacter;
        if (digit || letter || c == '_' || c == '-') table[size_t(c)] |= kIdCharacter;
        if (digit || letter || c == '+' || c == '/' || c == '=') table[size_t(c)] |= kBase64Character;
    }
    return table;
}();

// An empty view passes; a caller that needs at least one character, as Id does, tests for it. The
// cast to uint8_t keeps a negative char from indexing outside the table.
bool All(string_view v, uint8_t kind) {
    for (const char c : v)
        if (!(kCharacters[uint8_t(c)] & kind)) return false;
    return true;
}

// Moves i past a run of digits and fails when there is none.
bool Digits(string_view v, size_t& i) {
    const size_t from = i;
    while (i < v.size() && Digit(v[i])) ++i;
    return i > from;
}

// -12.5, 3e-7, 100%.
bool Number(string_view v) {
    // For 3e-7, i goes to 1 after the 3, to 3 after the e and the sign, and to 4, the end, after
    // the 7.
    size_t i = 0;
    if (i < v.size() && v[i] == '-') ++i;
    if (!Digits(v, i)) return false;
    // The point is stepped over before the digits are read, and at least one must follow: "12." is
    // refused.
    if (i < v.size() && v[i] == '.' && !Digits(v, ++i)) return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        if (++i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
        if (!Digits(v, i)) return false;
    }
    if (i < v.size() && v[i] == '%') ++i;
    // Anything left over refuses the value, such as the unit in "5px".
    return i == v.size();
}

// `count` numbers (any number when 0), each after one separator.
bool Numbers(string_view v, char separator, size_t count = 0) {
    size_t n = 0;
    for (;;) {
        const size_t end = v.find(separator);
        // At the last piece end is npos, and substr takes the rest. An empty piece is no number,
        // so a leading, doubled or trailing separator is refused.
        if (!Number(v.substr(0, end))) return false;
        ++n;
        if (end == string_view::npos) return count == 0 || n == count;
        v.remove_prefix(end + 1);
    }
}

bool Id(string_view v) { return !v.empty() && All(v, kIdCharacter); }

// The two tests need at least 6 characters between them, so size() - 6 cannot wrap. "url(#a)" has
// 7 and gives the id "a"; "url(#)" gives an empty one and is refused.
bool Url(string_view v) { return v.starts_with("url(#") && v.ends_with(')') && Id(v.substr(5, v.size() - 6)); }

bool Matrix(string_view v) {
    return v.starts_with("matrix(") && v.ends_with(')') && Numbers(v.substr(7, v.size() - 8), ',', 6);
}

// Moves, lines, curves and closes.
bool PathData(string_view v) { return All(v, kPathCharacter); }

// An element of the drawing, or a picture in PNG.
bool Href(string_view v) {
    // A reference can thus only point into the same drawing or carry its picture with it, never
    // name a file or an address.
    if (v.starts_with('#')) return Id(v.substr(1));
    return v.starts_with(kPicture) && All(v.substr(kPicture.size()), kBase64Character);
}

bool Paint(string_view v) {
    return v == "none" || Url(v) ||
           (v.starts_with("rgb(") && v.ends_with(')') && Numbers(v.substr(4, v.size() - 5), ',', 3));
}

bool OneOf(string_view v, std::initializer_list<string_view> words) {
    return std::find(words.begin(), words.end(), v) != words.end();
}
bool Rule(string_view v) { return OneOf(v, {"nonzero", "evenodd"}); }
bool Units(string_view v) { return OneOf(v, {"userSpaceOnUse", "objectBoundingBox"}); }

bool Property(string_view name, string_view v) {
    if (OneOf(name, {"fill", "stroke", "stop-color"})) return Paint(v);
    if (OneOf(name, {"fill-opacity", "stroke-opacity", "stop-opacity", "opacity", "stroke-width", "stroke-miterlimit",
                     "stroke-dashoffset"}))
        return Number(v);
    if (name == "stroke-dasharray") return v == "none" || Numbers(v, ',');
    if (name == "fill-rule" || name == "clip-rule") return Rule(v);
    if (name == "stroke-linecap") return OneOf(v, {"butt", "round", "square"});
    if (name == "stroke-linejoin") return OneOf(v, {"miter", "round", "bevel"});
    return false;
}

// " stroke:none;fill:rgb(0%,0%,0%);".
bool Style(string_view v) {
    while (!v.empty()) {
        // Without a semicolon the rest is the last declaration; the bound below keeps the removal
        // within the view.
        const size_t end = std::min(v.find(';'), v.size());
        string_view declaration = v.substr(0, end);
        v.remove_prefix(std::min(end + 1, v.size()));
        while (!declaration.empty() && Space(declaration.front())) declaration.remove_prefix(1);
        if (declaration.empty()) continue;
        // Blanks are dropped only before a declaration: "fill: none" leaves " none" as the value,
        // which Paint refuses.
        const size_t colon = declaration.find(':');
        if (colon == string_view::npos || !Property(declaration.substr(0, colon), declaration.substr(colon + 1)))
            return false;
    }
    return true;
}

// The name alone picks the check, whichever element carries the attribute.
bool Attribute(string_view name, string_view v) {
    if (name == "d") return PathData(v);
    if (name == "style") return Style(v);
    if (name == "id") return Id(v);
    if (OneOf(name, {"x", "y", "width", "height", "x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy", "offset",
                     "opacity"}))
        return Number(v);
    if (name == "xlink:href") return Href(v);
    if (OneOf(name, {"transform", "patternTransform", "gradientTransform"})) return Matrix(v);
    if (OneOf(name, {"clip-path", "mask", "filter"})) return Url(v);
    if (OneOf(name, {"patternUnits", "gradientUnits", "filterUnits", "maskUnits"})) return Units(v);
    if (name == "clip-rule" || name == "fill-rule") return Rule(v);
    if (name == "spreadMethod") return OneOf(v, {"pad", "reflect", "repeat"});
    if (name == "values") return Numbers(v, ' ');
    if (name == "type") return v == "matrix";
    if (name == "in") return v == "SourceGraphic";
    return false;
}

// ` name="value"` again and again, then blanks.
bool Attributes(string_view tag) {
    for (;;) {
        size_t i = 0;
        while (i < tag.size() && Space(tag[i])) ++i;
        if (i == tag.size()) return true;
        // Each attribute needs a blank before it, the first too. This also stops an element name
        // with a tail: "rect2" is read as rect, and the "2" left over fails here.
        if (i == 0) return false;
        const size_t from = i;
        while (i < tag.size() && (Letter(tag[i]) || Digit(tag[i]) || tag[i] == ':' || tag[i] == '-')) ++i;
        const string_view name = tag.substr(from, i - from);
        // Only double quotes directly after the equals sign are taken.
        if (tag.substr(i, 2) != "=\"") return false;
        const size_t close = tag.find('"', i + 2);
        if (close == string_view::npos || !Attribute(name, tag.substr(i + 2, close - i - 2))) return false;
        tag.remove_prefix(close + 1);
    }
}

} // namespace

bool InNormalisedForm(const Bytes& svg) {
    string_view s(reinterpret_cast<const char*>(svg.data()), svg.size());
    if (!s.starts_with(kStart)) return false;
    s.remove_prefix(kStart.size());
    // kStart has already opened the root, so the stack starts with it and is not empty at any tag.
    // The names are views into svg.
    std::vector<string_view> open{kRoot};
    while (!s.empty()) {
        if (Space(s.front())) {
            s.remove_prefix(1);
            continue;
        }
        // A '>' inside a quoted value would end the tag early, leaving a quote unclosed, which
        // Attributes refuses. Text between tags fails the test for '<'.
        const size_t end = s.find('>');
        if (s.front() != '<' || end == string_view::npos) return false;
        string_view tag = s.substr(1, end - 1);
        s.remove_prefix(end + 1);
        if (tag.starts_with('/')) {
            if (tag.substr(1) != open.back()) return false;
            open.pop_back();
            // Once the root is closed, only blanks may follow.
            if (open.empty()) return std::all_of(s.begin(), s.end(), Space);
            continue;
        }
        const bool empty = tag.ends_with('/');
        if (empty) tag.remove_suffix(1);
        size_t n = 0;
        while (n < tag.size() && Letter(tag[n])) ++n;
        const string_view name = tag.substr(0, n);
        // Comments, CDATA and doctypes start with '!', so their name is empty and not in the list.
        if (std::find(std::begin(kElements), std::end(kElements), name) == std::end(kElements) ||
            !Attributes(tag.substr(n)))
            return false;
        if (!empty) {
            // The root counts, so at most 63 elements can be open inside it; self-closing ones
            // take no place.
            if (open.size() == kMostDepth) return false;
            open.push_back(name);
        }
    }
    // The bytes ended before the root was closed, as in a drawing cut short.
    return false;
}

} // namespace pv
