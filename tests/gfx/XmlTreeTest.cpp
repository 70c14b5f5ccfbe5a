/*
 * Checks how XML text becomes a flat list of elements in document order, and how edits to that
 * list show up when the tree is serialized. A test parses a short text, picks elements by their
 * index in the list and follows parent index and depth to confirm the nesting. Removed elements
 * keep their place in the list, so an index found before an edit still names the same element
 * after it.
 */
#include <gtest/gtest.h>

#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/XmlTree.h"

using namespace pv;

TEST(XmlTree, ElementsInDocumentOrderWithDecodedAttributes) {
    auto t = CairoEngine::ParseXmlText(
        R"x(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" xmlns:svg="http://www.w3.org/2000/svg">)x"
        R"x(<defs><symbol id="g1"><path d="M 0 0"/></symbol></defs>)x"
        R"x(<g><svg:path style="fill:rgb(50%,0%,0%)" d="M 1 1 &amp; &#x41;"/></g><path/></svg>)x");
    std::vector<std::string> names;
    for (const auto& e : t->AllElements())
        names.push_back(e.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"svg", "defs", "symbol", "path", "g", "svg:path", "path"}));
    // The list starts svg 0, defs 1, symbol 2, path 3, g 4, so index 5 is the prefixed svg:path,
    // whose parent is 4.
    const auto& el = t->AllElements()[5];
    ASSERT_NE(el.Attributes().Item("d"), nullptr);
    EXPECT_EQ(el.Attributes().Item("d")->Value(), "M 1 1 & A");
    EXPECT_EQ(el.Attributes().Item("style")->Value(), "fill:rgb(50%,0%,0%)");
    EXPECT_EQ(el.Attributes().Item("Style"), nullptr);
    EXPECT_EQ(el.Attributes().Count(), 2);
    EXPECT_THROW(el.Attributes().ItemAt(2), VbError);
    EXPECT_EQ(el.ParentIndex(), 4);
    EXPECT_EQ(t->AllElements()[3].Depth(), 3);
}

TEST(XmlTree, MalformedTextRaises) {
    // In order: no content, an unclosed element, a wrong end tag, no element at all, a repeated
    // attribute, two roots.
    for (const char* bad : {"", "<a>", "<a></b>", "text", "<a x='1' x='2'/>", "<a/><b/>"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(XmlTree::Parse(bad), VbError);
    }
}

TEST(XmlTree, DocumentTypeEntitiesAreNotExpanded) {
    auto t = XmlTree::Parse(R"x(<!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa"><!ENTITY x SYSTEM "file:///etc/passwd">]>)x"
                            R"x(<svg><text v="&amp;">&a;&x;</text></svg>)x");
    ASSERT_EQ(t->AllElements().size(), 2u);
    EXPECT_EQ(t->AllElements()[1].Text(), "&a;&x;");
}

TEST(XmlTree, EditingRemovesClipPathsAndEmptyParents) {
    auto t = XmlTree::Parse(R"x(<svg><defs><clipPath id="clip1"><rect/></clipPath></defs>)x"
                            R"x(<g clip-path="url(#clip1)" clip-rule="nonzero"><path d="M 0 0"/></g></svg>)x");
    // Here svg is 0, defs 1, clipPath 2, rect 3, g 4 and path 5.
    auto& all = t->AllElements();
    all[4].RemoveAttribute("clip-path");
    all[4].RemoveAttribute("clip-rule");
    EXPECT_EQ(all[4].Attributes().Count(), 0);
    all[2].Remove();
    EXPECT_TRUE(all[3].Removed()); // the rect went with its clip path
    EXPECT_FALSE(all[1].HasChildNodes());
    all[1].Remove();
    all[1].Remove(); // again: nothing
    all[5].SetAttribute("d", "M 1 1");
    EXPECT_EQ(t->Serialize(), R"x(<?xml version="1.0"?><svg><g><path d="M 1 1"/></g></svg>)x");
}

TEST(XmlTree, DeepNestingDoesNotExhaustTheStack) {
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<g>";
    for (int i = 0; i < 200000; ++i)
        deep += "</g>";
    auto t = XmlTree::Parse(deep);
    EXPECT_EQ(t->AllElements().size(), 200000u);
    // Depth counts from 0 at the root, so the innermost of 200000 elements has 199999.
    EXPECT_EQ(t->AllElements().back().Depth(), 199999);
}
