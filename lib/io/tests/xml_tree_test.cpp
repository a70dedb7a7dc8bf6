// The element tree with its limits, descendant search and attribute lookup, and
// the two escaping routines.
#include "io/xml/xml_tree.h"

#include <gtest/gtest.h>

#include "io/xml/xml_escape.h"

namespace zorv::io {
namespace {

XmlNode read_root(std::string_view source) {
    XmlReader reader{source};
    const XmlEvent ev = xml_next_event(reader);
    const auto& start = std::get<XmlStart>(ev);
    XmlNode root = xml_node_from_start(start.name, start.attrs);
    std::uint64_t counter = 0;
    xml_read_subtree(reader, root, 1, counter);
    return root;
}

TEST(XmlTree, BuildsChildrenTextPiecesAndAttributes) {
    const XmlNode root = read_root("<w:p w:rsid=\"0A\" x=\"a&amp;b\">one<w:r/>two</w:p><after/>");
    EXPECT_EQ(root.name, "w:p");
    ASSERT_EQ(root.attributes.size(), 2u);
    EXPECT_EQ(root.attributes[1].second, "a&b");
    EXPECT_EQ(xml_node_attr(root.attributes, "rsid"), "0A");
    EXPECT_EQ(xml_node_attr(root.attributes, "v:rsid"), std::nullopt);
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].name, "#text");
    EXPECT_EQ(root.children[0].text, "one");
    EXPECT_EQ(root.children[1].name, "w:r");
    EXPECT_EQ(root.children[2].text, "two");
    EXPECT_EQ(root.text, "onetwo");
}

TEST(XmlTree, StopsAtTheNodeLimit) {
    std::string source = "<root>";
    for (int i = 0; i < 250000; ++i) source += "<e/>";
    source += "</root>";
    EXPECT_EQ(read_root(source).children.size(), 199999u);
}

TEST(XmlTree, DropsElementsWithContentBelowLevel63) {
    std::string source;
    for (int i = 0; i < 100; ++i) source += "<n" + std::to_string(i) + ">";
    for (int i = 99; i >= 0; --i) source += "</n" + std::to_string(i) + ">";
    const XmlNode root = read_root(source);
    int depth = 0;
    for (const XmlNode* node = &root; !node->children.empty(); node = &node->children[0]) ++depth;
    EXPECT_EQ(depth, 63);  // n0 is the root at level 1; n63 is the last built

    // Inside the deepest built element an empty element is kept, one with content is not.
    std::string mixed;
    for (int i = 0; i < 64; ++i) mixed += "<d>";
    mixed += "<kept/><dropped>x</dropped>";
    for (int i = 0; i < 64; ++i) mixed += "</d>";
    const XmlNode tree = read_root(mixed);
    const XmlNode* deepest = &tree;
    while (!deepest->children.empty() && deepest->children[0].name == "d") deepest = &deepest->children[0];
    ASSERT_EQ(deepest->children.size(), 1u);
    EXPECT_EQ(deepest->children[0].name, "kept");
}

TEST(XmlTree, FindsOutermostDescendantsByLocalName) {
    const XmlNode body = read_root(
        "<w:body><w:p id='1'/><w:tbl><w:tc><w:p id='2'><w:tbl><w:p id='x'/></w:tbl></w:p></w:tc></w:tbl></w:body>");
    std::vector<const XmlNode*> found;
    xml_node_descendants(body, "p", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(xml_node_attr(found[0]->attributes, "id"), "1");
    EXPECT_EQ(xml_node_attr(found[1]->attributes, "id"), "2");
}

TEST(XmlEscape, EscapesMarkupAndDropsWhatXmlCannotCarry) {
    const std::string text = "a\tb\nc\rd\fe\xEF\xBF\xBF" "f\"&'<>\xEF\xBF\xBE";
    EXPECT_EQ(xml_escape(text).to_string(), "a&#9;b&#10;c&#13;def&quot;&amp;&apos;&lt;&gt;");
    const std::string plain = "plain letters \xC3\xA9";
    const XmlText same = xml_escape(plain);
    EXPECT_FALSE(same.is_owned);
    EXPECT_EQ(same.view.data(), plain.data());

    EXPECT_EQ(xml_escape_text("&amp; \"q\" <b>").to_string(), "&amp;amp; \"q\" &lt;b&gt;");
    EXPECT_FALSE(xml_escape_text("quotes \" stay").is_owned);
}

}  // namespace
}  // namespace zorv::io
