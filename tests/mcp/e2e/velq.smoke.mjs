// The whole program under a virtual display, driven by the published MCP
// client through velqmcp: the Sample workspace with its database connected
// and a diagram open. VELQ, VELQMCP and VELQ_TEST_SOURCE_DIR come from the
// test runner; VELQ_SCREENSHOT_DIR, when set, receives the screenshot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const root = mkdtempSync('/tmp/vmcps-');
test.after(() => rmSync(root, { recursive: true, force: true }));

// A fresh user per start: its settings enable the service with the given
// SQL permission (0 none, 1 queries only, 2 all).
function freshUser(name, permission) {
  const home = join(root, name);
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_RUNTIME_DIR: join(home, 'run'),
    LANG: 'C.UTF-8',
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  mkdirSync(join(env.XDG_CONFIG_HOME, 'dovrakel'), { recursive: true, mode: 0o700 });
  const dword = (n) => `dword:${n.toString(16).padStart(8, '0')}`;
  writeFileSync(join(env.XDG_CONFIG_HOME, 'dovrakel', 'registry.ini'),
    '; Velq settings store. Written by the program: edit it only while the program is not running.\n'
    + '[Software\\dovrakel\\Velq(x64).Sample\\Option]\n'
    + `"McpEnabled"=${dword(1)}\n"McpSqlPermission"=${dword(permission)}\n`, { mode: 0o600 });
  copyFileSync(join(process.env.VELQ_TEST_SOURCE_DIR, 'mcp/service/ui/data/er.kqer'), join(home, 'er.kqer'));
  return { home, env };
}

// velq under xvfb-run; touching <home>/shoot takes a screenshot of the
// display into <home>/shot.png.
function startVelq({ home, env }) {
  const script = `"$VELQ" /WORKSPACE Sample /CONNECT Sample er.kqer & pid=$!
while kill -0 $pid 2>/dev/null; do
  if [ -e shoot ]; then rm -f shoot; import -window root shot.png; touch shot.done; fi
  sleep 0.2
done
wait $pid`;
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24', 'sh', '-c', script],
    { cwd: home, env: { ...env, VELQ: process.env.VELQ }, stdio: ['ignore', 'inherit', 'inherit'], detached: true });
  return child;
}

function stopVelq(child) {
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    // already gone
  }
}

async function connectBridge(env) {
  const client = new Client({ name: 'velq-smoke', version: '1.0.0' });
  await client.connect(new StdioClientTransport({ command: process.env.VELQMCP, args: [], env, stderr: 'inherit' }));
  return client;
}

async function call(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  return { ok: !(result.isError ?? false), text: result.content[0]?.text ?? '' };
}

async function ok(client, name, args = {}) {
  const r = await call(client, name, args);
  assert.ok(r.ok, `${name}: ${r.text}`);
  return r.text;
}

// Waits until the instance is listed with its database connected, then
// selects it and opens the toolset.
async function attach(client) {
  for (let i = 0; i < 240; i++) {
    const list = await call(client, 'velq_list_instances');
    if (list.ok && list.text.includes('Sample') && !list.text.includes('接続済みの接続はありません')) break;
    await sleep(250);
  }
  await ok(client, 'velq_select_instance', { instance: 'Sample' });
  await ok(client, 'velq_activate');
}

async function withVelq(name, permission, body) {
  const user = freshUser(name, permission);
  const velq = startVelq(user);
  const client = await connectBridge(user.env);
  try {
    await attach(client);
    await body(client, user);
  } finally {
    await client.close();
    stopVelq(velq);
  }
}

