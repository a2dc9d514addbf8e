// The built page in headless Chromium, as a phone would have it (390x844 CSS pixels, 3 device pixels
// each, touch): the menu draws, a tap on PLAY starts a run, a drag steers it until it ends, the best
// it saved is still there after a reload, and neither screenshot is blank. With software WebGL the
// page lowers its resolution until it holds the frame rate (--fps N: the least it must hold).
//
//   node page-test.mjs URL OUTDIR [--viewport WxH] [--dpr N] [--look] [--fps N]
//
// --look only plays for screenshots (no checks of the run's end); a landscape viewport only checks
// that the phone is asked to turn. Prints the page's frame rate.
import { chromium } from "playwright-core";
import { findChromium, tap, target, touch } from "./lib.mjs";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const args = process.argv.slice(2);
const url = args[0];
const outDir = args[1];
if (!url || !outDir) {
  console.error("usage: node page-test.mjs URL OUTDIR [--viewport WxH] [--dpr N] [--look]");
  process.exit(2);
}
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const [vw, vh] = opt("--viewport", "390x844").split("x").map(Number);
const dpr = Number(opt("--dpr", "3"));
const lookOnly = args.includes("--look");
const fpsTarget = Number(opt("--fps", "0"));
const landscape = vw > vh;
const tag = `${vw}x${vh}`;
fs.mkdirSync(outDir, { recursive: true });

let failures = 0;
// Thrown when a shorter visit has seen all it came for.
class Done extends Error {}
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

const lines = []; // the page's console, in order
const states = () => lines.filter((l) => l.startsWith('{"page":')).map((l) => JSON.parse(l));
async function waitFor(pred, what, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const hit = states().find(pred);
    if (hit) return hit;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out after ${seconds} s waiting for ${what}; last lines:\n${lines.slice(-15).join("\n")}`);
}

// Colour spread of a screenshot, measured by the page itself (no image library needed here).
async function imageStats(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let sum = 0, sum2 = 0, n = 0;
    for (let i = 0; i < d.length; i += 4 * 7) {
      colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
      const y = 0.3 * d[i] + 0.59 * d[i + 1] + 0.11 * d[i + 2];
      sum += y; sum2 += y * y; n++;
    }
    const mean = sum / n;
    return { colours: colours.size, stddev: Math.sqrt(Math.max(0, sum2 / n - mean * mean)) };
  }, png.toString("base64"));
}

async function notBlank(page, file, what) {
  const png = await page.screenshot({ path: path.join(outDir, file) });
  const s = await imageStats(page, png);
  check(s.colours > 40 && s.stddev > 8, `${what} is not blank (${s.colours} colours, spread ${s.stddev.toFixed(1)}) -> ${file}`);
}

// The sound hint sits inside the play area, clear of every button a tap could mean.
async function checkSoundNotice(page) {
  await page.waitForTimeout(300);
  const n = await page.evaluate(() => {
    const r = document.getElementById("sound").getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });
  const areaW = Math.min(vw, (vh * 9) / 16), areaH = (areaW * 16) / 9;
  const area = { left: (vw - areaW) / 2, right: (vw + areaW) / 2, top: (vh - areaH) / 2, bottom: (vh + areaH) / 2 };
  const all = states().filter((s) => s.page === "buttons");
  const last = all[all.length - 1];
  const under = (last ? last.buttons : []).filter((b) => {
    const x = (b.x * vw) / last.width, y = (b.y * vh) / last.height;
    return x >= n.left - 10 && x <= n.right + 10 && y >= n.top - 10 && y <= n.bottom + 10;
  });
  check(n.left >= area.left && n.right <= area.right && n.top >= area.top && n.bottom <= area.bottom && under.length === 0,
    `"Tap to play with sound" is inside the play area and clear of the buttons (${under.map((b) => b.name).join(", ") || "none under it"})`);
}

// Frames the page shows per second: animation frames over two seconds. The game's frame runs in
// each, so a slow game frame lowers this.
async function pageFps(page) {
  return page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const t0 = performance.now();
    const tick = () => {
      n++;
      const t = performance.now() - t0;
      if (t < 2000) requestAnimationFrame(tick);
      else resolve((n * 1000) / t);
    };
    requestAnimationFrame(tick);
  }));
}

// The frame-rate target, checked as the page keeps it: while frames run slow the page lowers its
// pixel ratio, so a slow reading is taken again once it has had time to. At its lowest ratio (1.5)
// the page has done all it can, and a machine that still cannot draw the rate (a loaded or 2-core
// host, SwiftShader being all CPU) is said, not failed.
async function holdsFps(page, what) {
  const ratioNow = () => page.evaluate(() => Module.qbPixelRatio || devicePixelRatio);
  let fps = await pageFps(page);
  let ratio = await ratioNow();
  for (let i = 0; i < 3 && fps < fpsTarget && ratio > 1.5; i++) {
    await page.waitForTimeout(2500);
    fps = await pageFps(page);
    ratio = await ratioNow();
  }
  console.log(`     ${what}: ${fps.toFixed(1)} frames per second at ratio ${ratio}`);
  if (fps < fpsTarget && ratio <= 1.5) {
    console.log(`note ${what}: ${fps.toFixed(1)} frames a second at the page's lowest ratio: this machine is the limit`);
    return fps;
  }
  target(fps >= fpsTarget, `${what} holds ${fps.toFixed(1)} frames a second at ratio ${ratio} (target ${fpsTarget})`);
  return fps;
}

