// The MCP server: framing, JSON-RPC responses and errors, the protocol
// methods it answers itself, and the tool table that tools/list shows.
#include <gtest/gtest.h>

#include <sstream>

#include "app/mcp/server.h"
#include "app/mcp/tools.h"
#include "app/tests/support/run_process.h"

namespace zorv::app {
namespace {

using json = nlohmann::json;

// Records the calls that reach the link, answering each with a fixed result.
struct FakeLink {
    std::vector<std::pair<std::string, json>> calls;
    McpToolResult answer{true, "Zorvalen is not running: open it (with the files to work on) and try again."};
    McpToolCaller caller() {
        return [this](const std::string& tool, const json& args) {
            calls.emplace_back(tool, args);
            return answer;
        };
    }
};

std::string run_lines(const std::string& input, FakeLink& link) {
    std::istringstream in(input);
    std::ostringstream out;
    mcp_stream_loop(in, out, link.caller());
    return out.str();
}

TEST(McpServer, AnswersEachLineWithOneCompactLine) {
    struct Case {
        std::string input, output;
    };
    const Case cases[] = {
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n", "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"},
        {"{\"id\":\"a-1\",\"method\":\"ping\"}\r\n", "{\"id\":\"a-1\",\"jsonrpc\":\"2.0\",\"result\":{}}\n"},
        {"{\"id\":2.5,\"method\":\"ping\"}", "{\"id\":2.5,\"jsonrpc\":\"2.0\",\"result\":{}}\n"},
        {"\n \t \n", ""},
        {"[]\n", ""},
        {"[{\"method\":\"ping\"},{\"id\":null,\"method\":\"ping\"}]\n", ""},
        {"[{\"id\":1,\"method\":\"ping\"},7,{\"id\":2,\"method\":\"ping\"},[{\"id\":3,\"method\":\"ping\"}]]\n",
         "[{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}},{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}]\n"},
        {"{\"method\":\"ping\"}\n{\"id\":5}\n{\"id\":5,\"method\":7}\n", ""},
        {"{\"id\":9,\"method\":\"resources/list\"}\n",
         "{\"error\":{\"code\":-32601,\"message\":\"method not found: resources/list\"},\"id\":9,\"jsonrpc\":\"2.0\"}\n"},
        {"{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":5}}\n",
         "{\"error\":{\"code\":-32602,\"message\":\"missing tool name\"},\"id\":1,\"jsonrpc\":\"2.0\"}\n"},
        {"{\"id\":1,\"method\":\"tools/call\"}\n",
         "{\"error\":{\"code\":-32602,\"message\":\"missing tool name\"},\"id\":1,\"jsonrpc\":\"2.0\"}\n"},
        {"{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"List_Documents\"}}\n",
         "{\"error\":{\"code\":-32602,\"message\":\"unknown tool: List_Documents\"},\"id\":1,\"jsonrpc\":\"2.0\"}\n"},
    };
    for (const Case& c : cases) {
        FakeLink link;
        EXPECT_EQ(run_lines(c.input, link), c.output) << c.input;
        EXPECT_TRUE(link.calls.empty()) << c.input;
    }
}

