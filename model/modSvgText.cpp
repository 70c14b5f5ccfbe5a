/*
 * Pulls style and path data attributes out of SVG text, and rewrites an SVG document so that it
 * draws mirrored top to bottom and scaled in height. The two extractors parse the text and return
 * attribute texts in the order in which the tree lists its elements; parse errors go on to their
 * caller. The mirroring edits its own parsed tree element by element and gives nullopt as soon as
 * it meets a construct it has no rule for, so a partly edited tree is dropped and never returned.
 */
#include "model/modSvgText.h"

#include <charconv>
#include <cmath>

#include "platform/core/VbError.h"
#include "platform/gfx/XmlTree.h"

namespace pv::modSvgText {

// Elements without a style add nothing, so positions in the result do not match positions in the
// tree.
std::vector<std::string> StyleAttributeValues(std::string_view svgText) {
    std::vector<std::string> out;
    auto tree = XmlTree::Parse(svgText);
    for (const auto& el : tree->AllElements())
        if (const XmlTreeAttribute* a = el.Attributes().Item("style")) out.push_back(a->Value());
    return out;
}

namespace {

// The box of a "rect" element as path data.
std::string RectanglePathData(const XmlTreeAttributes& attributes) {
    auto number = [&](const char* name) {
        const XmlTreeAttribute* a = attributes.Item(name);
        return a ? a->Value() : std::string("0");
    };
    const std::string w = number("width"), h = number("height");
    // The attribute texts are joined without being parsed: x=10, y=20, width=30, height=40 gives
    // "M 10 20 h 30 v 40 h -30 Z".
    return "M " + number("x") + " " + number("y") + " h " + w + " v " + h + " h -" + w + " Z";
}

} // namespace

std::vector<std::string> PathDataValues(std::string_view svgText, bool rectangles) {
    std::vector<std::string> out;
    auto tree = XmlTree::Parse(svgText);
    for (const auto& el : tree->AllElements()) {
        if (rectangles && el.Name() == "rect") {
            out.push_back(RectanglePathData(el.Attributes()));
            continue;
        }
        if (el.Name() != "path") continue;
        const XmlTreeAttribute* d = el.Attributes().Item("d");
        // A path without data raises instead of being skipped, unlike a missing style in
        // StyleAttributeValues.
        if (!d) Raise(vberr::ObjectNotSet, "Object variable or With block variable not set");
        out.push_back(d->Value());
    }
    return out;
}

namespace {

std::string Number(double v) {
    // The shortest text that reads back as the same double takes at most 24 characters, so 32
    // suffice. to_chars ignores the locale, which keeps the decimal point a point.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A plain number (no unit), surrounding blanks allowed.
bool ReadNumber(std::string_view text, double& v) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    // The whole text must be used up, so "12px" fails. from_chars also accepts "inf" and "nan",
    // hence the isfinite test.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(v);
}

// A missing attribute passes, which is right only where the SVG default is among the allowed
// values.
bool HasValue(const XmlTreeElement& el, std::string_view name, std::initializer_list<std::string_view> allowed) {
    const XmlTreeAttribute* a = el.Attributes().Item(name);
    if (!a) return true;
    for (std::string_view v : allowed)
        if (a->Value() == v) return true;
    return false;
}

bool IsShape(std::string_view name) {
    for (std::string_view n : {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "image"})
        if (name == n) return true;
    return false;
}

} // namespace

std::optional<std::string> MirroredDocument(std::string_view svgText, double h) {
    // Written as !(h > 0) so that NaN is refused too; h is a divisor further down.
    if (!(h > 0) || !std::isfinite(h)) return std::nullopt;
    std::shared_ptr<XmlTree> tree;
    try {
        tree = XmlTree::Parse(svgText);
    } catch (const VbError&) {
        return std::nullopt; // not XML: the caller draws it through the SVG surface first
    }
    auto& all = tree->AllElements();
    if (all.empty() || all[0].Name() != "svg") return std::nullopt;
    {
        const XmlTreeAttribute* vb = all[0].Attributes().Item("viewBox");
        if (!vb) return std::nullopt;
        std::string box = vb->Value();
        for (char& c : box)
            if (c == ',') c = ' ';
        // Four numbers parted by blanks or commas, and nothing after them. Only "0 0 256 256" is
        // accepted, because the flip below is built around the centre line y = 128 of that box.
        double v[4];
        size_t at = 0;
        for (double& x : v) {
            const size_t start = box.find_first_not_of(' ', at);
            if (start == std::string::npos) return std::nullopt;
            at = box.find(' ', start);
            if (!ReadNumber(std::string_view(box).substr(start, at == std::string::npos ? at : at - start), x))
                return std::nullopt;
        }
        if (box.find_first_not_of(' ', at == std::string::npos ? box.size() : at) != std::string::npos ||
            v[0] != 0 || v[1] != 0 || v[2] != 256 || v[3] != 256)
            return std::nullopt;
    }
    // F: y to c - h y; every shape is drawn through F, every other transform T becomes F T F^-1.
    const double c = (1 + h) * 128;
    // With h = 0.5, c is 192: y 0 goes to 192, 256 to 64, and 128 stays where it is.
    const std::string flip = "matrix(1 0 0 " + Number(-h) + " 0 " + Number(c) + ")";
    // The inverse, from solving y' = c - h y for y: y = c / h - y' / h.
    const std::string back = "matrix(1 0 0 " + Number(-1 / h) + " 0 " + Number(c / h) + ")";
    auto transformOf = [](const XmlTreeElement& el) {
        const XmlTreeAttribute* t = el.Attributes().Item("transform");
        return t ? t->Value() : std::string();
    };
    for (size_t i = 1; i < all.size(); ++i) {
        XmlTreeElement& el = all[i];
        const std::string& name = el.Name();
        const XmlTreeAttribute* style = el.Attributes().Item("style");
        if (IsShape(name)) {
            // A clip, mask or filter of a shape would lie in its flipped space.
            if (el.Attributes().Item("clip-path") || el.Attributes().Item("mask") || el.Attributes().Item("filter"))
                return std::nullopt;
            if (style && (style->Value().find("clip-path") != std::string::npos ||
                           style->Value().find("mask") != std::string::npos ||
                           style->Value().find("filter") != std::string::npos))
                return std::nullopt;
            const std::string t = transformOf(el);
            // SVG applies a transform list from right to left, so the flip comes in front to act
            // after the shape's own transform.
            el.SetAttribute("transform", t.empty() ? flip : flip + " " + t);
        } else if (name == "g" || name == "use" || name == "clipPath") {
            // With objectBoundingBox the clip's content would be in fractions of a box, not in the
            // units the flip works in.
            if (name == "clipPath" && !HasValue(el, "clipPathUnits", {"userSpaceOnUse"})) return std::nullopt;
            std::string t = transformOf(el);
            if (name == "use") {
                double x = 0, y = 0;
                const XmlTreeAttribute* ax = el.Attributes().Item("x");
                const XmlTreeAttribute* ay = el.Attributes().Item("y");
                if ((ax && !ReadNumber(ax->Value(), x)) || (ay && !ReadNumber(ay->Value(), y))) return std::nullopt;
                // The x and y of a use act as a translation after its transform list. They are
                // folded into the list so that the flip pair encloses them as well: a shift of 10
                // down must become one of 10 h up.
                if (x != 0 || y != 0) t += (t.empty() ? "" : " ") + ("translate(" + Number(x) + " " + Number(y) + ")");
                el.RemoveAttribute("x");
                el.RemoveAttribute("y");
            }
            // Without a transform nothing is written, since flip and back would cancel out. The
            // shapes inside carry the flip themselves.
            if (!t.empty()) el.SetAttribute("transform", flip + " " + t + " " + back);
        } else if (name == "pattern") {
            // Its tile and content lie in the space of the shape it fills, which is flipped already.
            if (!HasValue(el, "patternUnits", {"userSpaceOnUse"}) || !el.Attributes().Item("patternUnits") ||
                !HasValue(el, "patternContentUnits", {"userSpaceOnUse"}) || el.Attributes().Item("viewBox") ||
                el.Attributes().Item("href") || el.Attributes().Item("xlink:href"))
                return std::nullopt;
            double y = 0, height = 0;
            const XmlTreeAttribute* ay = el.Attributes().Item("y");
            const XmlTreeAttribute* ah = el.Attributes().Item("height");
            if ((ay && !ReadNumber(ay->Value(), y)) || !ah || !ReadNumber(ah->Value(), height)) return std::nullopt;
            // The flip swaps the tile's edges, so the old bottom edge gives the new y. With h =
            // 0.5 (c = 192), y = 64 and height = 32 become y = 144 and height = 16.
            el.SetAttribute("y", Number(c - h * (y + height)));
            el.SetAttribute("height", Number(h * height));
            const XmlTreeAttribute* pt = el.Attributes().Item("patternTransform");
            // The shapes in the tile are flipped by this loop, and so is the shape it fills.
            // Applying back first cancels one of the two flips, so the pattern is not turned over
            // twice.
            el.SetAttribute("patternTransform", pt ? pt->Value() + " " + back : back);
        } else if (name == "mask") {
            if (!HasValue(el, "maskUnits", {"objectBoundingBox"}) ||
                !HasValue(el, "maskContentUnits", {"userSpaceOnUse"}))
                return std::nullopt;
        } else if (name == "filter") {
            if (!HasValue(el, "filterUnits", {"objectBoundingBox"}) ||
                !HasValue(el, "primitiveUnits", {"userSpaceOnUse"}))
                return std::nullopt;
        } else if (name == "feColorMatrix") {
            // A region of its own would have to be flipped as well, so it is refused.
            for (const char* region : {"x", "y", "width", "height"})
                if (el.Attributes().Item(region)) return std::nullopt;
        } else if (name == "symbol") {
            // A viewBox would give the symbol's content a coordinate system other than the one the
            // flip assumes.
            if (el.Attributes().Item("viewBox")) return std::nullopt;
        } else if (name != "defs" && name != "linearGradient" && name != "radialGradient" && name != "stop" &&
                   name != "title" && name != "desc" && name != "metadata") {
            // Unknown elements, such as text, end the attempt rather than pass through unflipped.
            // Gradients pass unchanged because they are laid out in the space of the shape they
            // paint, which already has the flip.
            return std::nullopt;
        }
    }
    return tree->Serialize();
}

} // namespace pv::modSvgText
