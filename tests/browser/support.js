// Shared pieces of the browser tests: a patched copy of the stand-in host
// form (patched by the real installer through orbisk-sim), Chromium through
// playwright-core, and input helpers that go through real keyboard and
// mouse events.
import { execFileSync, spawn } from "node:child_process";
import { accessSync, constants, cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

function executable(file) {
  try {
    accessSync(file, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// CHROMIUM_PATH, else the first chromium (or chromium-browser) on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (executable(candidate)) return candidate;
    }
  }
  throw new Error("no chromium on PATH; install it (apt-get install -y chromium) or set CHROMIUM_PATH");
}

// ORBISK_SIM, else the build tree's orbisk-sim.
export function orbiskSim() {
  const sim = process.env.ORBISK_SIM || path.join(repoRoot, "build", "bin", "orbisk-sim");
  if (!executable(sim)) throw new Error(`no orbisk-sim at ${sim}; build the project or set ORBISK_SIM`);
  return sim;
}

// A fresh copy of host_sim/form in a folder of its own, patched by the
// installer plug-in. Returns the folder and a function that removes it.
export function patchedForm() {
  const dir = mkdtempSync(path.join(tmpdir(), "drovik-form-"));
  cpSync(path.join(repoRoot, "host_sim", "form"), dir, { recursive: true });
  const output = execFileSync(orbiskSim(), ["install", dir], { encoding: "utf8" });
  if (!/index\.html: patched/.test(output) || !/scripts\.js: patched/.test(output)) {
    throw new Error(`the installer did not patch the form:\n${output}`);
  }
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// `extraArgs`: more of Chromium's switches (--host-resolver-rules=...).
export async function launchBrowser(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    // Chromium refuses to start as root with its sandbox on.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--disable-gpu", "--disable-dev-shm-usage",
      ...extraArgs],
  });
}

// Opens the patched page; script errors of the page fail the test through
// `errors`, which the caller checks.
export async function openForm(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(url);
  return { page, errors };
}

// Types `text` into the input as a user would (click, replace, Tab), so the
// browser fires its own input and change events.
export async function enter(page, selector, text) {
  const input = page.locator(selector);
  await input.click();
  await page.keyboard.press("ControlOrMeta+A");
  if (text === "") await page.keyboard.press("Backspace");
  else await page.keyboard.type(text);
  await page.keyboard.press("Tab");
}

export async function choose(page, selector, value) {
  await page.locator(selector).selectOption(value);
}

// The input's own (custom) message as the browser reports it, "" when it has
// none; the browser's built-in messages (an empty required field) are not ours.
export const message = (page, selector) =>
  page.locator(selector).evaluate((el) => (el.validity.customError ? el.validationMessage : ""));
export const isHidden = (page, selector) => page.locator(selector).evaluate((el) => el.classList.contains("hidden"));
export const isRequired = (page, selector) => page.locator(selector).evaluate((el) => el.required);

export const group = (n) => `#drovik-number-container-group-${n}`;
export const number = (k) => `#drovik_number_input_${k}`;
export const FIRST_DOZEN = "#drovik_first_dozen_bet";
export const SECOND_DOZEN = "#drovik_second_dozen_bet";
export const STRATEGY = "#option_menu_strategy";
export const STYLE = "#option_menu_drovik_style";

// Starts `orbisk-sim form` on a free port; resolves to its base URL once it
// says where it listens, and to a function that ends it.
export function startFormServer(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(orbiskSim(), ["form", ...args], { stdio: ["ignore", "pipe", "pipe"] });
    let seen = "";
    const look = (chunk) => {
      seen += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(seen);
      if (match) resolve({ url: match[0], stop: () => child.kill("SIGTERM"), child });
    };
    child.stdout.on("data", look);
    child.stderr.on("data", look);
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(`orbisk-sim form ended (${code}) before listening:\n${seen}`)));
  });
}
