// A link to a moment opens the program paused at that refresh, for every refresh of the
// run up to its last; the picture that "Save picture" then downloads, named after the
// refresh, equals the host's --png of the same refresh, colour for colour. Played on
// from its last refresh, or linked past it, the run shows its end under that name.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { decodePng, hostRun, openBrowser, pageState, savePicture, waitForState } from "./support.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser.close());

// intro's title screen (the console font's glyphs) and its flight, flag in its wave,
// trails near its end; and each program's last refresh, at the moment it ends.
const moments = [
  { program: "intro", refresh: 250 },
  { program: "intro", refresh: 900 },
  { program: "flag", refresh: 350 },
  { program: "trails", refresh: 2900 },
  { program: "flag", refresh: 700, last: true },
  { program: "intro", refresh: 2120, last: true },
  { program: "trails", refresh: 2928, last: true },
];

async function hostPicture(program, refresh) {
  return hostRun(program, (dir) => ["--png", `${refresh}:${join(dir, "host.png")}`],
    (dir) => decodePng(readFileSync(join(dir, "host.png"))));
}

for (const { program, refresh, last } of moments) {
  test(`${program} at refresh ${refresh} saves the host's picture${last ? ", then ends" : ""}`, async () => {
    const { page, problems, close } = await browser.open(`?program=${program}&at=${refresh}`);
    const state = await waitForState(page, ["paused", "ended"]);
    assert.deepEqual(state, { state: "paused", program, refresh: String(refresh), picture: String(refresh) });
    const saved = await savePicture(page);
    assert.equal(saved.name, `${program}-${refresh}.png`);
    const picture = decodePng(saved.bytes);
    const host = await hostPicture(program, refresh);
    assert.equal(picture.width, 320);
    assert.equal(picture.height, 200);
    const differing = host.rgba.findIndex((value, i) => value !== picture.rgba[i]);
    assert.equal(differing, -1, `first differing byte at ${differing}`);
    if (last) {
      await page.getByRole("button", { name: "Play" }).click();
      const ended = await waitForState(page, ["ended"]);
      assert.deepEqual(ended, { state: "ended", program, refresh: String(refresh), picture: "end" });
      assert.equal((await savePicture(page)).name, `${program}-end.png`);
    }
    assert.deepEqual(problems, []);
    await close();
  });
}

test("a link past the end shows the end and says so", async () => {
  const { page, problems, close } = await browser.open("?program=flag&at=701");
  const state = await waitForState(page, ["paused", "ended"]);
  assert.deepEqual(state, { state: "ended", program: "flag", refresh: "700", picture: "end" });
  assert.match(await page.locator("#status").textContent(), /flag ends after refresh 700, before at=701/);
  assert.equal((await savePicture(page)).name, "flag-end.png");
  assert.deepEqual(problems, []);
  await close();
});

// Each value the page cannot take is said, all of them; press takes the host's forms.
test("every bad value of a link is said, and the good ones are taken", async () => {
  const bad = ["program=Flag", "program=foo", "at=abc", "at=0", "press=5:1", "press=0:0x01", "press=9:0x100",
    "press=x"];
  const { page, problems, close } = await browser.open(`?${bad.join("&")}&program=flag&press=5:0X1e&at=20`);
  const state = await waitForState(page, ["paused", "ended"]);
  assert.deepEqual(state, { state: "paused", program: "flag", refresh: "20", picture: "20" });
  const said = await page.locator("#status").textContent();
  for (const value of bad) assert.ok(said.includes(`${value} `), `'${value}' not said in: ${said}`);
  assert.ok(!said.includes("0X1e"), said);
  assert.deepEqual(problems, []);
  await close();
});
