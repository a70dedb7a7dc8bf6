// The pull parser: event shapes, attribute walking and lookup, entity decoding, and
// its forgiveness of malformed input (including entity declarations it never expands).
#include "io/xml/xml_reader.h"

#include <gtest/gtest.h>

namespace zorv::io {
namespace {

// Compact picture of the events: S:name[attrs] E:name[attrs] /name T:text, up to Eof.
std::string events_of(std::string_view source) {
    XmlReader reader{source};
    std::string out;
    for (int guard = 0; guard < 10000; ++guard) {
        const XmlEvent ev = xml_next_event(reader);
        if (const auto* s = std::get_if<XmlStart>(&ev)) out += "S:" + std::string(s->name) + "[" + std::string(s->attrs) + "] ";
        else if (const auto* e = std::get_if<XmlEmpty>(&ev)) out += "E:" + std::string(e->name) + "[" + std::string(e->attrs) + "] ";
        else if (const auto* end = std::get_if<XmlEnd>(&ev)) out += "/" + std::string(end->name) + " ";
        else if (const auto* t = std::get_if<XmlText>(&ev)) out += "T:" + t->to_string() + " ";
        else return out + "EOF";
    }
    return out + "NO-EOF";
}

TEST(XmlReader, YieldsEventsForWellAndBadlyFormedInput) {
    struct Case { std::string source; std::string events; };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"<x>\">]><r/>", "E:r[] EOF"},
        {"<a x=\"1>2\">t</a >", "S:a[ x=\"1>2\"] T:t /a EOF"},
        {"<p:a\tq:b='c'/>", "E:p:a[\tq:b='c'] EOF"},
        {"\xEF\xBB\xBFx<a/>", "T:\xEF\xBB\xBFx E:a[] EOF"},  // a byte-order mark left in is text
        {"<a><![CDATA[&amp; <b>]]></a>", "S:a[] T:&amp; <b> /a EOF"},
        {"<a>x<!-- never closed <b/>", "S:a[] T:x EOF"},
        {"<a><![CDATA[open", "S:a[] T:open EOF"},
        {"<a b='unterminated", "S:a[ b='unterminated] EOF"},
        {"<></x><", "S:[] /x S:[] EOF"},
        {"<a\xE2\x80\x83" "b=\"1\">", "S:a[\xE2\x80\x83" "b=\"1\"] EOF"},  // EM SPACE ends a name
        {"  <a/>\n", "T:   E:a[] T:\n EOF"},
    };
    for (const Case& c : cases) EXPECT_EQ(events_of(c.source), c.events) << c.source;
}

TEST(XmlReader, NeverExpandsDeclaredEntities) {
    // The billion-laughs pattern: declarations are skipped whole, references stay text.
    std::string source = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i)
        source += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] { std::string r; for (int k = 0; k < 10; ++k) r += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";"; return r; }() + "\">";
    source += "]><lolz>&lol9;</lolz>";
    EXPECT_EQ(events_of(source), "S:lolz[] T:&lol9; /lolz EOF");
}

TEST(XmlReader, DecodesEntitiesOneLevelAndKeepsTheRest) {
    struct Case { std::string text; std::string decoded; };
    const Case cases[] = {
        {"&amp;amp;", "&amp;"},
        {"a&nbsp;b", "a&nbsp;b"},
        {"&#65;&#x42;&#X43;&#+68;", "ABCD"},
        {"&#xD800;&#1114112;&", "&#xD800;&#1114112;&"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#0;", std::string(1, '\0')},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&abcdefghij;", "&abcdefghij;"},    // a 10-byte unknown name: kept
        {"&#0000000065;", "&#0000000065;"},  // 11 bytes between "&" and ";": out of reach
        {"&#000000065;", "A"},              // 10 bytes: decoded
        {"&#;&#x;&#-1;&#12a;", "&#;&#x;&#-1;&#12a;"},
        {"&#99999999999999999999;", "&#99999999999999999999;"},
    };
    for (const Case& c : cases) EXPECT_EQ(xml_unescape(c.text).to_string(), c.decoded) << c.text;
    const std::string plain = "no entities";
    const XmlText same = xml_unescape(plain);
    EXPECT_FALSE(same.is_owned);
    EXPECT_EQ(same.view.data(), plain.data());
}

TEST(XmlReader, NormalisesRawLineEndsButKeepsReferencedCarriageReturns) {
    struct Case { std::string source; std::string events; };
    const Case cases[] = {
        {"<t>abc\r\ndef</t>", "S:t[] T:abc\ndef /t EOF"},
        {"<t>a\rb\r\r\nc\n</t>", "S:t[] T:a\nb\n\nc\n /t EOF"},
        {"<t>a&#13;b&#xD;&#10;</t>", "S:t[] T:a\rb\r\n /t EOF"},
        {"<t>x\r\n&amp;&#13;\r</t>", "S:t[] T:x\n&\r\n /t EOF"},
        {"<t><![CDATA[c\r\nd\re]]></t>", "S:t[] T:c\nd\ne /t EOF"},
    };
    for (const Case& c : cases) EXPECT_EQ(events_of(c.source), c.events) << c.source;
    EXPECT_EQ(xml_attr(" v=\"a\r\nb&#13;\"", "v"), "a\nb\r");
    const std::string plain = "no line ends";
    EXPECT_FALSE(xml_unescape(plain).is_owned);
}

TEST(XmlReader, WalksAndLooksUpAttributes) {
    std::string_view cursor = " b=' x ' c=\"2\" d=3 e=\"4\"";
    std::vector<std::string> seen;
    while (auto attr = xml_next_attribute(cursor)) seen.push_back(std::string(attr->first) + "=" + std::string(attr->second));
    EXPECT_EQ(seen, (std::vector<std::string>{"b= x ", "c=2"}));

    struct Case { std::string attrs; std::string wanted; std::optional<std::string> value; };
    const Case cases[] = {
        {" w:val=\"1\" val=\"2\"", "val", "2"},
        {" w:val=\"1\" x:val=\"2\"", "val", "1"},
        {" val=\"2\"", "w:val", std::nullopt},
        {" r:id=\"rId1\" id=\"x\"", "r:id", "rId1"},
        {" name=\"a&amp;b\"", "name", "a&b"},
        {" checked name=\"v\"", "name", std::nullopt},  // a valueless word joins the next name
    };
    for (const Case& c : cases) EXPECT_EQ(xml_attr(c.attrs, c.wanted), c.value) << c.attrs << " / " << c.wanted;
}

TEST(XmlReader, ReadsAndSkipsWholeElements) {
    const std::string source = "<b>1<i>2</i><br/>3</b><next/>";
    XmlReader reader{source};
    ASSERT_EQ(xml_next_event(reader).index(), 0u);
    EXPECT_EQ(xml_read_text(reader), "123");
    EXPECT_EQ(std::get<XmlEmpty>(xml_next_event(reader)).name, "next");

    XmlReader again{source};
    (void)xml_next_event(again);
    EXPECT_EQ(xml_skip_element(again), "1<i>2</i><br/>3</b>");
    EXPECT_EQ(std::get<XmlEmpty>(xml_next_event(again)).name, "next");

    XmlReader cut{std::string_view("<a><b>text")};
    (void)xml_next_event(cut);
    EXPECT_EQ(xml_skip_element(cut), "<b>text");
    EXPECT_EQ(xml_next_event(cut).index(), 4u);
}

}  // namespace
}  // namespace zorv::io
