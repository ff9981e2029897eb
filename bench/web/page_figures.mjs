#!/usr/bin/env node
// The page's figures in headless Chromium (Debian's chromium, playwright-core from
// tests/web/), with a 1024 × 768 picture: the time from the click on Start to the first
// picture, and the processor time of all of Chromium's processes while trails plays, as a
// share of one core; beside it, the same for a bare page that only repaints a canvas of
// the same size every frame, the floor that any animation of that size costs there.
//   scripts/build-web && npm ci --prefix tests/web && node bench/web/page_figures.mjs [SECONDS]
import { readFileSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";

import { serve } from "../../scripts/serve-web.mjs";

const { chromium } = createRequire(new URL("../../tests/web/package.json", import.meta.url))("playwright-core");
const seconds = Number(process.argv[2] || 20);
const ticksPerSecond = 100;  // USER_HZ
const viewport = { width: 1024, height: 820 };  // the picture: 1024 × 768 below the controls

// Processor time (user + system, in ticks) of the descendants of this process: Chromium's
// processes, which playwright starts as its children.
function chromiumTicks() {
  const parents = new Map(), ticks = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const fields = readFileSync(`/proc/${name}/stat`, "utf8").replace(/^.*\) /, "").split(" ");
      parents.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch { /* gone meanwhile */ }
  }
  const below = (pid) => parents.has(pid) && pid > 1 && (parents.get(pid) === process.pid || below(parents.get(pid)));
  let total = 0;
  for (const [pid, t] of ticks) if (below(pid)) total += t;
  return total;
}

// Chromium's share of one core over the next seconds, in per cent.
async function coreShare(page) {
  const startTicks = chromiumTicks(), startWall = performance.now();
  await page.waitForTimeout(seconds * 1000);
  return (100 * (chromiumTicks() - startTicks)) / ticksPerSecond / ((performance.now() - startWall) / 1000);
}

const bareCanvas = `<body style="margin:0;background:#000"><canvas width="960" height="600"
  style="width:1024px;height:768px;margin-top:52px"></canvas><script>
  const screen = document.querySelector("canvas").getContext("2d");
  const source = document.createElement("canvas");
  source.width = 320; source.height = 200;
  const context = source.getContext("2d"), picture = context.createImageData(320, 200);
  let n = 0;
  function frame() {
    ++n;
    for (let i = 0; i < picture.data.length; i += 4) { picture.data[i] = (i + n) & 255; picture.data[i + 3] = 255; }
    context.putImageData(picture, 0, 0);
    screen.imageSmoothingEnabled = false;
    screen.drawImage(source, 0, 0, 960, 600);
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
</script></body>`;

const { server, port } = await serve(new URL("../../build/web", import.meta.url).pathname, 0);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--autoplay-policy=no-user-gesture-required"],
});

const page = await browser.newPage({ viewport });
await page.goto(`http://127.0.0.1:${port}/?program=trails`);
await page.waitForFunction(() => document.documentElement.dataset.state === "ready");
await page.getByRole("button", { name: "Start" }).click();
await page.waitForFunction(() => window.pcPage.firstPictureSeconds() !== null);
const firstPicture = await page.evaluate(() => window.pcPage.firstPictureSeconds());
await page.waitForTimeout(2000);  // past the start-up
const startRefresh = Number(await page.evaluate(() => document.documentElement.dataset.refresh));
const started = performance.now();
const trails = await coreShare(page);
const refreshRate = (Number(await page.evaluate(() => document.documentElement.dataset.refresh)) - startRefresh) /
  ((performance.now() - started) / 1000);
await page.close();

const bare = await browser.newPage({ viewport });
await bare.setContent(bareCanvas);
await bare.waitForTimeout(2000);
const floor = await coreShare(bare);

console.log(`click to first picture: ${(firstPicture * 1000).toFixed(0)} ms`);
console.log(`trails playing (${refreshRate.toFixed(1)} refreshes a second): ${trails.toFixed(1)} % of one core`);
console.log(`a bare canvas of the same size repainted every frame: ${floor.toFixed(1)} % of one core`);
await browser.close();
server.close();
