#include "model/modSvgText.h"

#include "platform/core/VbError.h"
#include "platform/gfx/XmlTree.h"

namespace pv::modSvgText {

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
        if (!d) Raise(vberr::ObjectNotSet, "Object variable or With block variable not set");
        out.push_back(d->Value());
    }
    return out;
}

} // namespace pv::modSvgText
