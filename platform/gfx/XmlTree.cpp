/*
 * Parses UTF-8 XML with pugixml and keeps, beside its document, a flat vector of elements in
 * document order. Parse fills that vector, giving each entry its parent's index, its depth and a
 * raw node handle. Attribute edits go to both the node and the cached list, so lookups agree with
 * Serialize. Remove flags entries and leaves them in place, which keeps the stored parent indices
 * valid.
 */
#include "platform/gfx/XmlTree.h"

#include <pugixml.hpp>

#include <sstream>
#include <unordered_set>

#include "platform/core/VbError.h"

namespace pv {

struct XmlTree::Impl {
    pugi::xml_document doc;
};

namespace {

pugi::xml_node NodeOf(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }

} // namespace

// The result points into items_, so adding or removing an attribute can invalidate it.
const XmlTreeAttribute* XmlTreeAttributes::Item(std::string_view name) const {
    for (const auto& a : items_)
        if (a.name_ == name)
            return &a;
    return nullptr;
}

const XmlTreeAttribute& XmlTreeAttributes::ItemAt(int index) const {
    if (index < 0 || size_t(index) >= items_.size())
        Raise(vberr::Subscript);
    return items_[size_t(index)];
}

std::string XmlTreeElement::Text() const {
    if (removed_)
        return {};
    // Joins direct text and CDATA children only: x, then a child element holding y, then z gives
    // "xz".
    std::string r;
    for (pugi::xml_node c : NodeOf(node_).children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            r += c.value();
    return r;
}

void XmlTreeElement::RemoveAttribute(std::string_view name) {
    if (removed_)
        return;
    std::string n(name);
    NodeOf(node_).remove_attribute(n.c_str());
    auto& v = attrs_.items_;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].name_ == n) {
            v.erase(v.begin() + std::ptrdiff_t(i));
            break;
        }
}

void XmlTreeElement::SetAttribute(std::string_view name, std::string_view value) {
    if (removed_)
        return;
    std::string n(name), val(value);
    pugi::xml_node node = NodeOf(node_);
    pugi::xml_attribute a = node.attribute(n.c_str());
    if (!a)
        a = node.append_attribute(n.c_str());
    a.set_value(val.c_str());
    for (auto& x : attrs_.items_)
        if (x.name_ == n) {
            x.value_ = val;
            return;
        }
    XmlTreeAttribute na;
    na.name_ = n;
    na.value_ = val;
    attrs_.items_.push_back(std::move(na));
}

void XmlTreeElement::Remove() {
    if (removed_ || !tree_)
        return;
    auto& all = tree_->AllElements();
    // The index comes from the address, so this must be the element stored in the tree's vector,
    // not a copy.
    size_t i = size_t(this - all.data());
    // the element and its descendants follow each other in document order
    for (size_t k = i + 1; k < all.size() && all[k].depth_ > depth_; ++k) {
        // Removing the node destroys its whole subtree, so descendants lose their handles too.
        // With depths 0, 1, 2, 1, removing index 1 flags index 2 and stops at index 3.
        all[k].removed_ = true;
        all[k].node_ = nullptr;
    }
    pugi::xml_node node = NodeOf(node_);
    node.parent().remove_child(node);
    removed_ = true;
    node_ = nullptr;
}

bool XmlTreeElement::HasChildNodes() const {
    return !removed_ && NodeOf(node_).first_child();
}

XmlTree::XmlTree() : impl_(std::make_unique<Impl>()) {}
XmlTree::~XmlTree() = default;

std::shared_ptr<XmlTree> XmlTree::Parse(std::string_view text) {
    std::shared_ptr<XmlTree> t(new XmlTree());
    pugi::xml_parse_result r =
        t->impl_->doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r)
        Raise(vberr::InvalidCall,
              std::string("XML parse error: ") + r.description() + " at offset " + std::to_string(r.offset));
    // Iterative walk: deep documents must not exhaust the stack.
    struct Item {
        pugi::xml_node node;
        int parent, depth;
    };
    std::vector<Item> stack;
    std::unordered_set<std::string_view> seen;
    // Siblings are pushed last to first, so the stack pops them in document order, which Remove
    // relies on.
    for (pugi::xml_node c = t->impl_->doc.last_child(); c; c = c.previous_sibling())
        if (c.type() == pugi::node_element)
            stack.push_back({c, -1, 0});
    // pugixml is lenient where XML is not
    if (stack.size() != 1)
        Raise(vberr::InvalidCall, "XML parse error: the document needs exactly one root element");
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        XmlTreeElement e;
        e.name_ = it.node.name();
        e.parent_ = it.parent;
        e.depth_ = it.depth;
        e.node_ = it.node.internal_object();
        e.tree_ = t.get();
        seen.clear();
        for (pugi::xml_attribute a : it.node.attributes()) {
            if (!seen.insert(a.name()).second)
                Raise(vberr::InvalidCall, std::string("XML parse error: repeated attribute ") + a.name());
            XmlTreeAttribute x;
            x.name_ = a.name();
            x.value_ = a.value();
            e.attrs_.items_.push_back(std::move(x));
        }
        // This is the position e is about to take; its children carry it as their parent, while
        // the root has -1.
        int index = int(t->elements_.size());
        t->elements_.push_back(std::move(e));
        for (pugi::xml_node c = it.node.last_child(); c; c = c.previous_sibling())
            if (c.type() == pugi::node_element)
                stack.push_back({c, index, it.depth + 1});
    }
    return t;
}

// Comments, processing instructions and whitespace-only text do not come back, since parse_default
// drops them on loading. The raw format adds no indentation or line breaks.
std::string XmlTree::Serialize() const {
    std::ostringstream os;
    impl_->doc.save(os, "", pugi::format_raw, pugi::encoding_utf8);
    return os.str();
}

} // namespace pv
