// A link to a moment opens the program paused at that refresh; the picture that "Save
// picture" then downloads equals the host's --png of the same refresh, colour for colour.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { decodePng, hostRun, openBrowser, savePicture, waitForState } from "./support.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser.close());

// intro's title screen (the console font's glyphs) and its flight, flag in its wave,
// trails near its end.
const moments = [
  { program: "intro", refresh: 250 },
  { program: "intro", refresh: 900 },
  { program: "flag", refresh: 350 },
  { program: "trails", refresh: 2900 },
];

for (const { program, refresh } of moments) {
  test(`${program} at refresh ${refresh} saves the host's picture`, async () => {
    const { page, problems, close } = await browser.open(`?program=${program}&at=${refresh}`);
    const state = await waitForState(page, ["paused", "ended"]);
    assert.deepEqual(state, { state: "paused", program, refresh: String(refresh) });
    const saved = decodePng(await savePicture(page));
    const host = await hostRun(program, (dir) => ["--png", `${refresh}:${join(dir, "host.png")}`],
      (dir) => decodePng(readFileSync(join(dir, "host.png"))));
    assert.equal(saved.width, 320);
    assert.equal(saved.height, 200);
    const differing = host.rgba.findIndex((value, i) => value !== saved.rgba[i]);
    assert.equal(differing, -1, `first differing byte at ${differing}`);
    assert.deepEqual(problems, []);
    await close();
  });
}
