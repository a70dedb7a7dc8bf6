// Unicode lower case for names the file layer compares without regard to case
// (package part names, font names): full mappings of the root locale, so the
// result never depends on the user's language settings.
#pragma once

#include <string>
#include <string_view>

namespace zorv::io {

// Invalid UTF-8 sequences become U+FFFD.
std::string unicode_lowered(std::string_view text);

}  // namespace zorv::io
