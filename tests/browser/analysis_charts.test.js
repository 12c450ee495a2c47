// The analysis commands' charts as a browser draws them: orbisk-sim writes
// each SVG, Chromium renders it, and the checks read the boxes of what was
// drawn (the title and every text inside the canvas, texts of one kind
// clear of each other, bars that use the height, whiskers beside the exact
// dots, rare final balances still visible, the plan's cells each holding
// their base unit and success). Each rendering is also saved as
// a PNG (CHART_SCREENSHOTS, default a temporary folder) for a look by eye.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { pathToFileURL } from "node:url";

import { launchBrowser, orbiskSim } from "./support.js";

let data, shots, browser;

before(async () => {
  data = mkdtempSync(path.join(tmpdir(), "drovik-charts-"));
  shots = process.env.CHART_SCREENSHOTS || path.join(data, "screenshots");
  mkdirSync(shots, { recursive: true });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  rmSync(data, { recursive: true, force: true });
});

// Runs orbisk-sim with the test's data folder and returns the chart it wrote.
function chartOf(args) {
  const out = execFileSync(orbiskSim(), ["--data-dir", data, "--seed", "1", ...args], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "pipe"],
  });
  const match = /\nchart: (.+)\n/.exec(out);
  assert.ok(match, `no chart line in:\n${out}`);
  return match[1];
}

// Opens the SVG at its own size, saves a screenshot, and returns the boxes
// of its elements as the browser laid them out, by class.
async function render(file, name) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(file).href);
  const size = await page.evaluate(() => {
    const svg = document.querySelector("svg");
    return { width: Math.ceil(svg.width.baseVal.value), height: Math.ceil(svg.height.baseVal.value) };
  });
  await page.setViewportSize(size);
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
  const drawn = await page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const canvas = box(document.querySelector("svg"));
    const elements = [...document.querySelectorAll("svg [class]")].map((el) => ({
      classes: [...el.classList],
      tag: el.tagName,
      text: el.tagName === "text" ? el.textContent : "",
      fill: el.getAttribute("fill"),
      box: box(el),
    }));
    return { canvas, elements };
  });
  await page.close();
  drawn.of = (cls) => drawn.elements.filter((e) => e.classes.includes(cls));
  return drawn;
}

function assertInside(drawn, e) {
  const c = drawn.canvas;
  assert.ok(
    e.box.left >= c.left - 0.5 && e.box.right <= c.right + 0.5 && e.box.top >= c.top - 0.5 && e.box.bottom <= c.bottom + 0.5,
    `${e.tag}.${e.classes.join(".")} "${e.text}" (${JSON.stringify(e.box)}) leaves the canvas ${JSON.stringify(c)}`,
  );
}

const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

// Every text lies on the canvas, and no two texts of `classes` (taken
// together) cover each other.
function assertTextsReadable(drawn, classes) {
  const texts = drawn.elements.filter((e) => e.tag === "text");
  for (const t of texts) assertInside(drawn, t);
  const kept = texts.filter((t) => t.classes.some((c) => classes.includes(c)));
  for (let i = 0; i < kept.length; ++i)
    for (let j = i + 1; j < kept.length; ++j)
      assert.ok(!overlap(kept[i].box, kept[j].box), `"${kept[i].text}" and "${kept[j].text}" overlap`);
}

const SWEEP_TEXTS = ["title", "subtitle", "tick", "candidate", "mark", "legend", "axis-label", "panel-title", "value"];

