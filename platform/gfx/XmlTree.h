#pragma once
// A parsed XML document (pugixml): elements in document order, attributes by name, light editing.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class XmlTree;

class XmlTreeAttribute {
public:
    const std::string& Name() const { return name_; }
    const std::string& Value() const { return value_; } // entity-decoded

private:
    friend class XmlTree;
    friend class XmlTreeElement;
    friend class XmlTreeAttributes;
    std::string name_, value_;
};

class XmlTreeAttributes {
public:
    int Count() const { return int(items_.size()); }
    // nullptr when the element has no attribute of that name (exact, case-sensitive).
    const XmlTreeAttribute* Item(std::string_view name) const;
    const XmlTreeAttribute& ItemAt(int index) const; // 9 when out of range

private:
    friend class XmlTree;
    friend class XmlTreeElement;
    std::vector<XmlTreeAttribute> items_;
};

class XmlTreeElement {
public:
    const std::string& Name() const { return name_; } // qualified name as written ("svg:path")
    const XmlTreeAttributes& Attributes() const { return attrs_; }
    // Text of the element's direct text children.
    std::string Text() const;
    // Index of the parent in AllElements, -1 for the document element.
    int ParentIndex() const { return parent_; }
    int Depth() const { return depth_; }

    // Editing (changes the document that Serialize writes; this snapshot is updated too).
    void RemoveAttribute(std::string_view name);
    void SetAttribute(std::string_view name, std::string_view value);
    // Removes the element from its parent; later calls on it do nothing.
    void Remove();
    bool Removed() const { return removed_; }
    // Whether the element still has child nodes of any kind (elements, text, comments).
    bool HasChildNodes() const;

private:
    friend class XmlTree;
    std::string name_;
    XmlTreeAttributes attrs_;
    int parent_ = -1;
    int depth_ = 0;
    bool removed_ = false;
    void* node_ = nullptr; // pugi::xml_node_struct*
    XmlTree* tree_ = nullptr;
};

class XmlTree {
public:
    // Raises VbError 5 with the parser's message and offset when the text is not well-formed XML.
    // A document type declaration is skipped; its entities are never expanded and nothing is loaded.
    static std::shared_ptr<XmlTree> Parse(std::string_view text);
    ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    // Every element at every depth, in document order.
    std::vector<XmlTreeElement>& AllElements() { return elements_; }
    const std::vector<XmlTreeElement>& AllElements() const { return elements_; }
    // The (edited) document as text, without added indentation.
    std::string Serialize() const;

private:
    XmlTree();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<XmlTreeElement> elements_;
};

} // namespace pv
