// The table of the fourteen MCP tools as `tools/list` shows them: names,
// descriptions (the assistant's only documentation) and argument schemas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorv::app {

// The array of tool objects, built afresh on each call.
nlohmann::json mcp_tool_table();

// One tool object: `document` first among the properties, then the given ones.
nlohmann::json mcp_tool_entry(std::string_view name, std::string_view description, const nlohmann::json& properties,
                              const std::vector<std::string>& required);

nlohmann::json mcp_color_property(std::string_view label);

// Whether a tool has exactly this name (case-sensitive).
bool mcp_tool_known(std::string_view name);

}  // namespace zorv::app
