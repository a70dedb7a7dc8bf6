// The element tree. Limits: element children with content stop at level 64, a
// document counter stops new nodes at 200,000, a node's text stops growing at 1 MiB.
#include "io/xml/xml_tree.h"

namespace zorv::io {

namespace {

constexpr std::uint32_t kMaxLevel = 63;
constexpr std::uint64_t kMaxNodes = 200000;
constexpr std::size_t kMaxTextBytes = 1048576;

}  // namespace

XmlNode xml_node_from_start(std::string_view name, std::string_view attrs) {
    XmlNode node;
    node.name = std::string(name);
    std::string_view cursor = attrs;
    while (auto attr = xml_next_owned_attribute(cursor)) node.attributes.push_back(std::move(*attr));
    return node;
}

void xml_read_subtree(XmlReader& reader, XmlNode& node, std::uint32_t level, std::uint64_t& counter) {
    for (;;) {
        XmlEvent ev = xml_next_event(reader);
        switch (ev.index()) {
        case 0: {
            ++counter;
            const auto& start = std::get<XmlStart>(ev);
            if (level <= kMaxLevel && counter < kMaxNodes) {
                XmlNode child = xml_node_from_start(start.name, start.attrs);
                xml_read_subtree(reader, child, level + 1, counter);
                node.children.push_back(std::move(child));
            } else {
                (void)xml_skip_element(reader);  // gives the skipped text only; cannot fail
            }
            break;
        }
        case 1: {
            ++counter;
            const auto& empty = std::get<XmlEmpty>(ev);
            if (counter < kMaxNodes) node.children.push_back(xml_node_from_start(empty.name, empty.attrs));
            break;
        }
        case 3: {
            if (node.text.size() >= kMaxTextBytes) break;
            const std::string_view piece = std::get<XmlText>(ev).str();
            node.text.append(piece);
            ++counter;
            if (counter < kMaxNodes) {
                XmlNode text_node;
                text_node.name = "#text";
                text_node.text = std::string(piece);
                node.children.push_back(std::move(text_node));
            }
            break;
        }
        default:  // End or Eof: the element is complete
            return;
        }
    }
}

void xml_node_descendants(const XmlNode& node, std::string_view local_name, std::vector<const XmlNode*>& out) {
    for (const XmlNode& child : node.children) {
        if (xml_local_name(child.name) == local_name) out.push_back(&child);
        else xml_node_descendants(child, local_name, out);
    }
}

std::optional<std::string_view> xml_node_attr(const std::vector<std::pair<std::string, std::string>>& attributes,
                                              std::string_view wanted) {
    for (const auto& [name, value] : attributes)
        if (name == wanted) return std::string_view(value);
    for (const auto& [name, value] : attributes)
        if (xml_local_name(name) == wanted) return std::string_view(value);
    return std::nullopt;
}

}  // namespace zorv::io
