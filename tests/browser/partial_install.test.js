// The host's form after an install run that could not make every insertion
// (an anchor missing, a file missing, a file that cannot be written): the
// page must load, and take every change of strategy, without a script error.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { pathToFileURL } from "node:url";

import { STRATEGY, STYLE, choose, launchBrowser, openForm, orbiskSim, repoRoot } from "./support.js";

const hostForm = path.join(repoRoot, "host_sim", "form");

// Texts whose removal takes out one anchor each.
const OPTION_ANCHOR = ["index.html", "</option> \n"];
const INPUT_ANCHOR = ["index.html", ' placeholder="Your lumara number"'];
const CALL_ANCHOR = ["scripts.js", "    toggleTesselOptions();\n"];
const RESET_ANCHOR = ["scripts.js", '            lumaraNumberInput.value = "";\n'];

// Files larger than the size limit the install runs under cannot be
// written; the host's own files, patched, stay well below it.
const LIMIT_KB = 256;
const padding = (comment) => comment[0] + " " + "x".repeat(2 * LIMIT_KB * 1024) + " " + comment[1] + "\n";

function copyOfTheHostForm() {
  const dir = mkdtempSync(path.join(tmpdir(), "drovik-partial-"));
  cpSync(hostForm, dir, { recursive: true });
  return dir;
}

function takeOut(dir, [file, text]) {
  const target = path.join(dir, file);
  const content = readFileSync(target, "utf8");
  assert.equal(content.split(text).length, 2, `${text} once in ${file}`);
  writeFileSync(target, content.replace(text, ""));
}

// orbisk-sim install DIR, with files limited to LIMIT_KB (SIGXFSZ ignored,
// so that a write too large fails with "File too large" instead).
function install(dir) {
  const run = spawnSync("bash", ["-c", `trap '' XFSZ; ulimit -f ${LIMIT_KB}; exec "$0" install "$1"`, orbiskSim(), dir],
    { encoding: "utf8" });
  assert.ok(run.status === 0 || run.status === 1, `orbisk-sim install: ${run.status}\n${run.stdout}${run.stderr}`);
  return run;
}

// Each case prepares a copy of the host's form, is installed, and may then
// do what the host would do afterwards (put back its page).
const cases = [
  { name: "the strategy option's anchor missing", prepare: (dir) => takeOut(dir, OPTION_ANCHOR) },
  { name: "the controls' anchor missing", prepare: (dir) => takeOut(dir, INPUT_ANCHOR) },
  { name: "the call's anchor missing", prepare: (dir) => takeOut(dir, CALL_ANCHOR) },
  { name: "the script block's anchor missing", prepare: (dir) => takeOut(dir, RESET_ANCHOR) },
  { name: "both anchors of the page missing", prepare: (dir) => [OPTION_ANCHOR, INPUT_ANCHOR].forEach((a) => takeOut(dir, a)) },
  { name: "both anchors of the script missing", prepare: (dir) => [CALL_ANCHOR, RESET_ANCHOR].forEach((a) => takeOut(dir, a)) },
  {
    name: "the page missing, and put back after the install",
    prepare: (dir) => rmSync(path.join(dir, "index.html")),
    afterwards: (dir) => cpSync(path.join(hostForm, "index.html"), path.join(dir, "index.html")),
  },
  { name: "the script missing", prepare: (dir) => rmSync(path.join(dir, "scripts.js")) },
  {
    name: "the page that cannot be written",
    prepare: (dir) => writeFileSync(path.join(dir, "index.html"), readFileSync(path.join(dir, "index.html"), "utf8") +
      padding(["<!--", "-->"])),
    unwritable: "index.html",
  },
  {
    name: "the script that cannot be written",
    prepare: (dir) => writeFileSync(path.join(dir, "scripts.js"), readFileSync(path.join(dir, "scripts.js"), "utf8") +
      padding(["/*", "*/"])),
    unwritable: "scripts.js",
  },
];

// The page with every value of the strategy selector chosen in turn, and
// with each style where the strategy's style select is there to choose.
async function useTheForm(page) {
  const strategies = await page.locator(`${STRATEGY} option:not([disabled])`).evaluateAll((os) => os.map((o) => o.value));
  const styles = await page.locator(`${STYLE} option:not([disabled])`).evaluateAll((os) => os.map((o) => o.value));
  for (const strategy of [...strategies, ...strategies.slice().reverse()]) {
    await choose(page, STRATEGY, strategy);
    if (strategy === "Drovik" && (await page.locator(STYLE).isVisible())) {
      for (const style of styles) await choose(page, STYLE, style);
    }
  }
  return strategies;
}

// The script errors of the page in `dir` while it loads and is used.
async function scriptErrors(browser, dir) {
  const { page, errors } = await openForm(browser, pathToFileURL(path.join(dir, "index.html")).href);
  await useTheForm(page);
  await page.close();
  return errors;
}

describe("the form after a partial install", () => {
  let browser;
  const dirs = [];
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
  });

  for (const c of cases) {
    it(`loads and takes every change of strategy: ${c.name}`, async () => {
      const dir = copyOfTheHostForm();
      dirs.push(dir);
      c.prepare(dir);
      const before = c.unwritable ? readFileSync(path.join(dir, c.unwritable), "utf8") : null;
      const run = install(dir);
      assert.equal(run.status, 1, "a partial install exits with status 1");
      if (c.unwritable) {
        assert.match(run.stderr, new RegExp(`cannot write '[^']*${c.unwritable}': File too large`));
        assert.equal(readFileSync(path.join(dir, c.unwritable), "utf8"), before);
      }
      c.afterwards?.(dir);
      assert.ok(existsSync(path.join(dir, "index.html")));
      assert.deepEqual(await scriptErrors(browser, dir), []);
    });
  }

  // The check itself can fail: the script patched for a page that does not
  // hold the strategy's controls, as the four steps made blindly would
  // leave it, throws on load and on a change of strategy.
  it("finds the errors of a script patched for a page without the controls", async () => {
    const patched = copyOfTheHostForm(), broken = copyOfTheHostForm();
    dirs.push(patched, broken);
    assert.equal(install(patched).status, 0);
    cpSync(path.join(patched, "scripts.js"), path.join(broken, "scripts.js"));
    const errors = await scriptErrors(browser, broken);
    assert.ok(errors.some((e) => /Cannot read properties of null/.test(e)), errors.join("\n"));
  });
});
