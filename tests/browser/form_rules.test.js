// The strategy's controls in the patched settings form: what shows, what is
// required, and the messages of the checks, driven by real input events and
// read back as the browser's validationMessage.
import assert from "node:assert/strict";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { pathToFileURL } from "node:url";
import path from "node:path";

import {
  FIRST_DOZEN, SECOND_DOZEN, STRATEGY, STYLE, choose, enter, group, isHidden, isRequired, launchBrowser,
  message, number, openForm, patchedForm,
} from "./support.js";

const RANGE = "Please select a number in the allowed range: ";
const DIFFERENT = "The second choice must be different from the first one!";
const DUPLICATE = "Duplicate numbers are not allowed. Please ensure each drovik number is unique.";
const ROW = "Please fill both numbers in the row.";
const GROUPS = Array.from({ length: 12 }, (_, i) => i + 1);
const NUMBERS = Array.from({ length: 24 }, (_, i) => i + 1);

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
});
afterEach(async () => {
  await page.close();
  assert.deepEqual(errors, [], "the page raised script errors");
});

async function hiddenGroups() {
  const hidden = [];
  for (const n of GROUPS) if (await isHidden(page, group(n))) hidden.push(n);
  return hidden;
}

async function requiredControls() {
  return page.evaluate(() =>
    [...document.querySelectorAll('[id^="drovik_"], #option_menu_drovik_style')].filter((el) => el.required).map((el) => el.id));
}

async function customStyle() {
  await choose(page, STRATEGY, "Drovik");
  await choose(page, STYLE, "Drovik Custom");
}

describe("state of the controls", () => {
  it("starts with everything hidden and nothing required", async () => {
    assert.equal(await isHidden(page, "#drovik_style_container"), true);
    assert.equal(await isHidden(page, "#drovik_dozens_options"), true);
    assert.deepEqual(await hiddenGroups(), GROUPS);
    assert.deepEqual(await requiredControls(), []);
    assert.equal(await page.locator(STYLE).isVisible(), false);
    assert.deepEqual(
      await page.locator(`${STRATEGY} option`).evaluateAll((os) => os.map((o) => [o.value, o.textContent])),
      [["", "Select a strategy:"], ["Tessel", "Tessel"], ["Tremmel", "Tremmel"], ["Drovik", "KEX Drovik"],
        ["Lumara", "Lumara"]]);
  });

  it("shows only the style select when Drovik is chosen", async () => {
    await choose(page, STRATEGY, "Drovik");
    assert.equal(await page.locator(STYLE).isVisible(), true);
    assert.equal(await isHidden(page, "#drovik_dozens_options"), true);
    assert.deepEqual(await hiddenGroups(), GROUPS);
    assert.deepEqual(await requiredControls(), []);
  });

  it("shows the dozens and the first row for the custom style, and requires them", async () => {
    await customStyle();
    assert.equal(await page.locator(FIRST_DOZEN).isVisible(), true);
    assert.equal(await page.locator(number(1)).isVisible(), true);
    assert.deepEqual(await hiddenGroups(), GROUPS.slice(1));
    assert.deepEqual(await requiredControls(),
      ["drovik_first_dozen_bet", "drovik_second_dozen_bet", "drovik_number_input_1", "drovik_number_input_2"]);
  });

  it("opens the next row with each plus and does nothing on the last one", async () => {
    await customStyle();
    for (const n of GROUPS.slice(0, 11)) {
      await page.locator(`${group(n)} a.btn`).click();
      assert.deepEqual(await hiddenGroups(), GROUPS.slice(n + 1), `after the plus of row ${n}`);
    }
    await page.locator(`${group(12)} a.btn`).click();
    assert.deepEqual(await hiddenGroups(), []);
    assert.equal(await page.locator(number(24)).isVisible(), true);
    // Rows opened by a plus are not made required.
    assert.equal(await isRequired(page, number(3)), false);
  });

  it("hides the dozens and rows and drops every required mark for another style", async () => {
    await customStyle();
    await page.locator(`${group(1)} a.btn`).click();
    await choose(page, STYLE, "Drovik KEX Style");
    assert.equal(await isHidden(page, "#drovik_dozens_options"), true);
    assert.deepEqual(await hiddenGroups(), GROUPS);
    assert.deepEqual(await requiredControls(), []);
    await choose(page, STYLE, "Drovik Custom");
    assert.deepEqual(await hiddenGroups(), GROUPS.slice(1), "group 1 again, group 2 stays hidden");
  });

  it("leaves the dozens row and the required marks when another strategy is chosen", async () => {
    await customStyle();
    await page.locator(`${group(1)} a.btn`).click();
    await choose(page, STRATEGY, "Tremmel");
    assert.equal(await isHidden(page, "#drovik_style_container"), true);
    assert.deepEqual(await hiddenGroups(), GROUPS);
    assert.equal(await isHidden(page, "#drovik_dozens_options"), false);
    assert.deepEqual(await requiredControls(),
      ["drovik_first_dozen_bet", "drovik_second_dozen_bet", "drovik_number_input_1", "drovik_number_input_2"]);
    await choose(page, STRATEGY, "Drovik");
    assert.equal(await isHidden(page, "#drovik_style_container"), false);
    assert.deepEqual(await hiddenGroups(), GROUPS, "rows stay hidden until the style changes");
  });

  it("keeps the host's own strategy options working", async () => {
    await choose(page, STRATEGY, "Lumara");
    assert.equal(await page.locator("#lumaraNumber_center_input").isVisible(), true);
    await enter(page, "#lumaraNumber_center_input", "7");
    await choose(page, STRATEGY, "Drovik");
    assert.equal(await page.locator("#lumaraNumber_center_input").inputValue(), "");
    assert.equal(await page.locator("#lumara_options").isVisible(), false);
    assert.equal(await page.locator(STYLE).isVisible(), true);
  });
});

