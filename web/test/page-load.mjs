// The page as it arrives and lives in a browser: loading over Slow 4G and 4G with the bar counting
// honestly, an offline start that plays, a new version downloading and taking over at the next
// start, a storage that cannot be written, and two tabs that never undo each other's progress.
//
//   node page-load.mjs SITE_DIR OUTDIR [--only NAME,...]
//
// SITE_DIR is the folder a web host is given (build-web/site). Each part runs in a fresh profile
// against web/serve.py on 127.0.0.1.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { NETWORKS, Tab, check, fail, failed, launch, serve, sleep, target } from "./lib.mjs";

const [siteDir, outDir] = process.argv.slice(2);
if (!siteDir || !outDir) {
  console.error("usage: node page-load.mjs SITE_DIR OUTDIR [--only NAME,...]");
  process.exit(2);
}
const onlyAt = process.argv.indexOf("--only");
const only = onlyAt > 0 ? process.argv[onlyAt + 1].split(",") : null;
fs.mkdirSync(outDir, { recursive: true });

// The server's folder is a link, so a test can put a new version in place while the page is open.
const work = fs.mkdtempSync(path.join(os.tmpdir(), "quillaby-site-"));
const root = path.join(work, "root");
fs.symlinkSync(path.resolve(siteDir), root);
let server = await serve(root, 0);
const url = () => server.address + "index.html";

// Load times and the bar: the page's own clock from navigation start.
async function watchBar(page) {
  await page.addInitScript(() => {
    window.__bar = [];
    const note = () => {
      const s = document.getElementById("status");
      if (s) window.__bar.push([performance.now(), s.textContent]);
    };
    document.addEventListener("DOMContentLoaded", () => {
      note();
      new MutationObserver(note).observe(document.getElementById("status"), { childList: true, characterData: true, subtree: true });
    });
  });
}

async function loadOver(network, limit) {
  const browser = await launch();
  try {
    const tab = await Tab.open(browser, browser.context.pages()[0]);
    await watchBar(tab.page);
    await tab.cdp.send("Network.enable");
    await tab.cdp.send("Network.emulateNetworkConditions", { offline: false, ...NETWORKS[network] });
    // Bytes on the wire (compressed as sent) of every request until the menu.
    let wire = 0, menu = false;
    tab.cdp.on("Network.loadingFinished", (e) => { if (!menu) wire += e.encodedDataLength; });
    const t0 = Date.now();
    await tab.page.goto(url());
    await tab.waitFor((s) => s.page === "ready", "the menu", 30);
    menu = true;
    const seconds = (Date.now() - t0) / 1000;
    check(wire <= 1000000, `${network}: ${wire} bytes arrive before the menu (target 1000000)`);
    target(seconds <= limit, `${network}: the menu arrives in ${seconds.toFixed(2)} s (target ${limit} s)`);
    const bar = await tab.page.evaluate(() => window.__bar);
    const percents = bar.map(([t, text]) => [t, /(\d+)%/.exec(text)]).filter(([, m]) => m).map(([t, m]) => [t, Number(m[1])]);
    const firstPaint = await tab.page.evaluate(() => {
      const p = performance.getEntriesByName("first-contentful-paint")[0];
      return p ? p.startTime : Infinity;
    });
    target(firstPaint <= 500, `${network}: the loading bar is painted after ${firstPaint.toFixed(0)} ms (target 500 ms)`);
    const rising = percents.every(([, p], i) => i === 0 || p >= percents[i - 1][1]);
    const steps = new Set(percents.map(([, p]) => p)).size;
    const hundred = percents.findIndex(([, p]) => p === 100);
    check(rising && steps >= 10 && hundred === percents.length - 1,
      `${network}: the bar rises in ${steps} steps and reads 100% only at the end (${percents.map(([, p]) => p).join(" ")})`);
    check(tab.errors().length === 0, `${network}: no page errors ${tab.errors().join(" | ")}`);
  } finally {
    await browser.close();
  }
}

// After one visit the page starts and plays with nothing answering at its address.
async function offline() {
  const browser = await launch();
  try {
    const tab = await Tab.open(browser, browser.context.pages()[0]);
    await tab.page.goto(url());
    await tab.waitFor((s) => s.page === "ready", "the menu", 30);
    check(await controlled(tab), "the first visit installs the offline copy");
    // Offline as a phone without a connection finds it: nothing answers at the page's address.
    const port = new URL(server.address).port;
    await server.stop();
    try {
      tab.lines.length = 0;
      await tab.page.reload();
      await tab.waitFor((s) => s.page === "ready", "the menu offline", 30);
      await tab.toMenu();
      const over = await tab.playRun(60);
      check(over.score > 0, `offline, with the server stopped, the page starts and a run plays (score ${over.score})`);
      check(tab.errors().length === 0, `offline: no page errors ${tab.errors().join(" | ")}`);
    } finally {
      server = await serve(root, port);
    }
  } finally {
    await browser.close();
  }
}

