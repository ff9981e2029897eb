#!/usr/bin/env node
// Serves a folder of static files over HTTP on 127.0.0.1, as any plain web server would:
// no special headers, nothing but GET and HEAD of the files in it.
//   scripts/serve-web.mjs FOLDER [PORT [PROGRAM]]   (PORT busy: the next free one; 0: any)
// PROGRAM, where given, is the one the printed address opens (the page's ?program=).
//
// Every request is answered and none ends the server: any page the user visits can send
// it one. A path that is not percent-encoded text is 400; one that is no file of the
// folder, or that resolves outside it through a link, 404; a file that cannot be opened
// now (no descriptor left) 503; a client that goes away mid-file costs nothing.
import { createServer } from "node:http";
import { constants } from "node:fs";
import { open, realpath } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { pipeline } from "node:stream";
import { fileURLToPath } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
};

const largestPort = 65535;
// The page's links hold any number of presses (press=N:CODE), and Chromium sends URLs of
// up to 2 MiB: the request line may be that long, beside the usual headers.
const largestRequestHead = 2 * 1024 * 1024 + 64 * 1024;

// The path a request names, decoded; null where it is no path (a stray %, bytes that are
// no UTF-8, a NUL, a target that is no URL).
function requestedPath(url) {
  try {
    const path = decodeURIComponent(new URL(url, "http://host").pathname);
    return path.includes("\0") ? null : path;
  } catch {
    return null;
  }
}

function within(folder, path) {
  return path.startsWith(folder + sep);
}

// What an open or a look-up that failed makes of the request.
function statusFor(error) {
  if (["ENOENT", "ENOTDIR", "ELOOP", "ENAMETOOLONG", "EISDIR"].includes(error.code)) return 404;
  if (["EACCES", "EPERM"].includes(error.code)) return 403;
  if (["EMFILE", "ENFILE", "EAGAIN", "ENOMEM"].includes(error.code)) return 503;
  return 500;
}

// The open file a path names in the folder, or the status that answers it. The file is
// the one its links lead to, which must lie in the folder too. It is looked at once open,
// so that a file a rebuild replaces in between is served whole or not at all, and opened
// without waiting, so that a named pipe opens at once (and is no file).
async function openFile(folder, path) {
  const named = normalize(join(folder, path.endsWith("/") ? `${path}index.html` : path));
  if (!within(folder, named)) return { status: 404 };
  let handle;
  try {
    const file = await realpath(named);
    if (!within(folder, file)) return { status: 404 };
    handle = await open(file, constants.O_RDONLY | constants.O_NONBLOCK);
    if ((await handle.stat()).isFile()) return { handle, type: types[extname(file)] };
  } catch (error) {
    await handle?.close();
    return { status: statusFor(error) };
  }
  await handle.close();
  return { status: 404 };
}

async function answer(folder, request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") {
    response.writeHead(405, { Allow: "GET, HEAD" }).end();
    return;
  }
  const path = requestedPath(request.url);
  if (path === null) {
    response.writeHead(400).end();
    return;
  }
  const { handle, type, status } = await openFile(folder, path);
  if (!handle) {
    response.writeHead(status, status === 503 ? { "Retry-After": "1" } : {}).end();
    return;
  }
  response.writeHead(200, { "Content-Type": type || "application/octet-stream", "Cache-Control": "no-cache" });
  if (request.method === "HEAD") {
    await handle.close();
    response.end();
    return;
  }
  // The file is closed however the response ends, a client that left mid-file included.
  pipeline(handle.createReadStream(), response, () => {});
}

function respond(folder, request, response) {
  answer(folder, request, response).catch(() => {
    if (response.headersSent) response.destroy();
    else response.writeHead(500).end();
  });
}

// Said once for each kind: a connection the system would not let the server take (no
// descriptor left) is refused, and the server goes on.
function reportOnce() {
  const said = new Set();
  return (error) => {
    if (said.has(error.code)) return;
    said.add(error.code);
    console.error(`serve-web: a connection was refused (${error.code || error.message}); serving goes on`);
  };
}

// Listens on the first free port from port on (tries tries of them, up to the last port
// there is); resolves with the server and the port it got, or rejects with an error whose
// message names the ports tried. The folder's own links are followed once, up front, so
// that the files found through it compare with it.
export async function serve(folder, port = 0, tries = 20) {
  const root = await realpath(folder);
  return new Promise((resolvePromise, reject) => {
    const attempt = (candidate, left) => {
      const server = createServer({ maxHeaderSize: largestRequestHead }, (request, response) =>
        respond(root, request, response));
      server.once("error", (error) => {
        if (error.code === "EADDRINUSE" && candidate !== 0 && candidate < largestPort && left > 1) {
          attempt(candidate + 1, left - 1);
          return;
        }
        const ports = candidate === port ? `${port}` : `${port} to ${candidate}`;
        reject(Object.assign(new Error(`cannot listen on 127.0.0.1:${ports} (${error.code || error.message})`),
          { code: error.code }));
      });
      server.listen(candidate, "127.0.0.1", () => {
        server.removeAllListeners("error");
        server.on("error", reportOnce());
        resolvePromise({ server, port: server.address().port });
      });
    };
    attempt(port, tries);
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, portText = "8080", program] = process.argv.slice(2);
  if (!folder || !/^[0-9]+$/.test(portText) || Number(portText) > largestPort ||
      (program !== undefined && !/^(intro|flag|trails)$/.test(program))) {
    console.error(`usage: serve-web.mjs FOLDER [PORT (0 to ${largestPort}) [intro|flag|trails]]`);
    process.exit(2);
  }
  const wanted = Number(portText);
  serve(folder, wanted).then(({ port }) => {
    if (wanted !== 0 && port !== wanted) console.log(`Port ${wanted} is busy; using ${port} instead.`);
    const page = program ? `?program=${program}` : "";
    console.log(`Serving ${folder} at http://127.0.0.1:${port}/${page} (Ctrl+C stops)`);
  }).catch((error) => {
    console.error(error.syscall === "realpath" ? `serve-web: cannot serve '${folder}': ${error.code} (build it first)`
      : `serve-web: ${error.message}: free the port or name another one`);
    process.exit(1);
  });
}
