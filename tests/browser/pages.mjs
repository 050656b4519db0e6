// Both pages in a real browser: Debian's Chromium, driven by playwright-core, against the
// real executable on port 8000.
//
//   node tests/browser/pages.mjs PATH-OF-THE-EXECUTABLE
//
// Fails on a page error, a console error or a request to the server not answered with 200;
// checks the table of "/" and that Flot has drawn the curve on "/plot". Requests that leave
// the machine (the grid stylesheet's web font) are blocked and listed. Screenshots go to
// test-artifacts/.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const executable = process.argv[2];
const chromiumPath = "/usr/bin/chromium";
const origin = "http://127.0.0.1:8000";
const artifacts = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "test-artifacts");
const layoutFiles = [
  "/static/css/simple-grid.min.css",
  "/static/css/main.css",
  "/static/js/jquery-3.7.1.min.js",
  "/static/js/jquery.canvaswrapper.js",
  "/static/js/jquery.colorhelpers.js",
  "/static/js/jquery.flot.js",
  "/static/js/jquery.flot.saturated.js",
  "/static/js/jquery.flot.browser.js",
  "/static/js/jquery.flot.drawSeries.js",
  "/static/js/jquery.flot.uiConstants.js",
];

const failures = [];
let server;  // the executable under test, stopped on every way out
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
}

/// Whether something accepts connections on port 8000 now.
function portAnswers() {
  return new Promise((resolve) => {
    const socket = connect(8000, "127.0.0.1");
    socket.setTimeout(1000);
    socket.once("connect", () => (socket.destroy(), resolve(true)));
    socket.once("error", () => resolve(false));
    socket.once("timeout", () => (socket.destroy(), resolve(false)));
  });
}

