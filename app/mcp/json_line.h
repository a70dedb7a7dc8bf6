// JSON lines shared by the MCP server and the MCP link: one value per line,
// at most 128 levels deep, written compact with object keys in ascending order.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zorv::app {

// The value of one line, or the reader's description of the fault, which ends
// with " at line L column C".
Result<nlohmann::json> parse_json_line(std::string_view text);

// Compact text (no blanks, UTF-8 kept as is); invalid UTF-8 in strings becomes U+FFFD.
std::string compact_json(const nlohmann::json& value);

}  // namespace zorv::app
