// ASCII-only case folding for the engine's fixed words: function and error
// names, TRUE/FALSE, style and sheet keys. Only A-Z and a-z fold; every other
// byte (UTF-8 included) must match exactly. Text case rules live in value.h.
#pragma once

#include <string>
#include <string_view>

namespace zorv::sheet {

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_lowered(std::string_view text);
std::string ascii_uppered(std::string_view text);

// Without the ASCII white space (space, tab, LF, VT, FF, CR) at either end.
std::string_view ascii_trimmed(std::string_view text);

// Not empty, and every byte an ASCII digit.
bool ascii_digits_only(std::string_view text);

// Equal after ASCII case folding.
bool ascii_eq_nocase(std::string_view a, std::string_view b);
// `text` begins with `prefix` after ASCII case folding.
bool ascii_starts_with_nocase(std::string_view text, std::string_view prefix);

}  // namespace zorv::sheet