/// Starts the executable and waits, at most 10 s, until it accepts connections.
async function startServer() {
  if (await portAnswers()) throw new Error("port 8000 is already in use by another process");
  const child = spawn(executable, [], { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  let exited = false;
  child.once("exit", () => (exited = true));
  for (let i = 0; i < 100 && !exited; i++) {
    if (await portAnswers()) return child;
    await new Promise((r) => setTimeout(r, 100));
  }
  child.kill();
  throw new Error(`the server did not start listening:\n${output}`);
}

/// Opens `path` in a new page and fails on every error that the page or the server shows.
async function open(context, path, blocked) {
  const page = await context.newPage();
  const sameOrigin = [];
  page.on("pageerror", (error) => check(false, `${path}: page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() !== "error") return;
    // The blocked web font shows as a failed load; nothing else may.
    if (blocked.has(message.location().url)) return;
    check(false, `${path}: console error: ${message.text()}`);
  });
  page.on("requestfailed", (request) => {
    if (request.url().startsWith(origin)) check(false, `${path}: ${request.url()} failed: ${request.failure()?.errorText}`);
  });
  page.on("response", (response) => {
    if (!response.url().startsWith(origin)) return;
    sameOrigin.push(new URL(response.url()).pathname);
    if (response.status() !== 200) check(false, `${path}: ${response.url()} answered ${response.status()}`);
  });
  await page.goto(origin + path, { waitUntil: "load", timeout: 15000 });
  const missing = layoutFiles.filter((file) => !sameOrigin.includes(file));
  check(missing.length === 0, `${path}: the layout's ten stylesheets and scripts loaded${missing.length ? `, but not ${missing}` : ""}`);
  return page;
}

async function checkHome(context, blocked) {
  const page = await open(context, "/", blocked);
  const rows = await page.$$eval("table.nicetable tr", (trs) =>
    trs.map((tr) => [...tr.children].map((cell) => `${cell.tagName} ${cell.textContent}`)),
  );
  check(rows.length === 102, `/: the table has a header row and 101 data rows (${rows.length} rows)`);
  check(JSON.stringify(rows[0]) === JSON.stringify(["TH Index", "TH Wert", "TH Sinus"]), "/: header row Index, Wert, Sinus");
  check(JSON.stringify(rows[1]) === JSON.stringify(["TD 0", "TD 0.0", "TD 0.000"]), `/: first row 0, 0.0, 0.000`);
  check(JSON.stringify(rows[101]) === JSON.stringify(["TD 100", "TD 10.0", "TD -0.544"]), `/: last row 100, 10.0, -0.544`);
  // The stylesheets apply: ours collapses the table's borders, the grid sizes the columns.
  const styles = await page.evaluate(() => {
    const table = document.querySelector("table.nicetable");
    return {
      collapse: table && getComputedStyle(table).borderCollapse,
      navWidth: document.querySelector("nav.col-2")?.getBoundingClientRect().width ?? 0,
      mainWidth: document.querySelector("main.col-7")?.getBoundingClientRect().width ?? 0,
    };
  });
  check(styles.collapse === "collapse", "/: main.css applies (collapsed table borders)");
  check(styles.navWidth > 0 && styles.mainWidth > 2 * styles.navWidth, "/: the grid applies (col-7 is wider than two col-2)");
  await page.screenshot({ path: join(artifacts, "home.png"), fullPage: true });
  await page.close();
}

async function checkPlot(context, blocked) {
  const page = await open(context, "/plot", blocked);
  const plot = await page.evaluate(() => {
    if (typeof $ !== "function") return null;
    const placeholder = $("#plotter");
    const flot = placeholder.data("plot");
    if (!flot) return null;
    const canvas = placeholder.find("canvas.flot-base")[0];
    const series = flot.getData()[0];
    // Flot draws the line in the series colour; look for it around five of the points.
    const ratio = canvas.width / canvas.clientWidth;
    const context2d = canvas.getContext("2d");
    const offset = flot.getPlotOffset();
    const hits = [0, 25, 50, 75, 100].filter((i) => {
      const [x, y] = series.data[i];
      const left = Math.round((offset.left + series.xaxis.p2c(x)) * ratio) - 3;
      const top = Math.round((offset.top + series.yaxis.p2c(y)) * ratio) - 3;
      const pixels = context2d.getImageData(left, top, 7, 7).data;
      for (let p = 0; p < pixels.length; p += 4)
        if (pixels[p + 3] > 0 && pixels[p] > 200 && pixels[p + 1] > 150 && pixels[p + 2] < 120) return true;
      return false;
    });
    return {
      height: canvas.clientHeight,
      points: series.data.length,
      first: series.data[0],
      last: series.data[100],
      hits: hits.length,
    };
  });
  check(plot !== null, "/plot: Flot has made a plot in #plotter");
  if (plot) {
    check(plot.height === 500, `/plot: the plot's canvas is 500 pixels high (${plot.height})`);
    check(plot.points === 101, `/plot: the series has the 101 points (${plot.points})`);
    check(JSON.stringify(plot.first) === "[0,0]", `/plot: the first point is [0,0]`);
    check(JSON.stringify(plot.last) === "[9.99999999999998,-0.5440211108893535]", `/plot: the last point is ${JSON.stringify(plot.last)}`);
    check(plot.hits === 5, `/plot: the curve is drawn through the points (${plot.hits} of 5 probed)`);
  }
  await page.screenshot({ path: join(artifacts, "plot.png"), fullPage: true });
  await page.close();
}

async function main() {
  if (!executable) throw new Error("usage: node tests/browser/pages.mjs PATH-OF-THE-EXECUTABLE");
  mkdirSync(artifacts, { recursive: true });
  server = await startServer();
  const profile = mkdtempSync(join(tmpdir(), "tellavinade-chromium-"));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      timeout: 30000,
      args: [
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
      ],
    });
    // Nothing may leave the machine: the grid's web font is blocked, which keeps the test
    // fast and the same on every run.
    const blocked = new Set();
    await context.route(
      (url) => url.origin !== origin,
      (route) => {
        const url = route.request().url();
        const kind = ["stylesheet", "font"].includes(route.request().resourceType()) ? "web-font" : "outside";
        if (!blocked.has(url)) console.log(`note blocked the ${kind} request (it would leave the machine): ${url}`);
        blocked.add(url);
        return route.abort("blockedbyclient");
      },
    );
    // Each page is checked even when the other fails.
    for (const checkPage of [checkHome, checkPlot]) {
      try {
        await checkPage(context, blocked);
      } catch (error) {
        check(false, error.message);
      }
    }
    console.log(`note screenshots in ${artifacts}: home.png, plot.png`);
  } finally {
    await context?.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// Nothing waits forever: the whole run gets two minutes.
const watchdog = setTimeout(() => {
  console.log("FAIL the browser test took longer than two minutes");
  server?.kill();
  process.exit(1);
}, 120000);
try {
  await main();
} catch (error) {
  check(false, error.message);
}
server?.kill();
clearTimeout(watchdog);
console.log(`${failures.length === 0 ? "passed" : "failed"}: ${failures.length} failure(s)`);
process.exit(failures.length === 0 ? 0 : 1);