describe("the sweep chart", () => {
  it("fits its title, uses the height, and keeps whiskers beside the exact dots", async () => {
    const drawn = await render(chartOf(["--base-units", "0.5,1,2,5,10,25", "sweep", "--exact", "1000", "100", "1000"]), "sweep-exact");
    const [title] = drawn.of("title");
    assert.ok(title.box.width > 100);
    assertInside(drawn, title);
    assertTextsReadable(drawn, SWEEP_TEXTS);
    for (const e of drawn.elements.filter((e) => e.tag !== "text")) assertInside(drawn, e);

    const grid = drawn.of("success-grid");
    const plot = grid[0].box.top - grid[grid.length - 1].box.top;
    const bars = drawn.of("bar");
    assert.equal(bars.length, 6);
    assert.ok(Math.max(...bars.map((b) => b.box.height)) > 0.6 * plot, "the tallest bar uses most of the height");

    const whiskers = drawn.of("whisker"), dots = drawn.of("exact-dot");
    assert.equal(whiskers.length, dots.length);
    whiskers.forEach((w, i) => {
      assert.ok(w.box.height >= 4, "a whisker is long enough to see");
      assert.ok(!overlap(w.box, dots[i].box), "the whisker is not hidden under the dot");
    });
    // The split panel: each column's parts stack to the panel's height.
    const split = drawn.of("split-grid");
    const panel = split[0].box.top - split[split.length - 1].box.top;
    const goal = drawn.of("split-goal"), loss = drawn.of("split-loss");
    assert.equal(goal.length, 6);
    goal.forEach((g, i) => assert.ok(Math.abs(g.box.height + loss[i].box.height - panel) < 1.5));
  });

  it("draws a base unit that is not played unlike one that scored 0 %", async () => {
    const drawn = await render(chartOf(["--base-units", "0.5,1,20,60,150", "sweep", "--exact", "100", "50", "100"]), "sweep-skipped");
    assertTextsReadable(drawn, [...SWEEP_TEXTS, "skipped-label"]);
    const skipped = drawn.of("skipped");
    assert.equal(skipped.length, 4);  // 60 and 150, in both panels
    const grid = drawn.of("success-grid");
    assert.ok(Math.abs(skipped[0].box.height - (grid[0].box.top - grid[grid.length - 1].box.top)) < 1.5);
    const values = drawn.of("value").map((v) => v.text);
    assert.deepEqual(values.slice(-1), ["0.00 %"], "the played base unit that scored nothing says so");
    for (const label of drawn.of("skipped-label")) {
      const inside = (s) =>
        label.box.left >= s.box.left && label.box.right <= s.box.right && label.box.top >= s.box.top && label.box.bottom <= s.box.bottom;
      assert.ok(skipped.some(inside), `"${label.text}" stays inside its hatched column`);
    }
  });
});

describe("the final balance chart", () => {
  for (const [name, args] of [
    ["exact-1-100-50-100", ["1", "100", "50", "100"]],
    ["exact-0.5-1000-100-1000", ["0.5", "1000", "100", "1000"]],
  ]) {
    it(`shows wins and losses at once (${name})`, async () => {
      const drawn = await render(chartOf(["exact", "--chart", ...args]), name);
      assertTextsReadable(drawn, ["title", "subtitle", "summary", "tick", "axis-label", "start-line-label", "goal-line-label", "average-label"]);
      for (const e of drawn.elements.filter((e) => e.tag !== "text")) assertInside(drawn, e);
      const won = drawn.of("bin-won"), lost = drawn.of("bin-lost");
      assert.ok(won.length > 0 && lost.length > 0);
      for (const bin of [...won, ...lost]) assert.ok(bin.box.height >= 1.9, "every bin with runs in it shows");
      const grid = drawn.of("grid");
      const plot = grid[0].box.top - grid[grid.length - 1].box.top;
      const tallest = Math.max(...[...won, ...lost, ...drawn.of("bin-short")].map((b) => b.box.height));
      assert.ok(tallest > 0.6 * plot, "the tallest bin uses most of the height");
      const start = drawn.of("start-line")[0].box, goal = drawn.of("goal-line")[0].box;
      for (const bin of lost) assert.ok(bin.box.right <= start.right + 1, "losses lie left of the start");
      for (const bin of won) assert.ok(bin.box.left >= goal.left - 1, "wins lie right of the goal");
      assert.equal(drawn.of("summary-won").length, 1);
      assert.equal(drawn.of("summary-lost").length, 1);
    });
  }
});