TEST(McpServer, LinesThatAreNotOneJsonValue) {
    for (const char* line : {"{\"id\":1,\"method\":\"ping\"} {\"id\":2,\"method\":\"ping\"}", "{\"id\":", "nope"}) {
        FakeLink link;
        json response = json::parse(run_lines(std::string(line) + "\n", link));
        EXPECT_TRUE(response["id"].is_null()) << line;
        EXPECT_EQ(response["error"]["code"], -32700) << line;
        const std::string message = response["error"]["message"];
        EXPECT_EQ(message.rfind("parse error: ", 0), 0u) << message;
        EXPECT_NE(message.find(" at line 1 column "), std::string::npos) << message;
    }
    // Nesting beyond 128 levels is refused before it can hurt.
    FakeLink link;
    std::string deep = std::string(129, '[') + std::string(129, ']');
    json response = json::parse(run_lines(deep + "\n", link));
    EXPECT_EQ(response["error"]["code"], -32700);
    std::string shallow = "{\"id\":1,\"method\":\"ping\",\"params\":" + std::string(127, '[') + std::string(127, ']') + "}";
    EXPECT_EQ(run_lines(shallow + "\n", link), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(McpServer, StopsQuietlyOnBytesThatAreNotUtf8) {
    FakeLink link;
    EXPECT_EQ(run_lines("{\"id\":1,\"method\":\"ping\"}\n\xff\xfe\n{\"id\":2,\"method\":\"ping\"}\n", link),
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(McpServer, InitializeAnswersAKnownVersion) {
    struct Case {
        std::string params;
        std::string version;
    };
    const Case cases[] = {
        {",\"params\":{\"protocolVersion\":\"2024-11-05\"}", "2024-11-05"},
        {",\"params\":{\"protocolVersion\":\"2025-03-26\"}", "2025-03-26"},
        {",\"params\":{\"protocolVersion\":\"2099-01-01\"}", "2025-06-18"},
        {",\"params\":{\"protocolVersion\":20241105}", "2025-06-18"},
        {"", "2025-06-18"},
    };
    for (const Case& c : cases) {
        FakeLink link;
        std::string out = run_lines("{\"id\":1,\"method\":\"initialize\"" + c.params + "}\n", link);
        json result = json::parse(out)["result"];
        EXPECT_EQ(result["protocolVersion"], c.version);
        EXPECT_EQ(result["serverInfo"], json::parse(R"({"name":"zorvalen","title":"Zorvalen","version":"1.1.0"})"));
        EXPECT_EQ(result["capabilities"], json::parse(R"({"tools":{"listChanged":false}})"));
        EXPECT_EQ(out.find("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":"), 0u);
    }
}

TEST(McpServer, ToolCallsGoToTheLinkAndComeBackAsResults) {
    FakeLink link;
    std::string out = run_lines(
        "{\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"list_documents\"}}\n"
        "{\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"read_range\",\"arguments\":[1,\"x\"]}}\n",
        link);
    ASSERT_EQ(link.calls.size(), 2u);
    EXPECT_EQ(link.calls[0].first, "list_documents");
    EXPECT_EQ(link.calls[0].second, json::object());
    EXPECT_EQ(link.calls[1].second, json::parse("[1,\"x\"]"));  // forwarded unchecked
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"Zorvalen is not running: open it "
              "(with the files to work on) and try again.\",\"type\":\"text\"}],\"isError\":true}}");

    link.answer = {false, "Größe ✓"};
    out = run_lines("{\"id\":5,\"method\":\"tools/call\",\"params\":{\"name\":\"undo\"}}\n", link);
    EXPECT_EQ(out, "{\"id\":5,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"Größe ✓\",\"type\":\"text\"}],"
                   "\"isError\":false}}\n");
}

TEST(McpTools, TableShapes) {
    json tools = mcp_tool_table();
    ASSERT_EQ(tools.size(), 14u);
    std::string names;
    for (const json& tool : tools) names += tool["name"].get<std::string>() + " ";
    EXPECT_EQ(names,
              "list_documents read_range write_cells format_cells read_text insert_text set_paragraph replace_text "
              "format_text read_macros write_macro run_macro undo redo ");

    const json& list = tools[0];
    EXPECT_EQ(list["inputSchema"], json::parse(R"({"properties":{},"type":"object"})"));
    EXPECT_EQ(tools[1]["inputSchema"]["required"], json::array());
    EXPECT_EQ(tools[2]["inputSchema"]["required"], json::parse(R"(["start","values"])"));
    EXPECT_EQ(tools[10]["inputSchema"]["required"], json::parse(R"(["module","code"])"));
    EXPECT_EQ(tools[3]["inputSchema"]["properties"]["align"]["enum"].size(), 5u);
    EXPECT_EQ(tools[3]["inputSchema"]["properties"]["align"]["enum"][0], "general");
    EXPECT_EQ(tools[8]["inputSchema"]["properties"]["align"]["enum"].size(), 4u);
    EXPECT_EQ(tools[8]["inputSchema"]["properties"]["style"]["enum"].size(), 12u);
    EXPECT_EQ(tools[3]["inputSchema"]["properties"]["fill"]["description"],
              "Background color as #RRGGBB; \"none\" removes it.");
    EXPECT_EQ(tools[2]["inputSchema"]["properties"]["values"]["items"], json::parse(R"({"items":{},"type":"array"})"));
    EXPECT_EQ(tools[5]["description"],
              "Inserts text into a text document, as one step the user can undo. A line break (\\n) starts a new "
              "paragraph.");
    for (std::size_t i = 1; i < tools.size(); ++i)
        EXPECT_EQ(tools[i]["inputSchema"]["properties"]["document"]["description"],
                  "Tab name or number from list_documents; the tab shown when left out.");
    // Written compact with sorted keys.
    EXPECT_EQ(tools[12].dump(),
              "{\"description\":\"Undoes the last change in a tab (the assistant's or the user's), like Ctrl+Z.\","
              "\"inputSchema\":{\"properties\":{\"document\":{\"description\":\"Tab name or number from "
              "list_documents; the tab shown when left out.\",\"type\":\"string\"}},\"required\":[],\"type\":"
              "\"object\"},\"name\":\"undo\"}");

    EXPECT_TRUE(mcp_tool_known("redo"));
    EXPECT_FALSE(mcp_tool_known("Redo"));
    EXPECT_FALSE(mcp_tool_known(""));
}

TEST(McpServer, RealProcessWithoutAWindow) {
    const std::string input =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/list\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"list_documents\"}}\n";
    test_support::ProcessOutput run = test_support::run_process(
        ZORVALEN_EXE, {"mcp", "ignored-extra"}, input, {"ZORVALEN_MCP_SOCKET=/nonexistent/zorvalen/mcp"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(json::parse(first)["result"]["tools"].size(), 14u);
    EXPECT_EQ(json::parse(second)["result"],
              json::parse(R"({"content":[{"type":"text","text":"Zorvalen is not running: open it (with the files to )"
                          R"(work on) and try again."}],"isError":true})"));
}

}  // namespace
}  // namespace zorv::app
