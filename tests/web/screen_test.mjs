// The page as a person uses it: started with a click, flag plays with its picture at 4:3
// and sharp (whole-number enlargement, only the seams blended); nothing is asked of any
// address but the page's own and nothing goes to the console as an error.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { decodePng, openBrowser, pageState, savePicture } from "./support.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser.close());

// How many neighbouring columns (or rows) of the picture differ anywhere.
function changes(picture, along) {
  const { width, height, rgba } = picture;
  const [lines, length] = along === "columns" ? [width, height] : [height, width];
  const at = (line, i) => (along === "columns" ? i * width + line : line * width + i) * 4;
  let count = 0;
  for (let line = 1; line < lines; ++line) {
    for (let i = 0; i < length; ++i) {
      const a = at(line - 1, i), b = at(line, i);
      if (rgba[a] !== rgba[b] || rgba[a + 1] !== rgba[b + 1] || rgba[a + 2] !== rgba[b + 2]) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// The share of the lit pixels of a screenshot that show one of the picture's own colours
// unblended.
function unblendedShare(shot, picture) {
  const colour = (rgba, i) => (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
  const colours = new Set();
  for (let i = 0; i < picture.rgba.length; i += 4) colours.add(colour(picture.rgba, i));
  let lit = 0, unblended = 0;
  for (let i = 0; i < shot.rgba.length; i += 4) {
    if (colour(shot.rgba, i) === 0) continue;
    ++lit;
    if (colours.has(colour(shot.rgba, i))) ++unblended;
  }
  return unblended / lit;
}

test("flag plays after a click, at 4:3 and sharp", async () => {
  // 960 pixels across: the picture is 960 × 720, three times across exactly and 3.6 times
  // down (3 by whole rows, then 1.2 blended).
  const { page, problems, close } = await browser.open("?program=flag", { width: 960, height: 820 });
  await page.waitForFunction(() => document.documentElement.dataset.state === "ready");
  await page.getByRole("button", { name: "Start" }).click();
  await page.waitForFunction(() => Number(document.documentElement.dataset.refresh) > 70);
  assert.equal((await pageState(page)).state, "playing");

  const box = await page.locator("#screen").boundingBox();
  assert.deepEqual([box.width, box.height], [960, 720]);
  const shot = decodePng(await page.screenshot({ clip: box }));
  const picture = decodePng((await savePicture(page)).bytes);  // flag keeps its colours throughout
  // Across, each source column is three equal columns: at most 319 changes. Down, rows
  // are blended only at the seams, so most lit pixels show the picture's colours as they
  // are, where filtering all the way from 320 × 200 would blend nearly every one.
  assert.ok(changes(shot, "columns") <= 319, `${changes(shot, "columns")} column changes`);
  assert.ok(changes(shot, "rows") <= 3 * 199, `${changes(shot, "rows")} row changes`);
  assert.ok(unblendedShare(shot, picture) > 0.4, `${unblendedShare(shot, picture)} unblended`);
  assert.deepEqual(problems, []);
  await close();
});
