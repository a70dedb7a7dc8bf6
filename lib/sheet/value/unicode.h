// Unicode text helpers of the value layer: White_Space trimming, character
// counts and the full default lowercase mapping used by case-insensitive
// comparison. Character classes and UTF-8 decoding come from
// sheet/value/unicode_classes.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv::sheet {

// The text without leading and trailing Unicode White_Space.
std::string_view trim_white_space(std::string_view text);
// Number of characters (Unicode scalar values; an invalid byte counts as one).
std::size_t utf8_char_count(std::string_view text);
// Byte offset of the character with index `char_index` (text.size() when beyond).
std::size_t utf8_byte_offset(std::string_view text, std::size_t char_index);
bool is_ascii(std::string_view text);

// Appends the full default lowercase mapping of `ch` (one or more characters).
void append_lowercase(std::u32string& out, char32_t ch);
// The text with every character lowercased by the full default mapping.
std::string to_lower_unicode(std::string_view text);

}  // namespace zorv::sheet
