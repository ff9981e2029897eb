// intro in the page: Esc in its flight ends it in the pass the host predicts, whether the
// key comes from the link (press=N:CODE, as --press) or from the keyboard; and the chip's
// samples of its first seconds are the host's --wav samples at 49716 Hz.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { decodeWav, hostRun, openBrowser, pageState, waitForState } from "./support.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser.close());

// The refreshes of the host's run with the same press: the page's last refresh shown.
function hostRefreshes(press) {
  return hostRun("intro", (dir) => [...press, "--log", join(dir, "run.log")],
    (dir) => readFileSync(join(dir, "run.log"), "utf8").split("\n").filter((line) => line.includes('"refresh"')).length);
}

test("Esc from the link ends the flight where the host's --press does", async () => {
  // A moment past the end: the whole run at full speed, to its end.
  const { page, problems, close } = await browser.open("?program=intro&press=700:0x01&press=701:0x81&at=100000");
  const state = await waitForState(page, ["ended"]);
  const full = await hostRefreshes([]);
  assert.equal(Number(state.refresh), await hostRefreshes(["--press", "700:0x01", "--press", "701:0x81"]));
  assert.ok(Number(state.refresh) < full - 500, `${state.refresh} of ${full}: the flight did not end early`);
  assert.deepEqual(problems, []);
  await close();
});

test("Esc on the keyboard reaches port 0x60 and ends the flight early, the music playing", async () => {
  const { page, problems, close } = await browser.open("?program=intro&at=600");
  await waitForState(page, ["paused"]);
  await page.getByRole("button", { name: "Play" }).click();
  const shownBefore = Number((await pageState(page)).refresh);
  await page.locator("#screen").press("Escape");
  const shownAfter = Number((await pageState(page)).refresh);
  // The music plays through the audio worklet meanwhile.
  await page.waitForFunction(() => window.pcPage.soundState() === "running");
  const state = await waitForState(page, ["ended"]);
  // The key reaches the port at a refresh from the one shown before it on, and at most
  // the machine's lead (a tenth of a second, 8 refreshes) after the one shown after it.
  const earliest = await hostRefreshes(["--press", `${shownBefore}:0x01`]);
  const latest = await hostRefreshes(["--press", `${shownAfter + 10}:0x01`]);
  const end = Number(state.refresh);
  assert.ok(earliest <= end && end <= latest, `ended at ${end}, host ${earliest} to ${latest}`);
  assert.deepEqual(problems, []);
  await close();
});

test("the chip's samples of the first six seconds are the host's", async () => {
  const { page, problems, close } = await browser.open("?program=intro&at=420&record-sound");
  await waitForState(page, ["paused"]);
  const recorded = await page.evaluate(() => Array.from(window.pcPage.recordedSound()));
  const host = await hostRun("intro", (dir) => ["--wav", join(dir, "run.wav")],
    (dir) => decodeWav(readFileSync(join(dir, "run.wav"))));
  assert.equal(host.rate, 49716);
  assert.ok(recorded.length >= Math.floor(49716 * 420 / 70.086), `${recorded.length} samples`);
  assert.ok(recorded.some((sample) => sample !== 0), "the music is silent");
  const differing = recorded.findIndex((sample, i) => sample !== host.samples[i]);
  assert.equal(differing, -1, `first differing sample at ${differing}`);
  assert.deepEqual(problems, []);
  await close();
});
