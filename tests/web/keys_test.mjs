// The watcher's keys on the page, while its picture has focus, as in the window: Pause
// and F9 pause and play on, F10 (and the Step button) go exactly one refresh on while
// paused, F12 saves the picture shown, the host's --png of that refresh.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { decodePng, hostRun, openBrowser, pageState, waitForState } from "./support.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser.close());

function waitForRefresh(page, refresh) {
  return page.waitForFunction((n) => document.documentElement.dataset.refresh === n, String(refresh));
}

async function saveWithF12(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.locator("#screen").press("F12")]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

test("Pause and F9 hold the refresh, F10 and Step go one on, F12 saves the host's picture", async () => {
  const { page, problems, close } = await browser.open("?program=flag&at=100");
  await waitForState(page, ["paused"]);
  const screen = page.locator("#screen");
  await screen.press("F10");
  await waitForRefresh(page, 101);
  await page.getByRole("button", { name: "Step" }).click();
  await waitForRefresh(page, 102);
  assert.equal((await pageState(page)).state, "paused");
  const saved = await saveWithF12(page);
  assert.equal(saved.name, "flag-102.png");
  const host = await hostRun("flag", (dir) => ["--png", `102:${join(dir, "host.png")}`],
    (dir) => decodePng(readFileSync(join(dir, "host.png"))));
  const picture = decodePng(saved.bytes);
  assert.equal(host.rgba.findIndex((value, i) => value !== picture.rgba[i]), -1);

  // Played on with Pause and paused again with F9, the page stays at the refresh it
  // shows until a step takes it exactly one further.
  await screen.press("Pause");
  await waitForState(page, ["playing"]);
  assert.ok(await page.getByRole("button", { name: "Step" }).isDisabled());
  await page.waitForFunction(() => Number(document.documentElement.dataset.refresh) > 150);
  await screen.press("F9");
  const paused = Number((await waitForState(page, ["paused"])).refresh);
  assert.equal((await saveWithF12(page)).name, `flag-${paused}.png`);
  assert.equal(Number((await pageState(page)).refresh), paused);
  await screen.press("F10");
  await waitForRefresh(page, paused + 1);
  assert.deepEqual(problems, []);
  await close();
});

// flag's last refresh and its end have one moment: a step shows the end, and the run
// ends there.
test("a step from the last refresh shows the end", async () => {
  const { page, problems, close } = await browser.open("?program=flag&at=700");
  await waitForState(page, ["paused"]);
  await page.locator("#screen").press("F10");
  assert.deepEqual(await waitForState(page, ["ended"]),
    { state: "ended", program: "flag", refresh: "700", picture: "end" });
  assert.deepEqual(problems, []);
  await close();
});
