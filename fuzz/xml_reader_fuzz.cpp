// The pull parser on arbitrary text: every event, every attribute of every
// opening, entity decoding, and the subtree reader the package readers use.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/xml/xml_reader.h"
#include "io/xml/xml_tree.h"

using namespace zorv::io;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    XmlReader reader{text, 0};
    for (std::size_t events = 0;; ++events) {
        // The parser must advance: more events than bytes means it does not.
        if (events > size + 2) __builtin_trap();
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (const auto opening = xml_element_opening(event)) {
            std::string_view cursor = opening->attrs;
            while (xml_next_owned_attribute(cursor)) {
            }
            (void)xml_attr(opening->attrs, "val");
            (void)xml_local_name(opening->name);
        } else if (const auto* chars = std::get_if<XmlText>(&event)) {
            (void)xml_unescape(chars->str());
        }
    }

    XmlReader tree_reader{text, 0};
    while (true) {
        const XmlEvent event = xml_next_event(tree_reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (const auto* start = std::get_if<XmlStart>(&event)) {
            XmlNode root = xml_node_from_start(start->name, start->attrs);
            std::uint64_t counter = 0;
            xml_read_subtree(tree_reader, root, 1, counter);
            std::vector<const XmlNode*> found;
            xml_node_descendants(root, "c", found);
            break;
        }
    }
    return 0;
}