async function controlled(tab) {
  return tab.page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    for (let i = 0; i < 100 && !navigator.serviceWorker.controller; i++) await new Promise((r) => setTimeout(r, 100));
    return !!(reg.active && navigator.serviceWorker.controller);
  });
}

// A new version put on the server downloads in the background ("Update ready") while the page
// plays on, and is the page at the start after that.
async function update() {
  const first = await launch({ keep: true });
  try {
    const tab = await Tab.open(first, first.context.pages()[0]);
    await tab.page.goto(url());
    await tab.waitFor((s) => s.page === "ready", "the menu", 30);
    check(await controlled(tab), "the first visit installs its version");
  } finally {
    await first.close();
  }
  // Another day, another start of the browser.
  const browser = await launch({ dir: first.dir });
  try {
    const tab = await Tab.open(browser, browser.context.pages()[0]);

    // Another page and worker under the same address.
    const next = path.join(work, "next");
    fs.cpSync(path.resolve(siteDir), next, { recursive: true, dereference: true });
    for (const f of fs.readdirSync(next)) if (/^(index\.html|sw\.js)\.(gz|br)$/.test(f)) fs.rmSync(path.join(next, f));
    const html = path.join(next, "index.html");
    fs.writeFileSync(html, fs.readFileSync(html, "utf8").replace("<head>", '<head>\n<meta name="quillaby-version" content="next">'));
    const sw = path.join(next, "sw.js");
    fs.writeFileSync(sw, fs.readFileSync(sw, "utf8").replace(/const VERSION = "([^"]*)"/, 'const VERSION = "$1-next"'));
    fs.rmSync(root);
    fs.symlinkSync(next, root);
    const version = () => tab.page.evaluate(() => document.querySelector('meta[name="quillaby-version"]')?.content || "first");

    try {
      await tab.page.goto(url());
      await tab.waitFor((s) => s.page === "ready", "the menu while the new version downloads", 30);
      // This Chromium looks at the worker's script for the first time in a session after about a
      // minute, whoever asks.
      await tab.waitForLine((l) => l.includes("quillaby: update ready"), "the new version to be ready", 100);
      const shown = await tab.page.evaluate(() => document.getElementById("update").classList.contains("shown"));
      const during = await version();
      check(shown && during === "first", `a new version downloads in the background and says "Update ready" (page still ${during})`);
      await tab.page.screenshot({ path: path.join(outDir, "update-ready-390x844.png") });

      // The next start: the page closed, then opened again.
      check(tab.errors().length === 0, `update: no page errors ${tab.errors().join(" | ")}`);
      await tab.page.close();
      const again = await Tab.open(browser);
      await again.page.goto(url());
      await again.waitFor((s) => s.page === "ready", "the menu of the new version", 90);
      const after = await again.page.evaluate(() => document.querySelector('meta[name="quillaby-version"]')?.content || "first");
      check(after === "next", `the next start is the new version (${after})`);
      check(again.errors().length === 0, `the new version: no page errors ${again.errors().join(" | ")}`);
    } finally {
      fs.rmSync(root);
      fs.symlinkSync(path.resolve(siteDir), root);
    }
  } finally {
    await browser.close();
  }
}

// A browser that cannot keep data (its profile's IndexedDB store cannot be made, as on a full disk
// or in some private windows): the game plays on and the player is told once that progress is not
// kept.
async function storageFails() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillaby-chromium-"));
  fs.mkdirSync(path.join(dir, "Default"));
  fs.writeFileSync(path.join(dir, "Default", "IndexedDB"), "not a folder");
  const browser = await launch({ dir });
  try {
    const tab = await Tab.open(browser, browser.context.pages()[0]);
    await tab.page.goto(url());
    await tab.waitFor((s) => s.page === "ready", "the menu", 30);
    await tab.waitForLine((l) => l.includes("progress can't be saved"), "the failed storage to be noticed", 10);
    const notice = await tab.page.evaluate(() => {
      const n = document.getElementById("storage");
      const r = n.getBoundingClientRect();
      return { shown: n.classList.contains("shown"), text: n.textContent, bottom: r.bottom };
    });
    check(notice.shown && notice.text === "Progress can't be saved in this browser" && notice.bottom <= browser.height,
      `a storage that fails is said on the page ("${notice.text}", shown ${notice.shown})`);
    await tab.page.screenshot({ path: path.join(outDir, "storage-fails-390x844.png") });
    await tab.toMenu();
    const over = await tab.playRun(90);
    await sleep(1500);
    const failures = tab.lines.filter((l) => l.includes("progress can't be saved")).length;
    const again = await tab.page.evaluate(() => document.getElementById("storage").classList.contains("shown"));
    check(over.score > 0 && failures >= 2 && !again,
      `the game plays on (score ${over.score}) and the notice is not shown again (${failures} failures logged)`);
  } finally {
    await browser.close();
  }
}