// The game reports where the buttons a tap would reach are, in canvas pixels: tap one by name.
function buttonNow(name) {
  const all = states().filter((s) => s.page === "buttons");
  const last = all[all.length - 1];
  const b = last && last.buttons.find((b) => b.name === name);
  return b ? { x: (b.x * vw) / last.width, y: (b.y * vh) / last.height } : null;
}
async function tapButton(cdp, name, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const at = buttonNow(name);
    if (at) {
      await tap(cdp, at.x, at.y);
      return at;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return null;
}

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "quillaby-chromium-"));
const asRoot = process.getuid?.() === 0;
const launch = () => chromium.launchPersistentContext(userDataDir, {
  executablePath: findChromium(),
  headless: true,
  // Chromium refuses to start as root inside its sandbox; everyone else keeps it.
  chromiumSandbox: !asRoot,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader"],
  viewport: { width: vw, height: vh },
  deviceScaleFactor: dpr,
  hasTouch: true,
  isMobile: true,
});

let context;
try {
  context = await launch();
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message + "\n" + (e.stack || "")));
  const cdp = await context.newCDPSession(page);

  const t0 = Date.now();
  await page.goto(url);
  const ready = await waitFor((s) => s.page === "ready", "the game to start", 60);
  console.log(`     page started in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  if (!lookOnly) check(ready.best === 0, `a new profile starts with no best (best ${ready.best})`);
  // The buttons of the first page (the sign-in dialog) are known before the sound hint is judged.
  await waitFor((st) => st.page === "buttons" && st.buttons.length > 0, "the first page's buttons", 10);
  if (landscape) {
    // A phone on its side: the portrait game asks to be turned (a desktop window keeps its bars).
    const turn = await page.evaluate(() => {
      const t = document.getElementById("turn");
      return { shown: getComputedStyle(t).display !== "none", text: t.textContent.trim() };
    });
    check(turn.shown && turn.text === "Turn your phone upright to play", `a phone held sideways is asked to turn ("${turn.text}")`);
    await page.screenshot({ path: path.join(outDir, `landscape-${tag}.png`) });
    throw new Done();
  }
  await checkSoundNotice(page);
  // A new player is asked to sign in to the game services first.
  if (!(await tapButton(cdp, "SignInButton", 5)) && !lookOnly) check(false, "a new player is asked to sign in");
  await page.waitForTimeout(800); // the dialog goes, the menu's entrance settles

  // Sharp on high-density screens: a canvas pixel per device pixel, or at the ratio the page chose
  // to hold the frame rate. A slow start lowers the ratio within seconds.
  if (fpsTarget) await page.waitForTimeout(6000);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    const r = c.getBoundingClientRect();
    return { w: c.width, h: c.height, cssW: r.width, cssH: r.height, ratio: Module.qbPixelRatio || devicePixelRatio };
  });
  check(Math.abs(canvas.w - vw * canvas.ratio) <= 1 && Math.abs(canvas.h - vh * canvas.ratio) <= 1 &&
    canvas.cssW === vw && canvas.cssH === vh && canvas.ratio >= Math.min(dpr, 1.5),
    `canvas fills the page at pixel ratio ${canvas.ratio} of ${dpr} (${canvas.w}x${canvas.h} pixels, ${canvas.cssW}x${canvas.cssH} CSS)`);
  await notBlank(page, `menu-${tag}.png`, "menu");
  if (fpsTarget) await holdsFps(page, "the menu");
  else console.log(`     menu: ${(await pageFps(page)).toFixed(1)} frames per second`);

  if (lookOnly && (await tapButton(cdp, "SettingsButton", 5))) {
    // The settings page, with its switches, as this size shows it.
    await page.waitForTimeout(900);
    await notBlank(page, `settings-${tag}.png`, "the settings page");
    await tapButton(cdp, "BackButton", 5);
    await page.waitForTimeout(900);
  }
  const areaW = Math.min(vw, (vh * 9) / 16);
  check(!!(await tapButton(cdp, "PlayButton", 10)), "the menu offers PLAY");
  await waitFor((s) => s.page === "run", "a run to start after tapping PLAY", 15);
  check(true, "a tap on PLAY starts a run");

  // Drag: the finger goes down low on the field and sweeps side to side until the run ends.
  const y = vh * 0.8;
  let x = vw / 2;
  await touch(cdp, "touchStart", x, y);
  const sweepEnd = Date.now() + (lookOnly ? 3000 : 90000);
  let shot = false, fps = 0, step = 0;
  const runStart = Date.now();
  while (Date.now() < sweepEnd && !states().some((s) => s.page === "over")) {
    step++;
    x = vw / 2 + Math.sin(step / 9) * areaW * 0.42;
    await touch(cdp, "touchMove", x, y);
    await page.waitForTimeout(16);
    if (!shot && Date.now() - runStart > 1500) {
      shot = true;
      await notBlank(page, `run-${tag}.png`, "a run");
      if (fpsTarget) {
        fps = await holdsFps(page, "a run");
      } else {
        fps = await pageFps(page);
        console.log(`     run: ${fps.toFixed(1)} frames per second`);
      }
    }
  }
  await touch(cdp, "touchEnd", x, y);
  check(shot, "the run lasted long enough for a screenshot");
  const playing = states().filter((s) => s.page === "playing");
  check(playing.length > 0, `the run reports its state while it runs (${playing.length} lines)`);
  if (!lookOnly) {
    const over = await waitFor((s) => s.page === "over", "the run to end", 30);
    check(over.score > 0 && over.best === over.score,
      `the run ended with score ${over.score} and best ${over.best}`);

    // The best must come back from IndexedDB after a reload. The copy to IndexedDB is asynchronous
    // and takes milliseconds; a second is what a player needs to reach the reload button.
    await page.waitForTimeout(1000);
    fs.writeFileSync(path.join(outDir, `console-${tag}-before-reload.log`), lines.join("\n") + "\n");
    lines.length = 0;
    await page.reload();
    const again = await waitFor((s) => s.page === "ready", "the game to start after a reload", 60);
    check(again.best === over.best, `the best survives a reload (${again.best}, was ${over.best})`);

    // A hidden tab pauses the run. Headless Chromium never hides its page, so the page is told it
    // was hidden, as a phone's browser tells it when the player switches apps.
    await page.waitForTimeout(1500);
    await tapButton(cdp, "PlayButton", 10);
    await waitFor((s) => s.page === "run", "a second run to start", 15);
    await page.waitForTimeout(1200);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    await setHidden(false);
    const before = lines.length;
    await page.waitForTimeout(1500);
    const after = lines.slice(before).filter((l) => l.startsWith('{"page":"playing"')).map((l) => JSON.parse(l));
    check(lines.some((l) => l.includes("page hidden: pausing")) && after.length > 0 && after.every((s) => s.paused),
      `hiding the tab pauses the run (${after.length} lines after, all paused: ${after.every((s) => s.paused)})`);

    // A damaged store in IndexedDB: the game starts with fresh settings and keeps the damaged file
    // aside, as on the desktop. (FS is the page's file system, a global of the module.)
    await page.evaluate(() => new Promise((done) => {
      FS.writeFile("/data/settings.db", "not a database, only bytes");
      FS.syncfs(false, done);
    }));
    lines.length = 0;
    await page.reload();
    const fresh = await waitFor((s) => s.page === "ready", "the game to start on a damaged store", 60);
    const kept = await page.evaluate(() => FS.readdir("/data").filter((f) => f.includes(".damaged-")).length);
    check(fresh.best === 0 && kept === 1 && lines.some((l) => l.includes("is damaged")),
      `a damaged store starts fresh and is kept aside (best ${fresh.best}, ${kept} damaged file)`);
  }
  await page.waitForTimeout(500);
  const errors = lines.filter((l) => /pageerror|Aborted|exception/i.test(l));
  check(errors.length === 0, `no page errors${errors.length ? ": " + errors.join(" | ") : ""}`);
  fs.writeFileSync(path.join(outDir, `console-${tag}.log`), lines.join("\n") + "\n");
} catch (e) {
  if (!(e instanceof Done)) {
    console.log("FAIL " + e.message);
    failures++;
  }
} finally {
  if (context) await context.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : "all checks passed");
process.exit(failures ? 1 : 0);
