// A run played in the browser build verifies on the desktop build: the page in headless Chromium
// signs in, plays one run (a finger sweeping side to side until the run ends), hands over its
// session's recording and the run's own (the one the page sends the leaderboard), and the native
// quillaby-server replays each (--verify) to the same score. A session's recording holds one screen
// size, the page's at its start: when a slow page lowered its pixel ratio during the session, only
// the run's own recording (sized as the page was when the run began) is expected to replay.
//
//   node verify-run.mjs URL OUTDIR SERVER_PROGRAM
import { chromium } from "playwright-core";
import { findChromium, tap, touch } from "./lib.mjs";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [url, outDir, serverProgram] = process.argv.slice(2);
if (!url || !outDir || !serverProgram) {
  console.error("usage: node verify-run.mjs URL OUTDIR SERVER_PROGRAM");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const vw = 390, vh = 844;

const lines = [];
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
async function tapButton(cdp, name, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const all = states().filter((s) => s.page === "buttons");
    const last = all[all.length - 1];
    const b = last && last.buttons.find((b) => b.name === name);
    if (b) {
      await tap(cdp, (b.x * vw) / last.width, (b.y * vh) / last.height);
      return true;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "quillaby-chromium-"));
let context, status = 0;
try {
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader"],
    viewport: { width: vw, height: vh },
    deviceScaleFactor: 2,
    hasTouch: true,
    isMobile: true,
  });
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (m) => lines.push(m.text()));
  const cdp = await context.newCDPSession(page);
  await page.goto(url);
  await waitFor((s) => s.page === "ready", "the game to start", 60);
  await tapButton(cdp, "SignInButton", 5);
  await page.waitForTimeout(800);
  // A run started once the ad network has its first video is sent with a recording of its own.
  const adsReady = Date.now() + 20000;
  while (Date.now() < adsReady && !lines.some((l) => l.includes("Reward video Ad Load success."))) {
    await page.waitForTimeout(100);
  }
  await page.waitForTimeout(300);
  if (!(await tapButton(cdp, "PlayButton", 10))) throw new Error("no PLAY on the menu");
  await waitFor((s) => s.page === "run", "a run to start", 15);
  const areaW = Math.min(vw, (vh * 9) / 16);
  let x = vw / 2, step = 0;
  const y = vh * 0.8;
  await touch(cdp, "touchStart", x, y);
  const end = Date.now() + 120000;
  while (Date.now() < end && !states().some((s) => s.page === "over")) {
    step++;
    x = vw / 2 + Math.sin(step / 9) * areaW * 0.42;
    await touch(cdp, "touchMove", x, y);
    await page.waitForTimeout(16);
  }
  await touch(cdp, "touchEnd", x, y);
  // The run's end is recorded at the end of its frame: wait for its result line.
  const text = (fn) =>
    page.evaluate((name) => {
      const p = Module[name]();
      const heap = Module.HEAPU8;
      let e = p;
      while (heap[e]) e++;
      return new TextDecoder().decode(heap.subarray(p, e));
    }, fn);
  let recording = "";
  for (let i = 0; i < 50 && !/\nresult 1 /.test(recording); i++) {
    await page.waitForTimeout(100);
    recording = await text("_quillaby_session_recording");
  }
  const own = await text("_quillaby_run_recording");
  const played = /\nresult 1 (\d+) /.exec(recording);
  const resized = lines.some((l) => l.startsWith("quillaby: pixel ratio "));
  for (const [what, name, rec] of [["the session's recording", "browser-run.rec", recording],
                                   ["the run's own recording", "browser-run-own.rec", own]]) {
    const file = path.join(outDir, name);
    fs.writeFileSync(file, rec);
    if (!played || !/\nresult 1 /.test(rec))
      throw new Error(`${what} has no finished run (${rec.length} bytes) -> ${file}`);
    let verdict;
    try {
      verdict = execFileSync(serverProgram, ["--verify", file]).toString().trim();
    } catch (e) {
      verdict = (e.stdout || "").toString().trim() || String(e);
    }
    const ok = verdict.startsWith(`verified: score ${played[1]},`);
    const form = rec.split("\n")[0];
    if (!ok && resized && rec === recording) {
      console.log(`skip a run played in the browser, ${what}: the page changed its pixel ratio during the session (${verdict})`);
      continue;
    }
    console.log(`${ok ? "ok  " : "FAIL"} a run played in the browser (score ${played[1]}), ${what} (${form}), replays natively: ${verdict}`);
    if (!ok) status = 1;
  }
} catch (e) {
  console.log(`FAIL ${e.message}`);
  status = 1;
} finally {
  if (context) await context.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
process.exit(status);