describe("dozen check", () => {
  beforeEach(customStyle);

  it("asks for two different dozens", async () => {
    await enter(page, FIRST_DOZEN, "2");
    assert.equal(await message(page, SECOND_DOZEN), "");
    await enter(page, SECOND_DOZEN, "2");
    assert.equal(await message(page, SECOND_DOZEN), DIFFERENT);
    await enter(page, FIRST_DOZEN, "3");
    assert.equal(await message(page, SECOND_DOZEN), "");
    assert.equal(await message(page, FIRST_DOZEN), "");
  });

  it("counts two empty dozens as equal", async () => {
    await enter(page, FIRST_DOZEN, "1");
    assert.equal(await message(page, SECOND_DOZEN), "");
    await enter(page, FIRST_DOZEN, "");
    assert.equal(await message(page, SECOND_DOZEN), DIFFERENT);
  });
});

describe("range check", () => {
  beforeEach(customStyle);

  it("lists the allowed ranges in the order of the dozen inputs", async () => {
    await enter(page, FIRST_DOZEN, "3");
    await enter(page, SECOND_DOZEN, "1");
    await enter(page, number(2), "30");
    await enter(page, number(1), "14");
    assert.equal(await message(page, number(1)), `${RANGE}25\u201336 or 1\u201312`);
    assert.equal(await message(page, number(2)), "");
    await enter(page, number(1), "36");
    assert.equal(await message(page, number(1)), "");
    await enter(page, number(1), "13");
    assert.equal(await message(page, number(1)), `${RANGE}25\u201336 or 1\u201312`);
    await enter(page, number(1), "12");
    assert.equal(await message(page, number(1)), "");
  });

  it("ends after the colon when no dozen is chosen", async () => {
    await enter(page, number(1), "5");
    await enter(page, number(2), "6");
    assert.equal(await message(page, number(2)), RANGE);
  });

  it("checks the numbers again when a dozen changes", async () => {
    await enter(page, number(1), "14");
    await enter(page, number(2), "30");
    await enter(page, FIRST_DOZEN, "2");
    assert.equal(await message(page, number(1)), "");
    assert.equal(await message(page, number(2)), `${RANGE}13\u201324`);
    await enter(page, SECOND_DOZEN, "3");
    assert.equal(await message(page, number(2)), "");
    await enter(page, FIRST_DOZEN, "1");
    assert.equal(await message(page, number(1)), `${RANGE}1\u201312 or 25\u201336`);
  });

  it("takes a dozen of exactly 1, 2 or 3 only", async () => {
    await enter(page, FIRST_DOZEN, "4");
    await enter(page, SECOND_DOZEN, "01");
    await enter(page, number(2), "2");
    await enter(page, number(1), "3");
    assert.equal(await message(page, number(1)), RANGE);
  });

  it("reads the number from the start of the value", async () => {
    await enter(page, FIRST_DOZEN, "1");
    await enter(page, number(2), "2");
    await enter(page, number(1), "1e1");
    assert.equal(await message(page, number(1)), "");
    await enter(page, number(1), "-3");
    assert.equal(await message(page, number(1)), `${RANGE}1\u201312`);
  });

  it("clears the messages when the row is emptied", async () => {
    await enter(page, number(2), "1");
    await enter(page, number(1), "40");
    assert.equal(await message(page, number(1)), RANGE);
    await enter(page, number(1), "");
    assert.equal(await message(page, number(1)), ROW);
    await enter(page, number(2), "");
    assert.equal(await message(page, number(1)), "");
    assert.equal(await message(page, number(2)), "");
  });
});

