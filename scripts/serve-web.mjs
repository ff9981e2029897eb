#!/usr/bin/env node
// Serves a folder of static files over HTTP on 127.0.0.1, as any plain web server would:
// no special headers, nothing but GET and HEAD of the files in it.
//   scripts/serve-web.mjs FOLDER [PORT [PROGRAM]]   (PORT busy: the next free one; 0: any)
// PROGRAM, where given, is the one the printed address opens (the page's ?program=).
import { createServer } from "node:http";
import { createReadStream, statSync } from "node:fs";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
};

function fileFor(folder, url) {
  const path = decodeURIComponent(new URL(url, "http://host").pathname);
  const file = normalize(join(folder, path.endsWith("/") ? `${path}index.html` : path));
  if (!file.startsWith(folder + sep)) return null;  // nothing outside the folder
  try {
    return statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

function handle(folder, request, response) {
  const file = request.method === "GET" || request.method === "HEAD" ? fileFor(folder, request.url) : null;
  if (!file) {
    response.writeHead(request.method === "GET" || request.method === "HEAD" ? 404 : 405).end();
    return;
  }
  response.writeHead(200, {
    "Content-Type": types[extname(file)] || "application/octet-stream",
    "Cache-Control": "no-cache",
  });
  if (request.method === "HEAD") response.end();
  else createReadStream(file).pipe(response);
}

// Listens on the first free port from port on (tries tries of them); resolves with the
// server and the port it got.
export function serve(folder, port = 0, tries = 20) {
  const root = resolve(folder);
  return new Promise((resolvePromise, reject) => {
    const attempt = (candidate, left) => {
      const server = createServer((request, response) => handle(root, request, response));
      server.once("error", (error) => {
        if (error.code === "EADDRINUSE" && candidate !== 0 && left > 1) attempt(candidate + 1, left - 1);
        else reject(error);
      });
      server.listen(candidate, "127.0.0.1", () => resolvePromise({ server, port: server.address().port }));
    };
    attempt(port, tries);
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, portText = "8080", program] = process.argv.slice(2);
  if (!folder || !/^[0-9]+$/.test(portText) || (program !== undefined && !/^(intro|flag|trails)$/.test(program))) {
    console.error("usage: serve-web.mjs FOLDER [PORT [intro|flag|trails]]");
    process.exit(2);
  }
  const wanted = Number(portText);
  serve(folder, wanted).then(({ port }) => {
    if (wanted !== 0 && port !== wanted) console.log(`Port ${wanted} is busy; using ${port} instead.`);
    const page = program ? `?program=${program}` : "";
    console.log(`Serving ${folder} at http://127.0.0.1:${port}/${page} (Ctrl+C stops)`);
  }).catch((error) => {
    console.error(`serve-web: cannot listen on 127.0.0.1:${wanted} (${error.code || error.message}): ` +
      "free the port or name another one");
    process.exit(1);
  });
}
