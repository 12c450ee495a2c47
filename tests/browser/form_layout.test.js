// The host's own page around the installed strategy's fields: each shown
// field has a label and room for its placeholder, and the block a heading,
// while the installed markup stays as the installer wrote it.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { pathToFileURL } from "node:url";

import { STRATEGY, STYLE, choose, group, launchBrowser, openForm, patchedForm, repoRoot } from "./support.js";

describe("the installed fields on the host's page", () => {
  let form, browser, page, errors;

  before(async () => {
    form = patchedForm();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    form?.remove();
  });
  beforeEach(async () => {
    ({ page, errors } = await openForm(browser, pathToFileURL(path.join(form.dir, "index.html")).href));
    await choose(page, STRATEGY, "Drovik");
    await choose(page, STYLE, "Drovik Custom");
    for (let n = 1; n < 12; n++) await page.locator(`${group(n)} a.btn`).click();
  });
  afterEach(async () => {
    await page.close();
    assert.deepEqual(errors, []);
  });

  it("labels every shown field", async () => {
    const labels = await page.evaluate(() => [...document.querySelectorAll(
      "#drovik_style_container select, #drovik_dozens_options input, input[id^='drovik_number_input_']")]
      .filter((el) => el.offsetParent !== null)
      .map((el) => [el.id, el.labels.length ? el.labels[0].textContent : ""]));
    assert.equal(labels.length, 27);
    assert.deepEqual(labels.filter(([, text]) => text.trim() === ""), []);
    assert.deepEqual(labels.slice(0, 4), [["option_menu_drovik_style", "Style"],
      ["drovik_first_dozen_bet", "First dozen (1 to 3)"], ["drovik_second_dozen_bet", "Second dozen (1 to 3)"],
      ["drovik_number_input_1", "1st number"]]);
    assert.equal(await page.getByLabel("24th number").getAttribute("name"), "drovik_number_24");
  });

  it("gives every number field room for its whole placeholder", async () => {
    const cut = await page.evaluate(() => {
      const canvas = document.createElement("canvas").getContext("2d");
      return [...document.querySelectorAll("input[type='number']")].filter((el) => el.offsetParent !== null)
        .filter((el) => {
          const style = getComputedStyle(el);
          canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
          const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          // The spin buttons of a number field take about 1.5em of it.
          return canvas.measureText(el.placeholder).width > room - 1.5 * parseFloat(style.fontSize);
        })
        .map((el) => el.placeholder);
    });
    assert.deepEqual(cut, []);
  });

  it("heads the block and hides the heading with it", async () => {
    const heading = page.getByRole("heading", { name: "KEX Drovik" });
    assert.ok(await heading.isVisible());
    await choose(page, STRATEGY, "Tessel");
    assert.ok(!(await heading.isVisible()));
  });

  it("leaves the installed markup in the page's file as the installer wrote it", () => {
    const block = readFileSync(path.join(repoRoot, "installer", "form", "strategy_controls.html"), "utf8");
    assert.ok(readFileSync(path.join(form.dir, "index.html"), "utf8").includes(block));
  });
});
