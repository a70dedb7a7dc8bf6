// The MCP server's message path on arbitrary lines: the JSON line reader, then
// the request handler with a tool caller that answers without touching files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/mcp/json_line.h"
#include "app/mcp/server.h"

using namespace zorv::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = parse_json_line(line)) (void)compact_json(*parsed);
    const McpToolCaller answer = [](const std::string& tool, const nlohmann::json& args) {
        return McpToolResult{false, tool + " " + compact_json(args)};
    };
    (void)mcp_handle_line(line, answer);
    return 0;
}
