// velqmcp driven by the published MCP client over stdio. VELQMCP,
// VELQ_MCP_TEST_INSTANCE and VELQ_TEST_SOURCE_DIR come from the test runner.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { ToolListChangedNotificationSchema } from '@modelcontextprotocol/sdk/types.js';

const root = mkdtempSync('/tmp/vmcpe-');
const env = {
  PATH: process.env.PATH,
  HOME: root,
  XDG_DATA_HOME: join(root, 'd'),
  XDG_RUNTIME_DIR: join(root, 'r'),
};
mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
const golden = JSON.parse(readFileSync(join(process.env.VELQ_TEST_SOURCE_DIR, 'mcp/bridge/data/tools_golden.json'), 'utf8'));

async function connect(args = []) {
  const client = new Client({ name: 'velq-e2e', version: '1.0.0' });
  const notifications = [];
  client.setNotificationHandler(ToolListChangedNotificationSchema, (n) => notifications.push(n.method));
  await client.connect(new StdioClientTransport({ command: process.env.VELQMCP, args, env, stderr: 'inherit' }));
  return { client, notifications };
}

function startInstance(caption, more = []) {
  const fixture = join(root, 'fixture.json');
  writeFileSync(fixture, JSON.stringify({ getActiveWindowType: 'sql editor' }));
  const child = spawn(process.env.VELQ_MCP_TEST_INSTANCE, [`--fixture=${fixture}`, `--caption=${caption}`, ...more],
    { env, stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', (d) => (String(d).startsWith('ready') ? resolve(child) : reject(new Error(String(d)))));
    child.once('exit', (code) => reject(new Error(`instance exited with ${code}`)));
  });
}

test.after(() => rmSync(root, { recursive: true, force: true }));

test('the gate opens the toolset once', async () => {
  const { client, notifications } = await connect();
  const info = client.getServerVersion();
  assert.equal(info.name, 'velq-mcp-bridge');
  assert.equal(info.version, '0.1.0');
  assert.equal(info.description, 'Bridge between MCP clients and the running Kq:SQL Dv-4 instances');
  assert.equal(client.getServerCapabilities().tools.listChanged, true);

  assert.deepEqual((await client.listTools()).tools.map((t) => t.name), ['velq_activate']);
  const first = await client.callTool({ name: 'velq_activate', arguments: {} });
  assert.match(first.content[0].text, /^Kq:SQL Dv-4 のツールを使用できるようになりました。\r\nMCP を有効にした/);
  assert.deepEqual(notifications, ['notifications/tools/list_changed']);
  const tools = (await client.listTools()).tools
    .map(({ name, description, inputSchema }) => ({ name, description, inputSchema }));
  assert.deepEqual(tools, golden);

  const again = await client.callTool({ name: 'velq_activate', arguments: {} });
  assert.match(again.content[0].text, /^Kq:SQL Dv-4 のツールはすでに使用できる状態です。/);
  assert.equal(notifications.length, 1);
  await client.close();
});

test('the documents beside velqmcp reach the client', async () => {
  const { client } = await connect(['--all-tools']);
  for (const [tool, file] of [['velq_read_kqer_specification', 'kqer_specification.enu.md'],
    ['velq_read_manual', 'velq_manual_for_ai.md']]) {
    const result = await client.callTool({ name: tool, arguments: {} });
    assert.equal(result.isError ?? false, false, tool);
    assert.equal(result.content[0].text, readFileSync(join(process.env.VELQ_TEST_SOURCE_DIR, '../data/docs', file), 'utf8'));
  }
  await client.close();
});

test('a tool call reaches a running instance', async () => {
  const instance = await startInstance('Velq - [E2E]');
  try {
    const { client } = await connect(['--all-tools']);
    assert.equal((await client.listTools()).tools.length, 30);
    const none = await client.callTool({ name: 'velq_active_window_type', arguments: {} });
    assert.equal(none.isError ?? false, false);
    assert.equal(none.content[0].text, 'sql editor');
    const failed = await client.callTool({ name: 'velq_select_instance', arguments: { instance: 'nowhere' } });
    assert.equal(failed.isError, true);
    assert.match(failed.content[0].text, /^Tool call Error class: "EVelqMcpSelectionError" - message: "インスタンス "nowhere" が見つかりません。/);
    await client.close();
  } finally {
    instance.stdin.end();
  }
});

test('a query runs and is paged through the bridge', async () => {
  const database = join(root, 'e2e.sqlite3');
  const instance = await startInstance('Velq - [SQL]',
    [`--connection=lite:__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=${database}`]);
  const { client } = await connect(['--all-tools']);
  try {
    const sql = 'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) SELECT i, \'v\' || i AS v FROM n';
    const run = await client.callTool({ name: 'velq_execute_sql', arguments: { connection: 'lite', sql, preview_rows: 2, timeout_seconds: 0 } });
    assert.equal(run.isError ?? false, false, run.content[0].text);
    const query = JSON.parse(run.content[0].text);
    assert.equal(query.rowCount, 30);
    assert.equal(query.csv, 'i,v\n1,v1\n2,v2\n');
    const page = await client.callTool({
      name: 'velq_fetch_rows', arguments: { result_id: query.resultId, offset: 28, limit: 5, columns: 'V', max_cell_chars: 0 } });
    assert.deepEqual(JSON.parse(page.content[0].text),
      { resultId: query.resultId, offset: 28, returnedRows: 2, rowCount: 30, cachedRowCount: 30, hasMore: false, csv: 'v\nv29\nv30\n' });
  } finally {
    await client.close();
    instance.stdin.end();
  }
});
