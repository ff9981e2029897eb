// The page's server (scripts/serve-web.mjs) under requests a hostile or broken client
// can send, a folder with links out of it, a process short of descriptors and a port
// that cannot be had: every request is answered, and the server goes on. Plain node, no
// browser: it runs in every build.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

const script = fileURLToPath(new URL("../../scripts/serve-web.mjs", import.meta.url));
const top = mkdtempSync(join(tmpdir(), "serve-web-test-"));
const site = join(top, "site");
const bigBytes = 16 * 1024 * 1024;  // far more than a socket's buffers hold

before(() => {
  mkdirSync(join(site, "sub"), { recursive: true });
  writeFileSync(join(site, "index.html"), "<p>page</p>\n");
  writeFileSync(join(site, "big.bin"), Buffer.alloc(bigBytes));
  writeFileSync(join(site, "sub", "file.txt"), "in a folder\n");
  writeFileSync(join(top, "outside.txt"), "not served\n");
  symlinkSync("index.html", join(site, "inside-link.html"));
  symlinkSync("../outside.txt", join(site, "outside-link.txt"));
  symlinkSync("..", join(site, "outside-folder"));
  execFileSync("mkfifo", [join(site, "fifo")]);
});
after(() => rmSync(top, { recursive: true, force: true }));

const started = [];
after(() => {
  for (const child of started) child.kill("SIGKILL");
});

// The server as run.sh starts it, through a shell where one is given (for its limits);
// resolves once it says where it serves.
function startServer({ port = "0", shell = "" } = {}) {
  const command = shell ? ["/bin/sh", "-c", `${shell}; exec node "$0" "$@"`, script] : ["node", script];
  const child = spawn(command[0], [...command.slice(1), site, port], { stdio: ["ignore", "pipe", "pipe"] });
  started.push(child);
  let out = "";
  let err = "";
  child.stderr.on("data", (bytes) => { err += bytes; });
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  const listening = new Promise((resolve) => {
    child.stdout.on("data", (bytes) => {
      out += bytes;
      const address = out.match(/http:\/\/127\.0\.0\.1:([0-9]+)\//);
      if (address) resolve(Number(address[1]));
    });
    exited.then(() => resolve(null));
  });
  return { child, exited, listening, errors: () => err, alive: () => child.exitCode === null && !child.signalCode };
}

// A server started and listening, and its port.
async function serving(options) {
  const server = startServer(options);
  const port = await server.listening;
  assert.ok(port, server.errors());
  return { server, port };
}

// Sends the bytes of a request as they are, and resolves with the status of the answer,
// or "closed" where the connection ended with none.
function ask(port, request) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    let answer = "";
    socket.on("data", (bytes) => {
      answer += bytes.toString("latin1");
      const status = answer.match(/^HTTP\/1\.1 ([0-9]{3}) /);
      if (status && answer.includes("\r\n\r\n")) {
        socket.destroy();
        resolve(Number(status[1]));
      }
    });
    socket.on("error", () => {});
    socket.on("close", () => resolve("closed"));
    socket.write(request);
  });
}

