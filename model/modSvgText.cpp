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

std::vector<std::string> PathDataValues(std::string_view svgText) {
    std::vector<std::string> out;
    auto tree = XmlTree::Parse(svgText);
    for (const auto& el : tree->AllElements()) {
        if (el.Name() != "path") continue;
        const XmlTreeAttribute* d = el.Attributes().Item("d");
        if (!d) Raise(vberr::ObjectNotSet, "Object variable or With block variable not set");
        out.push_back(d->Value());
    }
    return out;
}

} // namespace pv::modSvgText