describe("whole-set checks", () => {
  beforeEach(async () => {
    await customStyle();
    await enter(page, FIRST_DOZEN, "1");
    await enter(page, SECOND_DOZEN, "2");
    await page.locator(`${group(1)} a.btn`).click();
  });

  it("marks every duplicated number and clears the other when one changes", async () => {
    await enter(page, number(1), "5");
    await enter(page, number(2), "6");
    await enter(page, number(3), "5");
    await enter(page, number(4), "7");
    assert.equal(await message(page, number(1)), DUPLICATE);
    assert.equal(await message(page, number(3)), DUPLICATE);
    assert.equal(await message(page, number(2)), "");
    await enter(page, number(3), "8");
    assert.equal(await message(page, number(1)), "");
    assert.equal(await message(page, number(3)), "");
  });

  it("asks for both numbers of a shown row", async () => {
    await enter(page, number(1), "5");
    assert.equal(await message(page, number(1)), ROW);
    assert.equal(await message(page, number(2)), ROW);
    await enter(page, number(2), "6");
    assert.equal(await message(page, number(1)), "");
    assert.equal(await message(page, number(2)), "");
  });

  it("lets the row check win over the range check on the same change", async () => {
    await enter(page, number(3), "30");
    assert.equal(await message(page, number(3)), ROW);
    assert.equal(await message(page, number(4)), ROW);
  });

  it("skips hidden rows", async () => {
    await page.locator(number(5)).evaluate((el) => { el.value = "9"; });
    await enter(page, number(1), "5");
    await enter(page, number(2), "6");
    assert.equal(await isHidden(page, group(3)), true);
    assert.equal(await message(page, number(5)), "");
    assert.equal(await message(page, number(6)), "");
  });

  it("keeps the form from being sent while a message stands", async () => {
    await enter(page, number(1), "5");
    const url = page.url();
    await page.locator("#save_button").click();
    assert.equal(page.url(), url);
    assert.equal(await page.locator("#settings_form").evaluate((f) => f.checkValidity()), false);
  });
});

describe("the inserted helpers", () => {
  it("fills and resets a menu", async () => {
    const options = await page.evaluate(() => {
      const menu = document.createElement("select");
      updateMenuOptions(menu, [{ value: "a", label: "Alpha" }, { value: "b", label: "Beta" }]);
      const filled = [...menu.options].map((o) => [o.value, o.textContent, o.disabled, o.selected]);
      resetMenuOptions(menu);
      const reset = [...menu.options].map((o) => [o.value, o.textContent, o.disabled, o.selected]);
      return { filled, reset };
    });
    assert.deepEqual(options.filled,
      [["", "Select an option", true, true], ["a", "Alpha", false, false], ["b", "Beta", false, false]]);
    assert.deepEqual(options.reset, [["", "Select an option", true, true]]);
  });

  it("sets and removes required on the controls inside an element", async () => {
    const marks = await page.evaluate(() => {
      const box = document.getElementById("drovik_dozens_options");
      setRequired(box, true);
      const set = [...box.querySelectorAll("input")].map((i) => i.required);
      setRequired(box, false);
      return { set, removed: [...box.querySelectorAll("input")].map((i) => i.required) };
    });
    assert.deepEqual(marks, { set: [true, true], removed: [false, false] });
  });
});

// Placeholders as the page shows them, for a reader of the test output.
describe("number inputs", () => {
  it("carry their ordinal placeholders", async () => {
    const placeholders = await page.locator('input[id^="drovik_number_input_"]').evaluateAll((els) =>
      els.map((el) => el.placeholder));
    assert.equal(placeholders.length, NUMBERS.length);
    assert.deepEqual(placeholders.slice(0, 4), ["1st number", "2nd number", "3rd number", "4th number"]);
    assert.deepEqual(placeholders.slice(10, 13), ["11th number", "12th number", "13th number"]);
    assert.deepEqual(placeholders.slice(20), ["21st number", "22nd number", "23rd number", "24th number"]);
  });
});
