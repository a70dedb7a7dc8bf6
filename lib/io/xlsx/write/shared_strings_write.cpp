// The shared strings table of one write and its part text. Registration finds
// a text first by the identity of its shared buffer, then by its bytes.
#include "io/xlsx/write/shared_strings_write.h"

#include "io/xlsx/common/reader_routines.h"
#include "io/xml/xml_escape.h"

namespace zorv::io {

namespace {

// The code point at the start (or ending at the end) of a UTF-8 text.
char32_t first_char(std::string_view text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return b0;
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    char32_t ch = b0 & (0x3F >> extra);
    for (int i = 1; i <= extra && i < static_cast<int>(text.size()); ++i)
        ch = (ch << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return ch;
}

char32_t last_char(std::string_view text) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4) --start;
    return first_char(text.substr(start));
}

}  // namespace

bool is_unicode_white_space(char32_t ch) {
    return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20 || ch == 0x85 || ch == 0xA0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F ||
           ch == 0x205F || ch == 0x3000;
}

bool text_needs_space_preserve(std::string_view text) {
    if (text.empty()) return false;
    return is_unicode_white_space(first_char(text)) || is_unicode_white_space(last_char(text));
}

std::uint32_t shared_string_register(SharedStringsTable& table, const sheet::SharedText& text) {
    table.count += 1;
    const std::string* identity = text.get();
    if (const auto hit = table.by_identity.find(identity); hit != table.by_identity.end()) return hit->second;
    std::uint32_t index;
    if (const auto hit = table.by_content.find(std::string_view(*text)); hit != table.by_content.end()) {
        index = hit->second;
    } else {
        index = static_cast<std::uint32_t>(table.strings.size());
        table.strings.push_back(text);  // keeps the buffer alive for both maps
        table.by_content.emplace(std::string_view(*table.strings.back()), index);
    }
    // Holding the buffer keeps its address from being reused by another text.
    table.by_identity.emplace(identity, index);
    if (table.strings[index] != text) table.identities.push_back(text);
    return index;
}

std::string shared_strings_xml(const SharedStringsTable& table) {
    size_t capacity = 200;
    for (const auto& text : table.strings) capacity += text->size() + 20;
    std::string out;
    out.reserve(capacity);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"";
    out += std::to_string(table.count);
    out += "\" uniqueCount=\"";
    out += std::to_string(table.strings.size());
    out += "\">";
    for (const auto& text : table.strings) {
        out += text_needs_space_preserve(*text) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        out += xml_escape(encode_x_escapes(*text)).str();
        out += "</t></si>";
    }
    out += "</sst>";
    return out;
}

}  // namespace zorv::io
