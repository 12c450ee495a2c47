// Only the form server's own page can change the settings: a page of another
// origin that the player visits (another port of this machine, or a foreign
// name that resolves to 127.0.0.1) cannot save a form, read an answer or
// frame the form, while the form itself still saves.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";

import { STRATEGY, STYLE, choose, launchBrowser, orbiskSim, patchedForm, startFormServer } from "./support.js";

function hasFormCommand() {
  const help = execFileSync(orbiskSim(), ["--help"], { encoding: "utf8" });
  return /^\s+form\s/m.test(help);
}

const skip = hasFormCommand() ? false : "this orbisk-sim has no form command";
const FOREIGN = "evil.test";

// A web server of another origin on 127.0.0.1 serving `pages` (path -> HTML).
function startOtherSite(pages) {
  return new Promise((resolve) => {
    const server = createServer((req, res) => {
      const page = pages[new URL(req.url, "http://x").pathname];
      res.writeHead(page ? 200 : 404, { "Content-Type": "text/html; charset=utf-8" });
      res.end(page ?? "");
    });
    server.listen(0, "127.0.0.1", () => resolve({ port: server.address().port, close: () => server.close() }));
  });
}

describe("pages of other origins", { skip }, () => {
  let form, browser, server, other, appdata, settings, formPort, log;

  // The attacks, each a page of the other site aimed at the form server.
  const pages = () => ({
    "/submit.html": `<form id="f" method="post" action="http://127.0.0.1:${formPort}/submit">
        <input name="option_menu_strategy" value="Drovik">
        <input name="option_menu_drovik_style" value="Drovik Custom">
        <input name="drovik_first_dozen_bet" value="2"><input name="drovik_second_dozen_bet" value="3">
        <input name="drovik_number_1" value="13"><input name="drovik_number_2" value="14">
      </form><script>document.getElementById("f").submit();</script>`,
    "/fetch.html": `<script>
      window.attempts = (async () => {
        const body = new URLSearchParams({ option_menu_drovik_style: "Drovik KEX Style", casino: "Evil" });
        const out = {};
        const sent = await fetch("http://127.0.0.1:${formPort}/submit", { method: "POST", mode: "no-cors", body });
        out.noCors = sent.type;
        for (const [name, url] of [["page", "/"], ["submit", "/submit"]]) {
          try {
            const res = await fetch("http://127.0.0.1:${formPort}" + url,
              url === "/" ? {} : { method: "POST", body });
            out[name] = "read: " + (await res.text()).slice(0, 80);
          } catch (e) {
            out[name] = "refused: " + e.name;
          }
        }
        return out;
      })();
    </script>`,
    "/frame.html": `<iframe id="form" src="http://127.0.0.1:${formPort}/"></iframe>`,
  });

  before(async () => {
    form = patchedForm();
    browser = await launchBrowser([`--host-resolver-rules=MAP ${FOREIGN} 127.0.0.1`]);
    appdata = mkdtempSync(path.join(tmpdir(), "drovik-appdata-"));
    settings = path.join(appdata, "Quillfen_Roulette", "form_data.txt");
    process.env.APPDATA = appdata;
    server = await startFormServer([form.dir, "--port", "0"]);
    log = "";
    server.child.stderr.on("data", (chunk) => { log += chunk; });
    formPort = Number(new URL(server.url).port);
    other = await startOtherSite(pages());
  });
  after(async () => {
    server?.stop();
    other?.close();
    await browser?.close();
    form?.remove();
    if (appdata) rmSync(appdata, { recursive: true, force: true });
  });
  beforeEach(() => {
    if (existsSync(settings)) writeFileSync(settings, "");
  });

  const unchanged = () => assert.equal(existsSync(settings) ? readFileSync(settings, "utf8") : "", "");

  for (const host of ["127.0.0.1", FOREIGN]) {
    it(`a form sent from a page of ${host} on another port is refused`, async () => {
      const page = await browser.newPage();
      const answer = page.waitForResponse((res) => res.url().endsWith("/submit"));
      await page.goto(`http://${host}:${other.port}/submit.html`);
      const res = await answer;
      assert.equal(res.status(), 403);
      await page.waitForLoadState();
      assert.match(await page.locator("#refused").textContent(), /^Not saved: the form was sent from a page of another origin /);
      unchanged();
      await page.close();
    });

    it(`a page of ${host} on another port can neither read the form nor its answers`, async () => {
      const page = await browser.newPage();
      await page.goto(`http://${host}:${other.port}/fetch.html`);
      const attempts = await page.evaluate(() => window.attempts);
      assert.deepEqual(attempts, { noCors: "opaque", page: "refused: TypeError", submit: "refused: TypeError" });
      unchanged();
      await page.close();
    });

    it(`a page of ${host} on another port cannot frame the form`, async () => {
      const page = await browser.newPage();
      await page.goto(`http://${host}:${other.port}/frame.html`);  // waits for the frame's load too
      const frame = page.frames().find((f) => f !== page.mainFrame());
      assert.ok(frame, "the page has its frame");
      assert.equal(await frame.locator("#save_button").count(), 0, `the form showed in a frame (${frame.url()})`);
      await page.close();
    });
  }

  it("the server refuses to be a foreign name (DNS rebinding) and tells that name nothing", async () => {
    const page = await browser.newPage();
    const res = await page.goto(`http://${FOREIGN}:${formPort}/`);
    assert.equal(res.status(), 421);
    const body = await res.text();
    assert.ok(!body.includes("form_token"), body);
    assert.ok(!body.includes("Quillfen_Roulette"), body);
    assert.match(log, new RegExp(`refused GET /: 421 Misdirected request: Host "${FOREIGN}:${formPort}"`));
    await page.close();
  });

  it("the form's own page still saves, under each of the server's own names", async () => {
    for (const host of ["127.0.0.1", "localhost"]) {
      const page = await browser.newPage();
      await page.goto(`http://${host}:${formPort}/`);
      await choose(page, STRATEGY, "Drovik");
      await choose(page, STYLE, "Drovik KEX Style");
      await Promise.all([page.waitForURL(/\/submit$/), page.locator("#save_button").click()]);
      assert.equal(await page.locator("#saved").textContent(), "Settings saved.");
      const saved = JSON.parse(readFileSync(settings, "utf8"));
      assert.equal(saved.option_menu_drovik_style, "Drovik KEX Style");
      assert.ok(!("form_token" in saved), "the token stays out of the settings");
      writeFileSync(settings, "");
      await page.close();
    }
  });
});
