// What the page's tests share: the built page served on 127.0.0.1, Debian's chromium
// through playwright-core, every console error and outside request of a page, host runs
// of the programs, and PNG and WAV decoding.
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { inflateSync } from "node:zlib";

import { chromium } from "playwright-core";

import { serve } from "../../scripts/serve-web.mjs";

const run = promisify(execFile);

export const pageDir = process.env.PC_PAGE_DIR;
export const hostBinaries = { intro: process.env.PC_INTRO, flag: process.env.PC_FLAG, trails: process.env.PC_TRAILS };

if (!pageDir || !existsSync(join(pageDir, "index.html")))
  throw new Error(`no page in '${pageDir}': build it with scripts/build-web (test.sh does)`);

// A browser and a server for one test file; close() ends both.
export async function openBrowser() {
  const { server, port } = await serve(pageDir, 0);
  let browser;
  // Under load a browser can be slow to come up: a bounded number of tries.
  for (let attempt = 1; !browser; ++attempt) {
    try {
      browser = await chromium.launch({
        executablePath: "/usr/bin/chromium",
        args: ["--autoplay-policy=no-user-gesture-required"],
        timeout: 60000,
      });
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
  const origin = `http://127.0.0.1:${port}`;
  return {
    origin,
    // A page at the query, with its console errors, failed loads and outside requests.
    async open(query = "", viewport = { width: 1024, height: 820 }) {
      const context = await browser.newContext({ viewport, acceptDownloads: true });
      // Every wait is for an event of the page; under load it can come long after
      // playwright's default 30 s.
      context.setDefaultTimeout(120000);
      const page = await context.newPage();
      const problems = [];
      page.on("console", (message) => {
        if (message.type() === "error") problems.push(`console error: ${message.text()}`);
      });
      page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
      page.on("request", (request) => {
        const url = request.url();
        if (!url.startsWith(`${origin}/`) && !url.startsWith("blob:") && !url.startsWith("data:"))
          problems.push(`request outside 127.0.0.1: ${url}`);
      });
      page.on("requestfailed", (request) => problems.push(`failed request: ${request.url()}`));
      page.on("response", (response) => {
        if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
      });
      await page.goto(`${origin}/${query}`);
      return { page, problems, close: () => context.close() };
    },
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

export function pageState(page) {
  return page.evaluate(() => ({ ...document.documentElement.dataset }));
}

export async function waitForState(page, states, timeout = 120000) {
  await page.waitForFunction((wanted) => wanted.includes(document.documentElement.dataset.state), states, {
    timeout,
  });
  return pageState(page);
}

// Clicks "Save picture" and gives the downloaded file's name and bytes.
export async function savePicture(page) {
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("button", { name: "Save picture" }).click(),
  ]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// Runs a program headless with args in a fresh folder, which files(dir) may name
// captures in; gives what files() gave, read after the run.
export async function hostRun(program, args, read) {
  const dir = mkdtempSync(join(tmpdir(), "page-test-"));
  try {
    await run(hostBinaries[program], ["--headless", ...args(dir)], { maxBuffer: 1 << 26 });
    return read(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// ---- PNG and WAV ----------------------------------------------------------------------

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit, non-interlaced PNG (greyscale, RGB, indexed or RGBA) as RGBA bytes.
export function decodePng(bytes) {
  let offset = 8;
  let width = 0, height = 0, colourType = 0, palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString("latin1", offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("only 8-bit non-interlaced PNGs are decoded here");
      colourType = body[9];
    } else if (type === "PLTE") {
      palette = body;
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const p = rows.subarray(i * channels, (i + 1) * channels);
    const rgb = colourType === 3 ? palette.subarray(p[0] * 3, p[0] * 3 + 3) : channels < 3 ? [p[0], p[0], p[0]] : p;
    rgba.set([rgb[0], rgb[1], rgb[2], channels === 4 ? p[3] : channels === 2 ? p[1] : 255], i * 4);
  }
  return { width, height, rgba };
}

// The samples of a 16-bit mono PCM WAV and its rate.
export function decodeWav(bytes) {
  let offset = 12;
  let rate = 0;
  while (offset < bytes.length) {
    const id = bytes.toString("latin1", offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    if (id === "fmt ") rate = bytes.readUInt32LE(offset + 12);
    if (id === "data") {
      const body = bytes.subarray(offset + 8, offset + 8 + size);
      return { rate, samples: new Int16Array(body.buffer.slice(body.byteOffset, body.byteOffset + size)) };
    }
    offset += 8 + size + (size & 1);
  }
  throw new Error("no data chunk in the WAV");
}