// A request line ("GET /"), made a whole request.
const send = (port, line) => ask(port, `${line} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
const get = (port, target) => send(port, `GET ${target}`);

// The server's open descriptors.
const descriptors = (pid) => readdirSync(`/proc/${pid}/fd`).length;

async function waitFor(condition, what, limitMs = 60000) {
  const deadline = Date.now() + limitMs;
  while (!(await condition())) {
    if (Date.now() > deadline) assert.fail(`${what} did not come`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const presses = (count) => Array.from({ length: count }, (_, n) => `press=${n + 1}:0x1e`).join("&");

test("every request is answered, a bad one with its error, and the server goes on", async () => {
  const { server, port } = await serving();
  const cases = [
    ["GET /", 200],
    ["HEAD /index.html", 200],
    ["GET /inside-link.html", 200],
    ["GET /sub/file.txt?x=%", 200],
    [`GET /?program=flag&${presses(3000)}`, 200],  // 46 KB, a link the page takes
    [`GET /?${presses(90000)}`, 200],  // near the 2 MiB Chromium sends at most
    ["GET /%", 400],
    ["GET /%ff", 400],
    ["GET /index.html%00", 400],
    ["GET http://[", 400],
    ["GET /../outside.txt", 404],
    ["GET /%2e%2e/outside.txt", 404],
    ["GET /..%2foutside.txt", 404],
    ["GET /outside-link.txt", 404],
    ["GET /outside-folder/outside.txt", 404],
    ["GET /sub", 404],
    ["GET /sub/", 404],
    ["GET /fifo", 404],
    ["GET /missing", 404],
    ["POST /", 405],
    ["DELETE /index.html", 405],
    ["OPTIONS *", 405],
  ];
  for (const [line, status] of cases) {
    assert.equal(await send(port, line), status, `${line.slice(0, 60)}: ${server.errors()}`);
    assert.ok(server.alive(), `${line.slice(0, 60)} ended the server: ${server.errors()}`);
  }
  assert.equal(await ask(port, "\x00\x01 nonsense\r\n\r\n"), 400);
  assert.equal(await get(port, "/"), 200, server.errors());
  server.child.kill();
});

test("a file that cannot be opened now is 503 for that request only", async () => {
  const { server, port } = await serving();
  // Room for the one connection, and none for the file it asks for.
  const pid = server.child.pid;
  const open = readdirSync(`/proc/${pid}/fd`).map(Number).sort((a, b) => a - b);
  let limit = 0;
  for (let free = 0; free < 1 || open.includes(limit); ++limit) if (!open.includes(limit)) ++free;
  execFileSync("prlimit", [`--pid=${pid}`, `--nofile=${limit}:`]);
  assert.equal(await get(port, "/index.html"), 503, server.errors());
  execFileSync("prlimit", [`--pid=${pid}`, "--nofile=1024:"]);
  assert.equal(await get(port, "/index.html"), 200, server.errors());

  // Many at once under a low limit: each is answered, or refused where the server could
  // not take its connection.
  const { server: limited, port: limitedPort } = await serving({ shell: "ulimit -n 40" });
  const answers = await Promise.all(Array.from({ length: 60 }, () => get(limitedPort, "/big.bin")));
  for (const got of answers) assert.ok([200, 503, "closed"].includes(got), `${got}: ${limited.errors()}`);
  assert.ok(limited.alive(), limited.errors());
  assert.equal(await get(limitedPort, "/index.html"), 200, limited.errors());
  server.child.kill();
  limited.child.kill();
});

test("a client that goes away mid-file leaves no file open", async () => {
  const { server, port } = await serving();
  const pid = server.child.pid;
  assert.equal(await get(port, "/"), 200);
  const before = descriptors(pid);
  for (let n = 0; n < 20; ++n) {
    await new Promise((resolve) => {
      const socket = connect(port, "127.0.0.1");
      socket.once("data", () => socket.destroy());
      socket.on("error", () => {});
      socket.on("close", resolve);
      socket.write("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    });
  }
  await waitFor(() => descriptors(pid) <= before, "the files' closing");
  assert.ok(server.alive(), server.errors());
  assert.equal(await get(port, "/"), 200);
  server.child.kill();
});

test("no port to be had: one line that says so, no trace", async () => {
  // The last port, held by this test (or, where it cannot be had, busy anyway).
  const holder = createServer();
  await new Promise((resolve) => holder.once("error", resolve).listen(65535, "127.0.0.1", resolve));
  for (const [port, status, said] of [["65535", 1, "cannot listen on 127.0.0.1:65535"], ["65536", 2, "usage"]]) {
    const server = startServer({ port });
    assert.equal(await server.listening, null);
    assert.equal(await server.exited, status);
    const lines = server.errors().trim().split("\n");
    assert.equal(lines.length, 1, server.errors());
    assert.ok(lines[0].includes(said), server.errors());
  }
  holder.close();
});
