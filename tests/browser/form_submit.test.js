// The patched form sent through orbisk-sim's stand-in form server: what the
// browser submits ends up as the settings file, one JSON object of texts.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";

import {
  FIRST_DOZEN, SECOND_DOZEN, STRATEGY, STYLE, choose, enter, group, launchBrowser, number, openForm, orbiskSim,
  patchedForm, startFormServer,
} from "./support.js";

// orbisk-sim form DIR --port 0 serves DIR and writes the settings file under
// APPDATA, as the host does.
function hasFormCommand() {
  const help = execFileSync(orbiskSim(), ["--help"], { encoding: "utf8" });
  return /^\s+form\s/m.test(help);
}

const skip = hasFormCommand() ? false : "this orbisk-sim has no form command";

describe("submitting the patched form", { skip }, () => {
  let form, browser, server, appdata, settings, page, errors;

  before(async () => {
    form = patchedForm();
    browser = await launchBrowser();
    appdata = mkdtempSync(path.join(tmpdir(), "drovik-appdata-"));
    settings = path.join(appdata, "Quillfen_Roulette", "form_data.txt");
    process.env.APPDATA = appdata;
    server = await startFormServer([form.dir, "--port", "0"]);
  });
  after(async () => {
    server?.stop();
    await browser?.close();
    form?.remove();
    if (appdata) rmSync(appdata, { recursive: true, force: true });
  });
  beforeEach(async () => {
    if (existsSync(settings)) writeFileSync(settings, "");
    ({ page, errors } = await openForm(browser, server.url));
  });
  afterEach(async () => {
    await page.close();
    assert.deepEqual(errors, []);
  });

  async function save() {
    await Promise.all([page.waitForURL(/\/submit$/), page.locator("#save_button").click()]);
    assert.equal(await page.locator("#saved").textContent(), "Settings saved.");
    return JSON.parse(readFileSync(settings, "utf8"));
  }

  it("saves a custom style with every field as a text", async () => {
    await choose(page, STRATEGY, "Drovik");
    await choose(page, STYLE, "Drovik Custom");
    await enter(page, FIRST_DOZEN, "1");
    await enter(page, SECOND_DOZEN, "3");
    await enter(page, number(1), "5");
    await enter(page, number(2), "30");
    const saved = await save();
    const numbers = Object.fromEntries(
      Array.from({ length: 24 }, (_, i) => [`drovik_number_${i + 1}`, i === 0 ? "5" : i === 1 ? "30" : ""]));
    assert.deepEqual(saved, {
      casino: "Demo", table: "Table 1", currency: "EUR", option_menu_strategy: "Drovik", tessel_base: "",
      lumaraNumber_center: "", option_menu_drovik_style: "Drovik Custom", drovik_first_dozen_bet: "1",
      drovik_second_dozen_bet: "3", ...numbers,
    });
    assert.deepEqual(Object.keys(saved).slice(0, 9), ["casino", "table", "currency", "option_menu_strategy",
      "tessel_base", "lumaraNumber_center", "option_menu_drovik_style", "drovik_first_dozen_bet",
      "drovik_second_dozen_bet"]);
  });

  it("labels every field of the host's own form", async () => {
    // The host's own inputs and menus that show, with no label or an empty one.
    const unlabelled = () => page.evaluate(() => [...document.querySelectorAll("input, select")]
      .filter((el) => el.offsetParent !== null && !el.id.startsWith("drovik") && el.id !== "option_menu_drovik_style")
      .filter((el) => el.labels.length === 0 || el.labels[0].textContent.trim() === "")
      .map((el) => el.id));
    assert.deepEqual(await unlabelled(), []);
    for (const strategy of ["Tessel", "Lumara"]) {
      await choose(page, STRATEGY, strategy);
      assert.deepEqual(await unlabelled(), [], strategy);
    }
    assert.equal(await page.getByLabel("Casino", { exact: true }).inputValue(), "Demo");
    assert.equal(await page.getByLabel("Currency", { exact: true }).inputValue(), "EUR");
  });

  it("says after saving what was saved and what to run next", async () => {
    await choose(page, STRATEGY, "Drovik");
    await choose(page, STYLE, "Drovik KEX Style");
    await save();
    const saved = await page.locator("#saved_fields tbody tr").evaluateAll((rows) =>
      rows.map((row) => [row.querySelector("th").textContent, row.querySelector("td").textContent]));
    assert.deepEqual(saved.slice(0, 4), [["casino", "Demo"], ["table", "Table 1"], ["currency", "EUR"],
      ["option_menu_strategy", "Drovik"]]);
    assert.deepEqual(saved.find(([name]) => name === "option_menu_drovik_style"), ["option_menu_drovik_style",
      "Drovik KEX Style"]);
    assert.match(await page.locator("#saved_to").textContent(), new RegExp(`^${saved.length} fields went to `));
    assert.ok((await page.locator("#saved_to code").textContent()).endsWith(path.join("Quillfen_Roulette",
      "form_data.txt")));
    assert.equal(await page.locator("#next_step code").textContent(), "orbisk-sim live --settings-file");
    await page.getByRole("link", { name: "Back to the settings" }).click();
    await page.waitForSelector("#save_button");
  });

  it("saves the KEX style without dozens or numbers", async () => {
    await choose(page, STRATEGY, "Drovik");
    await choose(page, STYLE, "Drovik KEX Style");
    const saved = await save();
    assert.equal(saved.option_menu_drovik_style, "Drovik KEX Style");
    assert.equal(saved.drovik_first_dozen_bet, "");
    assert.equal(saved.drovik_number_24, "");
  });

  it("sends nothing while a check's message stands", async () => {
    await choose(page, STRATEGY, "Drovik");
    await choose(page, STYLE, "Drovik Custom");
    await enter(page, FIRST_DOZEN, "2");
    await enter(page, SECOND_DOZEN, "2");
    await enter(page, number(1), "14");
    await enter(page, number(2), "15");
    const url = page.url();
    await page.locator("#save_button").click();
    assert.equal(page.url(), url);
    assert.equal(existsSync(settings) ? readFileSync(settings, "utf8") : "", "");
  });

  it("plays the saved settings in a live run, which empties the settings file", async () => {
    await choose(page, STRATEGY, "Drovik");
    await choose(page, STYLE, "Drovik Custom");
    await enter(page, FIRST_DOZEN, "1");
    await enter(page, SECOND_DOZEN, "3");
    await page.locator(`${group(1)} a.btn`).click();
    await enter(page, number(1), "5");
    await enter(page, number(2), "30");
    await enter(page, number(3), "7");
    await enter(page, number(4), "26");
    await save();

    // 20 loses the first pair (and adds the second), 5 then wins back above the goal.
    const data = mkdtempSync(path.join(tmpdir(), "drovik-live-"));
    const trace = path.join(data, "trace.jsonl");
    try {
      execFileSync(orbiskSim(), ["--wheel", "20,5", "--data-dir", data, "--trace", trace, "live", "--settings-file",
        "--goal", "50"], { encoding: "utf8", env: { ...process.env, APPDATA: appdata } });
      const ops = readFileSync(trace, "utf8").trim().split("\n").map((line) => JSON.parse(line));
      const numbers = ops.filter((op) => op.op === "click_on_number").map((op) => op.args[2]);
      assert.deepEqual(numbers, [5, 30, 7, 26]);
      const dozens = ops.filter((op) => op.op === "click_on_twelve").map((op) => op.args[2]);
      assert.deepEqual(dozens, [1, 3]);
      assert.equal(readFileSync(settings, "utf8"), "");
    } finally {
      rmSync(data, { recursive: true, force: true });
    }
  });
});
