// The pull parser every XML reader of the file layer stands on. It is forgiving
// and never fails: malformed input still yields events ending in Eof. Names,
// attribute text and entity-free text are views into the source, never copies.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zorv::io {

// The parser state over borrowed UTF-8 text (a caller removes any byte-order mark).
struct XmlReader {
    std::string_view source;
    std::size_t position = 0;
};

// Text that is either a view into the source or an owned, entity-decoded copy.
struct XmlText {
    std::string_view view;
    std::string owned;
    bool is_owned = false;

    std::string_view str() const { return is_owned ? std::string_view(owned) : view; }
    std::string to_string() const { return std::string(str()); }
};

struct XmlStart {
    std::string_view name;
    std::string_view attrs;  // everything after the name up to ">" (begins with whitespace or is empty)
};
struct XmlEmpty {
    std::string_view name;
    std::string_view attrs;
};
struct XmlEnd {
    std::string_view name;
};
struct XmlEof {};

// Kinds in this order: 0 Start, 1 Empty, 2 End, 3 Text, 4 Eof.
using XmlEvent = std::variant<XmlStart, XmlEmpty, XmlEnd, XmlText, XmlEof>;

// The text without a leading UTF-8 byte-order mark, which package parts may carry.
inline std::string_view xml_without_bom(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

XmlEvent xml_next_event(XmlReader& reader);

// Next (name, raw value) of attribute text; shortens the cursor. Nothing at the end
// or at the first malformation.
std::optional<std::pair<std::string_view, std::string_view>> xml_next_attribute(std::string_view& cursor);

// Owned (name, decoded value) of the next attribute, or nothing (the cursor then stays at the end).
std::optional<std::pair<std::string, std::string>> xml_next_owned_attribute(std::string_view& cursor);

// Entity-decoded text with raw line ends normalised (CR LF and lone CR become
// LF; a referenced CR stays): the same view when the text holds no "&" or CR.
XmlText xml_unescape(std::string_view text);

// Decoded value of the wanted attribute: exact name first, else (for an unprefixed
// wanted name) the first attribute whose local name matches.
std::optional<std::string> xml_attr(std::string_view attrs, std::string_view wanted);

// After a Start event: the concatenated text of the element; consumes its end tag.
std::string xml_read_text(XmlReader& reader);

// After a Start event: consumes the element and gives its raw content and end tag.
std::string_view xml_skip_element(XmlReader& reader);

// The part of a name after its last ":" (the whole name when there is none).
std::string_view xml_local_name(std::string_view name);

// Name and attributes of an element's opening, whether written <a ...> or
// <a .../>; nothing for the other kinds of event.
std::optional<XmlStart> xml_element_opening(const XmlEvent& event);

}  // namespace zorv::io