test('an agent works the whole program through velqmcp', { timeout: 240000 }, async () => {
  await withVelq('tour', 1, async (client, user) => {
    assert.match(await ok(client, 'velq_instance_info'), /Sample/);
    assert.match(await ok(client, 'velq_list_connections'), /Sample/);
    assert.match(await ok(client, 'velq_list_active_connections'), /Sample/);

    // The diagram given on the command line is the active window.
    assert.equal(await ok(client, 'velq_active_window_type'), 'er editor');
    const source = await ok(client, 'velq_get_er_source');
    assert.match(source, /^# Kq:ER FORMAT:/);
    const lines = source.split('\r\n');
    const at = lines.indexOf('LName=Customer') + 1;
    assert.ok(at > 0);
    await ok(client, 'velq_patch_er_source',
      { patch: `--- a\n+++ b\n@@ -${at},1 +${at},1 @@\n-LName=Customer\n+LName=Client\n` });
    const patched = await ok(client, 'velq_get_er_source');
    assert.match(patched, /LName=Client/);
    const refused = await call(client, 'velq_set_er_source', { source: patched.slice(patched.indexOf('[Manager]')) });
    assert.equal(refused.ok, false);
    assert.match(refused.text, /ER図のソースとして解釈できません。/);
    assert.equal(await ok(client, 'velq_get_er_source'), patched);

    // A SQL editor on the sample database.
    assert.match(await ok(client, 'velq_open_sql_editor', { connection: 'Sample', sql: 'SELECT 1' }), /Query-/);
    assert.equal(await ok(client, 'velq_active_window_type'), 'sql editor');
    assert.equal(await ok(client, 'velq_current_connection'), 'Sample');
    const agentText = 'SELECT emp_name, dept_name FROM employee_list ORDER BY emp_id';
    await ok(client, 'velq_active_window_set_text', { text: agentText });
    assert.equal(await ok(client, 'velq_active_window_get_text'), agentText);
    await ok(client, 'velq_get_error');
    await ok(client, 'velq_connection_info', { connection: 'Sample' });
    await call(client, 'velq_list_schemas', { connection: 'Sample' });
    await call(client, 'velq_current_schema', { connection: 'Sample' });

    // The catalog of the sample.
    assert.match(await ok(client, 'velq_list_tables', { connection: 'Sample', schema_name: '' }), /employee/);
    assert.match(await ok(client, 'velq_list_table_columns', { connection: 'Sample', schema_name: '', table_name: 'employee' }), /emp_name/);
    await ok(client, 'velq_list_indexes', { connection: 'Sample', schema_name: '', table_name: 'employee' });
    assert.match(await ok(client, 'velq_list_foreign_keys', { connection: 'Sample', schema_name: '', table_name: 'employee' }), /department/);
    await ok(client, 'velq_get_explain', { connection: 'Sample', sql: 'SELECT * FROM employee WHERE dept_id = 10' });

    // Queries only: SELECT runs and pages, DELETE is refused by name.
    const run = JSON.parse(await ok(client, 'velq_execute_sql',
      { connection: 'Sample', sql: 'SELECT emp_id FROM employee ORDER BY emp_id', preview_rows: 1, timeout_seconds: 0 }));
    assert.ok(run.rowCount > 1);
    const page = JSON.parse(await ok(client, 'velq_fetch_rows', { result_id: run.resultId, offset: 1, limit: 1, columns: '', max_cell_chars: 0 }));
    assert.equal(page.returnedRows, 1);
    const del = await call(client, 'velq_execute_sql', { connection: 'Sample', sql: 'DELETE FROM project', preview_rows: 0, timeout_seconds: 0 });
    assert.equal(del.ok, false);
    assert.match(del.text, /DELETE/);
    await ok(client, 'velq_benchmark_sql', { connection: 'Sample', sql: 'SELECT COUNT(*) FROM employee', repeat: 2, timeout_seconds: 0 });
    await ok(client, 'velq_compare_results',
      { connection: 'Sample', sql_a: 'SELECT emp_id FROM employee', sql_b: 'SELECT emp_id FROM employee_list', ordered: false, timeout_seconds: 0 });

    // The editor with the agent's text, on the display.
    await ok(client, 'velq_open_sql_editor', { connection: 'Sample', sql: agentText });
    writeFileSync(join(user.home, 'shoot'), '');
    for (let i = 0; i < 100 && !existsSync(join(user.home, 'shot.done')); i++) await sleep(100);
    assert.ok(existsSync(join(user.home, 'shot.png')), 'screenshot');
    if (process.env.VELQ_SCREENSHOT_DIR) {
      mkdirSync(process.env.VELQ_SCREENSHOT_DIR, { recursive: true });
      copyFileSync(join(user.home, 'shot.png'), join(process.env.VELQ_SCREENSHOT_DIR, 'velq-mcp-smoke.png'));
    }
  });
});

test('the SQL permission decides what an agent may run', { timeout: 240000 }, async () => {
  await withVelq('none', 0, async (client) => {
    const r = await call(client, 'velq_execute_sql', { connection: 'Sample', sql: 'SELECT 1', preview_rows: 0, timeout_seconds: 0 });
    assert.equal(r.ok, false);
    assert.match(r.text, /SQL の実行が許可されていません。/);
  });
  await withVelq('all', 2, async (client) => {
    const r = JSON.parse(await ok(client, 'velq_execute_sql', { connection: 'Sample', sql: 'DELETE FROM project', preview_rows: 0, timeout_seconds: 0 }));
    assert.ok(r.rowsAffected >= 0 || r.rowCount >= 0);
  });
});
