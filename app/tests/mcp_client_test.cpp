// A real MCP client against the real server: the official TypeScript SDK
// (app/tests/mcp_client) spawns `zorvalen mcp` and checks each protocol version.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

TEST(McpClient, OfficialSdkClientTalksToTheServer) {
    const fs::path package = fs::path(ZORV_SOURCE_DIR) / "app" / "tests" / "mcp_client";
    ASSERT_TRUE(fs::exists(package / "node_modules" / "@modelcontextprotocol" / "sdk"))
        << "the MCP client's node_modules are missing: run scripts/install-deps.sh";
    const fs::path node = fs::exists("/usr/bin/node") ? fs::path("/usr/bin/node") : fs::path("/usr/local/bin/node");
    ASSERT_TRUE(fs::exists(node)) << "node is missing: run scripts/install-deps.sh";

    zorv::test_support::ProcessOutput run =
        zorv::test_support::run_process(node.string(), {(package / "check_server.mjs").string(), ZORVALEN_EXE});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "ok 2025-06-18\nok 2025-03-26\nok 2024-11-05\n") << run.err;
}

}  // namespace
