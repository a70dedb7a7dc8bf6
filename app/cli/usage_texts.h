// The usage text of each command word (every line ends with a line feed).
#pragma once

#include <string_view>

namespace zorv::app {

// Empty for a word that is no command (and for `help`, which has none).
std::string_view command_usage_text(std::string_view word);

}  // namespace zorv::app
