// What the browser tests share: the machine's Chromium, a page whose console lines are kept, the
// game's state lines, and taps and drags as a phone's finger makes them.
import { chromium } from "playwright-core";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (set CHROMIUM to its path)");
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let failures = 0;
export function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
  return ok;
}
export const failed = () => failures;

// Timings (how soon the menu arrives, frames a second) are a benchmark's to hold: make web-bench sets
// QB_TIMINGS=check. A loaded or 2-core machine misses them through no fault of the page, so the test
// run reports them as figures and fails only on what the page does.
export const timingsChecked = process.env.QB_TIMINGS === "check";
export function target(ok, what) {
  if (timingsChecked) return check(ok, what);
  console.log(`${ok ? "ok  " : "note"} ${what}`);
  return ok;
}
export function fail(what) {
  check(false, what);
}

// A browser profile of its own (a folder removed at the end), as a phone would have it. With
// keep, close() leaves the profile for the next launch({ dir }) (a browser started again).
export async function launch({ width = 390, height = 844, dpr = 3, dir = null, keep = false } = {}) {
  dir = dir || fs.mkdtempSync(path.join(os.tmpdir(), "quillaby-chromium-"));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: findChromium(),
    headless: true,
    // Chromium refuses to start as root inside its sandbox; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: [...(process.env.QB_EXTRA_ARGS ? process.env.QB_EXTRA_ARGS.split(" ") : []), "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader"],
    viewport: { width, height },
    deviceScaleFactor: dpr,
    hasTouch: true,
    isMobile: true,
  });
  const close = async () => {
    await context.close().catch(() => {});
    if (!keep) fs.rmSync(dir, { recursive: true, force: true });
  };
  return { context, close, width, height, dir };
}

// One tab: its console in order, the game's JSON state lines, and a DevTools session for touches.
export class Tab {
  static async open(browser, page) {
    const tab = new Tab(browser, page || (await browser.context.newPage()));
    tab.cdp = await browser.context.newCDPSession(tab.page);
    return tab;
  }
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
    this.lines = [];
    page.on("console", (m) => this.lines.push(m.text()));
    page.on("pageerror", (e) => this.lines.push("pageerror: " + e.message + "\n" + (e.stack || "")));
  }
  states() {
    return this.lines.filter((l) => l.startsWith('{"page":')).map((l) => JSON.parse(l));
  }
  async waitFor(pred, what, seconds) {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      const hit = this.states().find(pred);
      if (hit) return hit;
      await sleep(50);
    }
    throw new Error(`timed out after ${seconds} s waiting for ${what}; last lines:\n${this.lines.slice(-15).join("\n")}`);
  }
  async waitForLine(pred, what, seconds) {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      const hit = this.lines.find(pred);
      if (hit) return hit;
      await sleep(50);
    }
    throw new Error(`timed out after ${seconds} s waiting for ${what}; last lines:\n${this.lines.slice(-15).join("\n")}`);
  }
  async touch(type, x, y) {
    await this.cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
    });
  }
  async tap(x, y) {
    await this.touch("touchStart", x, y);
    await sleep(80);
    await this.touch("touchEnd", x, y);
  }
  // The game reports where the buttons a tap would reach are, in canvas pixels.
  buttonNow(name) {
    const all = this.states().filter((s) => s.page === "buttons");
    const last = all[all.length - 1];
    const b = last && last.buttons.find((b) => b.name === name);
    const { width, height } = this.browser;
    return b ? { x: (b.x * width) / last.width, y: (b.y * height) / last.height } : null;
  }
  async tapButton(name, seconds) {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      const at = this.buttonNow(name);
      if (at) {
        await this.tap(at.x, at.y);
        return at;
      }
      await sleep(100);
    }
    return null;
  }
  // From a fresh start to the menu: the sign-in a new player is asked for first, if asked.
  async toMenu() {
    await this.tapButton("SignInButton", 5);
    await sleep(800);
  }
  // PLAY, then a finger sweeping side to side low on the field until the run ends.
  async playRun(seconds = 90) {
    if (!(await this.tapButton("PlayButton", 10))) throw new Error("the menu offers no PLAY");
    const before = this.states().filter((s) => s.page === "over").length;
    await this.waitFor((s) => s.page === "run", "a run to start", 15);
    const { width, height } = this.browser;
    const areaW = Math.min(width, (height * 9) / 16);
    const y = height * 0.8;
    let x = width / 2, step = 0;
    await this.touch("touchStart", x, y);
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end && this.states().filter((s) => s.page === "over").length === before) {
      step++;
      x = width / 2 + Math.sin(step / 9) * areaW * 0.42;
      await this.touch("touchMove", x, y);
      await sleep(16);
    }
    await this.touch("touchEnd", x, y);
    const overs = this.states().filter((s) => s.page === "over");
    if (overs.length === before) throw new Error(`the run did not end within ${seconds} s`);
    return overs[overs.length - 1];
  }
  errors() {
    return this.lines.filter((l) => /pageerror|Aborted|exception/i.test(l));
  }
  // The page's session so far as a recording (every frame, the runs that ended).
  sessionRecording() {
    return this.cString("_quillaby_session_recording");
  }
  // The last finished run's own recording, from its Play, as the page sends it to its server.
  runRecording() {
    return this.cString("_quillaby_run_recording");
  }
  cString(fn) {
    return this.page.evaluate((name) => {
      const p = Module[name]();
      let e = p;
      while (Module.HEAPU8[e]) e++;
      return new TextDecoder().decode(Module.HEAPU8.subarray(p, e));
    }, fn);
  }
}

// The page server (web/serve.py) on a loopback port (0: any free one); stop() ends it.
export async function serve(folder, port = 0) {
  const here = path.dirname(new URL(import.meta.url).pathname);
  const child = spawn("python3", [path.join(here, "..", "serve.py"), folder, String(port)], { stdio: ["ignore", "pipe", "inherit"] });
  const address = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the page server did not start")), 10000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = /at (http\S+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.on("exit", () => reject(new Error("the page server stopped: " + out)));
  });
  return {
    address,
    stop: () => new Promise((r) => {
      child.removeAllListeners("exit");
      child.on("exit", r);
      child.kill();
    }),
  };
}

// Network conditions as DevTools names them (throughput in bytes a second).
export const NETWORKS = {
  "Slow 4G": { latency: 150, downloadThroughput: (1.6e6 / 8), uploadThroughput: (750e3 / 8) },
  "4G": { latency: 40, downloadThroughput: (9e6 / 8), uploadThroughput: (9e6 / 8) },
};

// Touches through the DevTools protocol, as a phone's finger: CSS pixels of the page.
export async function touch(cdp, type, x, y) {
  await cdp.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
}
export async function tap(cdp, x, y) {
  await touch(cdp, "touchStart", x, y);
  await sleep(80);
  await touch(cdp, "touchEnd", x, y);
}
