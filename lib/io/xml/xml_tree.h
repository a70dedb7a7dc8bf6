// A small element tree for readers that need random access to a piece of XML.
// Built from the pull parser with fixed limits on depth, node count and text size,
// so one hostile part cannot take unbounded memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/xml/xml_reader.h"

namespace zorv::io {

struct XmlNode {
    std::string name;  // as written, with its prefix; "#text" for a text piece
    std::vector<std::pair<std::string, std::string>> attributes;  // decoded values, source order
    std::vector<XmlNode> children;
    std::string text;  // the element's own text pieces joined
};

XmlNode xml_node_from_start(std::string_view name, std::string_view attrs);

// Reads the element's content into node (callers give level 1 and one counter per document).
void xml_read_subtree(XmlReader& reader, XmlNode& node, std::uint32_t level, std::uint64_t& counter);

void xml_node_descendants(const XmlNode& node, std::string_view local_name, std::vector<const XmlNode*>& out);

std::optional<std::string_view> xml_node_attr(const std::vector<std::pair<std::string, std::string>>& attributes,
                                              std::string_view wanted);

}  // namespace zorv::io
