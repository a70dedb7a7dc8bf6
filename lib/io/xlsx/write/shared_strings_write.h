// The shared strings of one write: every text cell registers its text and gets
// the index it is stored under; the table is written as xl/sharedStrings.xml.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sheet/value/value.h"

namespace zorv::io {

struct SharedStringsTable {
    std::uint64_t count = 0;  // references written, repeats included
    std::vector<sheet::SharedText> strings;  // unique texts, first registration first
    // The very same text buffer found again without hashing its bytes.
    std::unordered_map<const std::string*, std::uint32_t> by_identity;
    std::vector<sheet::SharedText> identities;  // keeps every identity key's buffer alive
    std::unordered_map<std::string_view, std::uint32_t> by_content;  // views into `strings`
};

// Counts one reference and gives the text's index, appending it when new.
// Equality is byte equality: "Total" and "total" are two strings.
std::uint32_t shared_string_register(SharedStringsTable& table, const sheet::SharedText& text);

// The complete xl/sharedStrings.xml text.
std::string shared_strings_xml(const SharedStringsTable& table);

// Unicode White_Space, the characters that need xml:space="preserve" at either end.
bool is_unicode_white_space(char32_t ch);
// Whether a text begins or ends with white space.
bool text_needs_space_preserve(std::string_view text);

}  // namespace zorv::io
