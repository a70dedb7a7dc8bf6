// The MCP server loop: one JSON-RPC message (or batch) per input line, one
// compact response per output line. Protocol methods are answered here; tool
// calls go through the link to the window.
#include "app/mcp/server.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <csignal>
#include <iostream>

#include "app/mcp/json_line.h"
#include "app/mcp/tools.h"
#include "io/text/utf8.h"

namespace zorv::app {

namespace {

using json = nlohmann::json;

constexpr const char* kProtocolVersions[] = {"2025-06-18", "2025-03-26", "2024-11-05"};
constexpr const char* kInstructions =
    "Tools to read and edit the spreadsheets and documents open in the Zorvalen window. Call list_documents first. "
    "Edits show in the window at once and each call is one step the user can undo.";

bool is_blank_line(std::string_view line) {
    int32_t i = 0;
    const int32_t length = static_cast<int32_t>(line.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(line.data()), i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

std::string dump(const json& value) { return compact_json(value); }

McpToolResult call_through_link(const std::string& tool, const json& args) { return mcp_link_call(tool, args); }

json tools_call(const json& id, const json& params, const McpToolCaller& call_tool) {
    const json* name = nullptr;
    if (params.is_object()) {
        auto it = params.find("name");
        if (it != params.end()) name = &*it;
    }
    if (name == nullptr || !name->is_string()) return mcp_error_response(id, -32602, "missing tool name");
    const std::string& tool = name->get_ref<const std::string&>();
    if (!mcp_tool_known(tool)) return mcp_error_response(id, -32602, "unknown tool: " + tool);
    json args = json::object();
    if (auto it = params.find("arguments"); it != params.end()) args = *it;
    McpToolResult result = call_tool(tool, args);
    json content = json::array({json{{"type", "text"}, {"text", result.text}}});
    return mcp_result_response(id, json{{"content", content}, {"isError", result.is_error}});
}

json initialize_result(const json& params) {
    std::string version = kProtocolVersions[0];
    if (params.is_object()) {
        auto it = params.find("protocolVersion");
        if (it != params.end() && it->is_string())
            for (const char* known : kProtocolVersions)
                if (it->get_ref<const std::string&>() == known) version = known;
    }
    return json{{"capabilities", {{"tools", {{"listChanged", false}}}}},
                {"instructions", kInstructions},
                {"protocolVersion", version},
                {"serverInfo", {{"name", "zorvalen"}, {"title", "Zorvalen"}, {"version", "1.1.0"}}}};
}

}  // namespace

json mcp_result_response(const json& id, json result) {
    return json{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

json mcp_error_response(const json& id, std::int64_t code, const std::string& message) {
    return json{{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

std::optional<json> mcp_handle_request(const json& message, const McpToolCaller& call_tool) {
    if (!message.is_object()) return std::nullopt;
    auto method_it = message.find("method");
    if (method_it == message.end() || !method_it->is_string()) return std::nullopt;
    auto id_it = message.find("id");
    if (id_it == message.end() || id_it->is_null()) return std::nullopt;  // a notification
    const json& id = *id_it;
    const std::string& method = method_it->get_ref<const std::string&>();
    static const json no_params;
    auto params_it = message.find("params");
    const json& params = params_it == message.end() ? no_params : *params_it;

    if (method == "ping") return mcp_result_response(id, json::object());
    if (method == "initialize") return mcp_result_response(id, initialize_result(params));
    if (method == "tools/list") return mcp_result_response(id, json{{"tools", mcp_tool_table()}});
    if (method == "tools/call") return tools_call(id, params, call_tool);
    return mcp_error_response(id, -32601, "method not found: " + method);
}

std::optional<json> mcp_handle_request(const json& message) { return mcp_handle_request(message, call_through_link); }

std::optional<std::string> mcp_handle_line(std::string_view line, const McpToolCaller& call_tool) {
    if (is_blank_line(line)) return std::nullopt;
    Result<json> parsed = parse_json_line(line);
    if (!parsed) return dump(mcp_error_response(nullptr, -32700, "parse error: " + parsed.message()));
    const json& message = *parsed;
    if (message.is_array()) {
        json responses = json::array();
        for (const json& element : message)
            if (std::optional<json> response = mcp_handle_request(element, call_tool))
                responses.push_back(std::move(*response));
        if (responses.empty()) return std::nullopt;
        return dump(responses);
    }
    std::optional<json> response = mcp_handle_request(message, call_tool);
    if (!response) return std::nullopt;
    return dump(*response);
}

void mcp_stream_loop(std::istream& in, std::ostream& out, const McpToolCaller& call_tool) {
    std::string line;
    while (std::getline(in, line)) {
        if (!io::utf8_valid(line)) return;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::optional<std::string> response = mcp_handle_line(line, call_tool);
        if (!response) continue;
        out << *response << '\n';
        out.flush();
        if (!out) return;
    }
}

void mcp_stdio_loop() {
    // A host that went away must end the loop quietly, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    mcp_stream_loop(std::cin, std::cout, call_through_link);
}

}  // namespace zorv::app
