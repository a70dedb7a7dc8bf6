// The MCP server of `zorvalen mcp`: JSON-RPC 2.0, one message per line on
// standard input and output; tool calls are forwarded to the window.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/mcp/link.h"

namespace zorv::app {

// Runs until standard input ends, a read fails or a write fails.
void mcp_stdio_loop();

// How a tool call leaves the server; the real one is mcp_link_call.
using McpToolCaller = std::function<McpToolResult(const std::string& tool, const nlohmann::json& args)>;

// The loop over any streams, with the tool caller given (for tests and reuse).
void mcp_stream_loop(std::istream& in, std::ostream& out, const McpToolCaller& call_tool);

// The response to one parsed message, or none for notifications and unusable messages.
std::optional<nlohmann::json> mcp_handle_request(const nlohmann::json& message, const McpToolCaller& call_tool);
std::optional<nlohmann::json> mcp_handle_request(const nlohmann::json& message);

// The response text for one input line (without its line ending); none when nothing is answered.
std::optional<std::string> mcp_handle_line(std::string_view line, const McpToolCaller& call_tool);

nlohmann::json mcp_result_response(const nlohmann::json& id, nlohmann::json result);
nlohmann::json mcp_error_response(const nlohmann::json& id, std::int64_t code, const std::string& message);

}  // namespace zorv::app
