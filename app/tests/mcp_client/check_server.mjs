// Drives `zorvalen mcp` with the MCP TypeScript SDK's own client over stdio,
// once per protocol version the server understands, with no window running.
// Usage: node check_server.mjs PATH-TO-ZORVALEN
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const exe = process.argv[2];
if (!exe) {
  console.error("usage: node check_server.mjs PATH-TO-ZORVALEN");
  process.exit(2);
}

const NOT_RUNNING = "Zorvalen is not running: open it (with the files to work on) and try again.";
const VERSIONS = ["2025-06-18", "2025-03-26", "2024-11-05"];

async function check(version) {
  const transport = new StdioClientTransport({
    command: exe,
    args: ["mcp"],
    // An endpoint path where no window can be: every tool call must say so.
    env: { ...process.env, ZORVALEN_MCP_SOCKET: "/nonexistent/zorvalen-test/mcp" },
    stderr: "pipe",
  });
  let stderr = "";
  // Ask for this version instead of the SDK's newest, and note what was agreed.
  const send = transport.send.bind(transport);
  transport.send = (message, options) => {
    if (message.method === "initialize") message.params.protocolVersion = version;
    return send(message, options);
  };
  let agreed;
  transport.setProtocolVersion = (v) => { agreed = v; };

  const client = new Client({ name: "zorvalen-test", version: "1.0.0" });
  await client.connect(transport);
  transport.stderr?.on("data", (chunk) => { stderr += chunk; });
  try {
    assert.equal(agreed, version, "negotiated protocol version");
    assert.deepEqual(client.getServerVersion(), { name: "zorvalen", title: "Zorvalen", version: "1.1.0" });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
    assert.match(client.getInstructions() ?? "", /^Tools to read and edit the spreadsheets/);

    const { tools } = await client.listTools();
    assert.equal(tools.length, 14);
    assert.equal(tools[0].name, "list_documents");
    assert.equal(tools[13].name, "redo");
    assert.deepEqual(tools[2].inputSchema.required, ["start", "values"]);

    const result = await client.callTool({ name: "list_documents", arguments: {} });
    assert.equal(result.isError, true);
    assert.deepEqual(result.content, [{ type: "text", text: NOT_RUNNING }]);

    await client.ping();
    await assert.rejects(client.callTool({ name: "no_such_tool", arguments: {} }), /unknown tool: no_such_tool/);
  } finally {
    await client.close();
  }
  assert.equal(stderr, "", "the server writes nothing to standard error");
  console.log(`ok ${version}`);
}

for (const version of VERSIONS) await check(version);