describe("the charts of the strategy as it plays", () => {
  it("spreads the table's final balance of live runs as the exact chart does", async () => {
    const drawn = await render(chartOf(["percentage", "--live", "--chart", "--runs", "500", "1", "100", "50", "100"]), "live-1-100-50-100");
    assertTextsReadable(drawn, ["title", "subtitle", "summary", "tick", "axis-label", "start-line-label", "goal-line-label", "average-label"]);
    for (const e of drawn.elements.filter((e) => e.tag !== "text")) assertInside(drawn, e);
    const won = drawn.of("bin-won"), lost = drawn.of("bin-lost");
    assert.ok(won.length > 0 && lost.length > 0);
    const start = drawn.of("start-line")[0].box, goal = drawn.of("goal-line")[0].box;
    for (const bin of lost) assert.ok(bin.box.right <= start.right + 1, "losses lie left of the start");
    for (const bin of won) assert.ok(bin.box.left >= goal.left - 1, "wins lie right of the goal");
  });

  it("draws the history's cumulative profit with the model beside it, its labels clear", async () => {
    for (const seed of ["1", "2", "3", "4", "5", "6"])
      execFileSync(orbiskSim(), ["--data-dir", data, "live", "--no-graph", "--seed", seed], { stdio: "ignore" });
    const drawn = await render(chartOf(["history", "--chart"]), "history");
    assertTextsReadable(drawn, ["title", "subtitle", "legend", "tick", "axis-label", "runs-end-label", "model-end-label"]);
    for (const e of drawn.elements.filter((e) => e.tag !== "text")) assertInside(drawn, e);
    const [runs] = drawn.of("runs-line"), [model] = drawn.of("model-line");
    assert.ok(runs.box.width > 300, "the runs' line spans the plot");
    const axis = drawn.of("axis")[0].box;
    for (const line of [runs, model]) assert.ok(line.box.bottom <= axis.bottom + 1 && line.box.left >= axis.left - 1);
    const ends = [...drawn.of("runs-end-label"), ...drawn.of("model-end-label")];
    assert.equal(ends.length, 2);
    for (const label of ends) assert.ok(label.box.left >= runs.box.right, `"${label.text}" stands after the lines`);
  });
});

describe("the plan's heat map", () => {
  it("writes each cell's best base unit and success inside it, and the frontier under the grid", async () => {
    const drawn = await render(chartOf(["plan", "1000", "--chart"]), "plan-1000");
    assertTextsReadable(drawn, ["title", "subtitle", "tick", "axis-label", "cell-unit", "cell-value", "legend", "panel-title", "frontier-label"]);
    for (const e of drawn.elements.filter((e) => e.tag !== "text")) assertInside(drawn, e);
    // The default grid: six goals by four loss limits.
    const cells = drawn.of("cell"), units = drawn.of("cell-unit"), values = drawn.of("cell-value");
    assert.equal(cells.length, 24);
    assert.equal(units.length, 24);
    assert.equal(values.length, 24);
    const within = (t, c) => t.box.left >= c.box.left && t.box.right <= c.box.right && t.box.top >= c.box.top && t.box.bottom <= c.box.bottom;
    for (const text of [...units, ...values]) assert.ok(cells.some((c) => within(text, c)), `"${text.text}" stays inside its cell`);
    for (const unit of units) assert.match(unit.text, /^[0-9.]+$/);
    for (const value of values) assert.match(value.text, /^[0-9.]+ %/);
    // Cells of different success have different colours.
    const fills = new Set(cells.map((c) => c.fill));
    assert.ok(fills.size > 12, `only ${fills.size} colours for 24 cells`);
    // The frontier: its dots lie on the line through them, and some are labelled clear of every dot.
    const dots = drawn.of("frontier-dot"), labels = drawn.of("frontier-label");
    assert.ok(dots.length >= 2);
    assert.equal(drawn.of("frontier-line").length, dots.length - 1);
    assert.ok(labels.length >= 1);
    for (const label of labels)
      for (const dot of [...dots, ...drawn.of("choice-dot")]) assert.ok(!overlap(label.box, dot.box), `"${label.text}" covers a dot`);
    assert.ok(drawn.of("frontier-cell").length >= 1, "the cells whose best lies on the frontier are outlined");
  });
});
