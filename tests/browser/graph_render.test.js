// The balance curve that orbisk-sim live draws (DATA_DIR/graphs/RUN.svg),
// rendered in headless Chromium: it parses as SVG, every text lies inside
// the canvas, the labels keep clear of one another, and the curve ends where
// the spin axis does. The rendered image is kept for a person to look at
// (ORBISK_GRAPH_PNG, default in the system's temporary folder).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, it } from "node:test";

import { launchBrowser, orbiskSim } from "./support.js";

// Plays one live run and returns its graph file.
function liveGraph(dataDir, hostArgs, runArgs) {
  execFileSync(orbiskSim(), ["--data-dir", dataDir, ...hostArgs, "live", ...runArgs], {
    encoding: "utf8",
    env: { ...process.env, APPDATA: path.join(dataDir, "appdata") },
  });
  const dir = path.join(dataDir, "graphs");
  const files = readdirSync(dir).filter((f) => f.endsWith(".svg"));
  assert.equal(files.length, 1);
  return path.join(dir, files[0]);
}

// What the rendered image shows: the boxes of its texts and the ends of its
// curve and axis, read from the browser's own layout.
async function layout(page) {
  return page.evaluate(() => {
    const svg = document.documentElement;
    const box = (el) => {
      const b = el.getBBox();
      return { id: el.id, cls: el.getAttribute("class"), text: el.textContent, x: b.x, y: b.y, w: b.width, h: b.height };
    };
    const texts = [...document.querySelectorAll("text")].map((el) => {
      // Rotated texts (the balance axis's label) in the canvas's coordinates.
      const r = el.getBoundingClientRect();
      return { ...box(el), x: r.x, y: r.y, w: r.width, h: r.height };
    });
    const points = document.getElementById("curve").getAttribute("points").trim().split(/\s+/);
    const axis = document.querySelector("#x-axis line");
    return {
      tag: svg.tagName,
      width: Number(svg.getAttribute("width")),
      height: Number(svg.getAttribute("height")),
      texts,
      lastPointX: Number(points[points.length - 1].split(",")[0]),
      axisEndX: Number(axis.getAttribute("x2")),
    };
  });
}

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

describe("the balance curve in a browser", () => {
  let browser, dataDir;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  const runs = [
    { name: "a won run", host: ["--wheel", "20,5,35"], run: ["--goal", "100", "--max-loss", "1000"] },
    {
      name: "a long casino name and a loss limit far below",
      host: ["--seed", "11"],
      run: ["--casino", "The Grand Casino of the Very Long Name Indeed", "--table", "Roulette Table 12",
        "--currency", "EUR", "--goal", "200", "--max-loss", "1000"],
    },
    {
      name: "a goal close to the start",
      host: ["--seed", "2"],
      run: ["--balance", "100000", "--goal", "10", "--max-loss", "100000"],
    },
  ];

  for (const [n, r] of runs.entries()) {
    it(`draws ${r.name} inside its canvas`, async () => {
      dataDir = mkdtempSync(path.join(tmpdir(), "drovik-graph-"));
      try {
        const file = liveGraph(dataDir, r.host, r.run);
        const page = await browser.newPage({ viewport: { width: 800, height: 450 } });
        await page.goto(pathToFileURL(file).href);
        const l = await layout(page);
        assert.equal(l.tag, "svg", "the file parses as an SVG image");
        for (const t of l.texts) {
          assert.ok(t.x >= 0 && t.y >= 0 && t.x + t.w <= l.width && t.y + t.h <= l.height,
            `"${t.text}" lies inside the ${l.width} x ${l.height} canvas: ${JSON.stringify(t)}`);
        }
        const title = l.texts.find((t) => t.id === "title");
        assert.ok(title.text.length > 0);
        const labels = l.texts.filter((t) => /-label$/.test(t.id) || t.cls === "tick");
        for (let i = 0; i < labels.length; ++i) {
          for (let j = i + 1; j < labels.length; ++j) {
            assert.ok(!overlap(labels[i], labels[j]), `"${labels[i].text}" and "${labels[j].text}" overlap`);
          }
        }
        assert.equal(l.lastPointX, l.axisEndX, "the curve ends where the spin axis does");
        const png = process.env.ORBISK_GRAPH_PNG
          ? process.env.ORBISK_GRAPH_PNG.replace(/\.png$/, `-${n + 1}.png`)
          : path.join(tmpdir(), `orbisk-graph-${n + 1}.png`);
        await page.screenshot({ path: png });
        await page.close();
      } finally {
        rmSync(dataDir, { recursive: true, force: true });
      }
    });
  }
});
