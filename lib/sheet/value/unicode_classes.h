// Character classes of formula text: whitespace, letters, numbers and the full
// upper-case mapping, plus a small UTF-8 decoder. Formula words and names may use
// any script, so these follow the Unicode properties, not the C locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv::sheet {

// Unicode White_Space.
bool is_unicode_whitespace(char32_t c);
// Unicode Alphabetic (ASCII letters included).
bool is_unicode_alphabetic(char32_t c);
// General categories Nd, Nl and No (ASCII digits included).
bool is_unicode_numeric(char32_t c);
// The full upper-case mapping of a character above U+007F as UTF-8, or null when
// the character maps to itself.
const char* unicode_upper_mapping(char32_t c);

// Decodes the character starting at byte `pos`; `len` receives its byte length
// (at least 1). Invalid bytes decode as U+FFFD of length 1.
char32_t utf8_decode_at(std::string_view text, std::size_t pos, std::size_t& len);
void utf8_append(std::string& out, char32_t c);

// Full Unicode upper-casing ("año" gives "AÑO", "ß" gives "SS").
std::string unicode_to_upper(std::string_view text);

}  // namespace zorv::sheet
