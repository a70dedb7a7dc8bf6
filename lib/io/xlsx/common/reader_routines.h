// Small routines the package readers share: unsigned and decimal attribute
// values as SpreadsheetML writes them, the underscore escapes of string values,
// number lists, anchor markers and element nodes built from start tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/xml/xml_tree.h"

namespace zorv::io {

// White space (space, tab, CR, LF) removed from both ends.
std::string_view trim_ws(std::string_view text);

// Optional "+" then decimal digits, no overflow; nothing otherwise (untrimmed).
std::optional<std::uint64_t> parse_unsigned_u64(std::string_view text);
std::optional<std::uint32_t> parse_unsigned_u32(std::string_view text);
// A decimal floating-point number (optional sign, fraction, exponent), untrimmed.
std::optional<double> parse_decimal(std::string_view text);

// True for exactly "true" or "1".
bool xml_bool(std::optional<std::string_view> value);
// The relationship id of an element: "r:id", else any attribute named "id".
std::string relationship_id(std::string_view attrs);

// One tag's node: local name and local attribute names, no children.
XmlNode xml_node_from_tag(std::string_view name, std::string_view attrs);
// Replaces every AlternateContent child, at every depth, by its chosen branch.
void resolve_alternate_content(XmlNode& node);
// The first child's trimmed text by local name; "0" when there is none.
std::string child_text(const std::vector<XmlNode>& children, std::string_view local_name);
std::uint32_t child_u32(const std::vector<XmlNode>& children, std::string_view local_name);

struct AnchorMarker {
    std::uint32_t col = 0;
    std::uint32_t row = 0;
    float dx = 0;  // pixels
    float dy = 0;
};
AnchorMarker read_anchor_marker(const XmlNode& node);

// Decodes _xHHHH_ escapes (exactly four hex digits) naming valid scalar values.
std::string decode_x_escapes(std::string_view text);
// The inverse for string texts a writer stores: control characters other than
// TAB and LF, CR included, and U+FFFE/U+FFFF become _xHHHH_ (XML cannot carry
// them as they are), and the underscore of a literal _xHHHH_ becomes _x005F_.
std::string encode_x_escapes(std::string_view text);

// Numbers of a separated list; pieces that are no number are skipped.
std::vector<float> parse_number_list(std::string_view text, char separator);

}  // namespace zorv::io