// Two tabs of one profile: the second waits and can take over; the first stops and saves first, so
// the second starts from the first one's progress, and the first one's old copy never comes back.
async function twoTabs() {
  const browser = await launch();
  try {
    const a = await Tab.open(browser, browser.context.pages()[0]);
    await a.page.goto(url());
    await a.waitFor((s) => s.page === "ready", "the first tab's menu", 30);
    await a.toMenu();
    const overA = await a.playRun(90);
    await sleep(1500);

    const b = await Tab.open(browser);
    await b.page.goto(url());
    await b.page.waitForFunction(() => document.getElementById("status").textContent === "Quillaby is open in another tab", null, { timeout: 15000 });
    await sleep(500);
    const bStarted = b.states().some((s) => s.page === "ready");
    const button = await b.page.evaluate(() => getComputedStyle(document.getElementById("takeover")).display !== "none");
    check(!bStarted && button, `a second tab waits with "Quillaby is open in another tab" and a control to take over`);
    await b.page.screenshot({ path: path.join(outDir, "second-tab-390x844.png") });

    await b.page.tap("#takeover");
    const readyB = await b.waitFor((s) => s.page === "ready", "the second tab to start", 30);
    const aBusy = await a.page.evaluate(() => document.getElementById("status").textContent);
    check(aBusy === "Quillaby is open in another tab", `the first tab stops when the second takes over ("${aBusy}")`);
    check(readyB.best === overA.best && readyB.diamonds === overA.diamonds,
      `the second tab starts from the first one's progress (best ${readyB.best}, diamonds ${readyB.diamonds}; was ${overA.best}, ${overA.diamonds})`);

    await b.toMenu();
    const overB = await b.playRun(90);
    await sleep(1500);
    await b.page.close();

    // The first tab again, taking back: its stopped game's old copy must not come back.
    a.lines.length = 0;
    await a.page.tap("#takeover");
    const readyA = await a.waitFor((s) => s.page === "ready", "the first tab to start again", 30);
    const best = Math.max(overA.best, overB.best);
    check(readyA.best === best && readyA.diamonds === overB.diamonds,
      `both tabs' progress survives (best ${readyA.best}, diamonds ${readyA.diamonds}; expected ${best}, ${overB.diamonds})`);
    check(a.errors().length === 0 && b.errors().length === 0, `two tabs: no page errors ${[...a.errors(), ...b.errors()].join(" | ")}`);
  } finally {
    await browser.close();
  }
}

// A phone turned sideways mid-run: the hint covers the game and the run pauses, and the screen
// that a run keeps awake may sleep again.
async function sideways() {
  const browser = await launch();
  try {
    const tab = await Tab.open(browser, browser.context.pages()[0]);
    await tab.page.goto(url());
    await tab.waitFor((s) => s.page === "ready", "the menu", 30);
    await tab.toMenu();
    if (!(await tab.tapButton("PlayButton", 10))) throw new Error("the menu offers no PLAY");
    await tab.waitFor((s) => s.page === "run", "a run to start", 15);
    await sleep(1200);
    const awake = await tab.page.evaluate(() => Module.qbAwake);
    await tab.page.setViewportSize({ width: browser.height, height: browser.width });
    const before = tab.lines.length;
    await sleep(2500);
    const asleep = await tab.page.evaluate(() => Module.qbAwake);
    check(awake === true && asleep === false, `the screen is kept awake during the run and let go at the pause (${awake}, ${asleep})`);
    const after = tab.lines.slice(before).filter((l) => l.startsWith('{"page":"playing"')).map((l) => JSON.parse(l));
    const hint = await tab.page.evaluate(() => getComputedStyle(document.getElementById("turn")).display !== "none");
    check(hint && after.length > 0 && after.every((s) => s.paused),
      `turned sideways mid-run, the page asks to turn back and the run pauses (${after.length} lines, hint ${hint})`);
    check(tab.errors().length === 0, `sideways: no page errors ${tab.errors().join(" | ")}`);
  } finally {
    await browser.close();
  }
}

async function main() {
  // Timed loads alone; then the parts that only need time side by side; offline last, as it stops
  // the server.
  const stages = [
    { "slow-4g": () => loadOver("Slow 4G", 6.5) },
    { "4g": () => loadOver("4G", 1.5) },
    { update, storage: storageFails, tabs: twoTabs, sideways },
    { offline },
  ];
  for (const stage of stages) {
    await Promise.all(Object.entries(stage).filter(([name]) => !only || only.includes(name)).map(async ([name, run]) => {
      const t0 = Date.now();
      try {
        await run();
      } catch (e) {
        fail(`${name}: ${e.message}`);
      }
      console.log(`     ${name}: ${((Date.now() - t0) / 1000).toFixed(0)} s`);
    }));
  }
}

try {
  await main();
} finally {
  await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failed() ? `${failed()} check(s) failed` : "all checks passed");
process.exit(failed() ? 1 : 0);
